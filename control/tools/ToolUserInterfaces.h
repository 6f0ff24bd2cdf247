// The ten tool user interfaces the control owns, one per Tool value, over the control type.
// A tool without a user interface of its own is the framework's plain press, drag and release
// over its model.
#pragma once

#include "control/tools/bearing/BearingToolUI.h"
#include "control/tools/distance/DistanceToolUICtrl.h"
#include "control/tools/elevation/ElevationToolUICtrl.h"
#include "control/tools/extract/ToolExtractUICtrl.h"
#include "control/tools/framework/ToolBaseUICtrl.h"
#include "control/tools/height/HeightToolUI.h"
#include "control/tools/pan/PanToolUICtrl.h"
#include "control/tools/zoom/ZoomToolUICtrl.h"

namespace UITypes {

// The framework's user interface over a model.
template <class Ctrl, class Model>
using PlainToolUI = ToolBaseUICtrl<Ctrl, ToolBaseUI<Ctrl, Model>>;

template <class Ctrl>
using SearchToolUICtrl = PlainToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::MosaicTool>;
template <class Ctrl>
using NavigateToolUICtrl = PlainToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::ToolBase>;

} // namespace UITypes
