#include "control/tools/ToolTable.h"

#include <algorithm>

namespace QuorvantelInternalUseOnlyTypes {

namespace {

// The events of the tool whose model measures by the code; none for a code no tool has.
UITypes::MeasureEvents EventsOf(int code) {
    const auto& table = UITypes::ToolTable;
    const auto row = std::find_if(table.begin(), table.end(), [code](const UITypes::ToolRow& r) {
        return r.measureCode == code;
    });
    return row == table.end() ? UITypes::MeasureEvents{} : row->events;
}

} // namespace

DISPID LengthEventOf(int code) {
    return EventsOf(code).length;
}

DISPID AreaEventOf(int code) {
    return EventsOf(code).area;
}

} // namespace QuorvantelInternalUseOnlyTypes
