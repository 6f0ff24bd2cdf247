// The ten tool user interfaces the control owns, one per Tool value, over the control type.
// The distance (Tool 2) and area (Tool 4) tools measure; the others are the framework's plain
// press, drag and release over their models until their own behaviour is built.
#pragma once

#include "control/tools/distance/DistanceToolUICtrl.h"
#include "control/tools/framework/ToolBaseUICtrl.h"
#include "control/tools/navigate/NavigateToolUI.h"
#include "control/tools/search/SearchToolUI.h"

namespace UITypes {

// The framework's user interface over a model.
template <class Ctrl, class Model>
using PlainToolUI = ToolBaseUICtrl<Ctrl, ToolBaseUI<Ctrl, Model>>;

template <class Ctrl>
using ZoomToolUICtrl = PlainToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::ZoomTool>;
template <class Ctrl>
using ToolExtractUICtrl = PlainToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::ExtractTool>;
template <class Ctrl>
using PanToolUICtrl = PlainToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::PanTool>;
// Built on the base model with their measure codes.
template <class Ctrl>
using BearingToolUI = PlainToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::ToolBase>;
template <class Ctrl>
using HeightToolUI = PlainToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::ToolBase>;
template <class Ctrl>
using ElevationToolUICtrl = PlainToolUI<Ctrl, QuorvantelInternalUseOnlyTypes::ToolBase>;

} // namespace UITypes
