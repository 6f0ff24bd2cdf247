// A list of completion handlers, called in the order they were added. F is the handler
// function type, H the module's handler record, E the completion arguments' type.
#pragma once

#include "imaging/pool/EventArgs.h"
#include "imaging/pool/HandlerArgs.h"

#include <cstddef>
#include <vector>

namespace QVTDelegation {

template <class F, class H, class E = EventArgs> class DelegateWithHandlerArgs {
public:
    DelegateWithHandlerArgs() = default;
    DelegateWithHandlerArgs(const DelegateWithHandlerArgs&) = default;
    DelegateWithHandlerArgs& operator=(const DelegateWithHandlerArgs&) = default;
    DelegateWithHandlerArgs(DelegateWithHandlerArgs&&) = default;
    DelegateWithHandlerArgs& operator=(DelegateWithHandlerArgs&&) = default;
    virtual ~DelegateWithHandlerArgs() = default;

    // Calls every record that holds a function with (the record, args), over a copy of the
    // list, so handlers added or removed meanwhile do not change this walk. An exception
    // from a handler is contained and the next handler is called.
    virtual void Invoke(E& args);

    // Appends a copy of record; duplicates are kept.
    void Add(const H& record) { handlers.push_back(record); }
    // Erases every record equal to record (same function and same target).
    void Remove(const H& record);
    std::size_t Count() const { return handlers.size(); }
    bool IsEmpty() const { return handlers.empty(); }

private:
    std::vector<H> handlers;
};

template <class F, class H, class E> void DelegateWithHandlerArgs<F, H, E>::Invoke(E& args) {
    std::vector<H> walk = handlers;
    for (H& record : walk) {
        if (!(record != F{}))
            continue;
        try {
            record.GetHandler().function(record, args);
        } catch (...) {
            // a handler's failure is its own; the others are still called
        }
    }
}

template <class F, class H, class E>
void DelegateWithHandlerArgs<F, H, E>::Remove(const H& record) {
    for (auto it = handlers.begin(); it != handlers.end();) {
        if (*it == record)
            it = handlers.erase(it);
        else
            ++it;
    }
}

} // namespace QVTDelegation
