// The tool user interfaces the control owns, one per Tool value, over the control type.
#pragma once

#include "control/tools/bearing/BearingToolUI.h"
#include "control/tools/distance/DistanceToolUICtrl.h"
#include "control/tools/elevation/ElevationToolUICtrl.h"
#include "control/tools/extract/ToolExtractUICtrl.h"
#include "control/tools/height/HeightToolUI.h"
#include "control/tools/navigate/NavigateToolUI.h"
#include "control/tools/pan/PanToolUICtrl.h"
#include "control/tools/search/SearchToolUI.h"
#include "control/tools/zoom/ZoomToolUICtrl.h"
