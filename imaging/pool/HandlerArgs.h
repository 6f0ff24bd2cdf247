// One completion handler: the handler function and, in a module's record, the object it acts
// on. F is the handler function type of a module's delegate: a function taking the module's
// handler record and the completion arguments by reference.
#pragma once

#include "imaging/pool/EventArgs.h"

namespace QVTDelegation {

template <class F> class HandlerArgs {
public:
    HandlerArgs() = default;
    explicit HandlerArgs(F function) : function(function) {}
    HandlerArgs(const HandlerArgs&) = default;
    HandlerArgs& operator=(const HandlerArgs&) = default;
    virtual ~HandlerArgs() = default;

    // The record itself.
    virtual HandlerArgs& GetHandler() { return *this; }
    virtual const HandlerArgs& GetHandler() const { return *this; }

    virtual bool operator==(F other) const { return function == other; }
    virtual bool operator==(const HandlerArgs& other) const { return function == other.function; }
    virtual bool operator!=(F other) const { return function != other; }
    virtual bool operator!=(const HandlerArgs& other) const { return function != other.function; }

    F function = nullptr;
};

// A module's handler record (Record derives from this class): a handler function and the
// object it acts on. Two records are equal when both the function and the target are.
template <class Record, class Target>
class TargetHandlerArgs : public HandlerArgs<void (*)(Record&, EventArgs&)> {
public:
    using Handler = void (*)(Record&, EventArgs&);
    using Base = HandlerArgs<Handler>;
    using Base::operator==;
    using Base::operator!=;

    TargetHandlerArgs() = default;
    TargetHandlerArgs(Handler function, Target* target) : Base(function), target(target) {}

    virtual bool operator==(const Record& other) const { return SameAs(other); }
    virtual bool operator!=(const Record& other) const { return !SameAs(other); }

    Target* target = nullptr;

private:
    bool SameAs(const Record& other) const {
        const TargetHandlerArgs& record = other;
        return this->function == record.function && target == record.target;
    }
};

} // namespace QVTDelegation
