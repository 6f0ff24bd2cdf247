// The base of every completion argument handed to a module's completion handlers.
#pragma once

namespace QVTDelegation {

class EventArgs {
public:
    EventArgs() = default;
    EventArgs(const EventArgs&) = default;
    EventArgs& operator=(const EventArgs&) = default;
    virtual ~EventArgs() = default;
};

} // namespace QVTDelegation
