// The container's side of automation in tests: calls by dispatch id with arguments in
// declaration order, and an event sink that records every event it receives.
#pragma once

#include "platform/com.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// Invokes a member; the arguments are given in declaration order.
inline HRESULT Invoke(IDispatch* target, DISPID id, WORD flags,
                      std::vector<ScopedVariant> arguments, VARIANT* result = nullptr,
                      EXCEPINFO* exception = nullptr) {
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    DISPPARAMS parameters{reversed.empty() ? nullptr : reversed.data(), put ? &putId : nullptr,
                          static_cast<UINT>(reversed.size()), put ? 1u : 0u};
    UINT argumentError = 0;
    return target->Invoke(id, IID_NULL, 0, flags, &parameters, result, exception, &argumentError);
}

// Invokes a member with named arguments: the (id, value) pairs first, in the order given, then
// the positional arguments, given in declaration order.
inline HRESULT InvokeNamed(IDispatch* target, DISPID id, WORD flags,
                           std::vector<std::pair<DISPID, ScopedVariant>> named,
                           std::vector<ScopedVariant> positional = {}, VARIANT* result = nullptr,
                           UINT* argumentError = nullptr) {
    std::vector<DISPID> ids;
    std::vector<VARIANT> values;
    for (auto& [name, value] : named) {
        ids.push_back(name);
        values.push_back(value);
    }
    values.insert(values.end(), positional.rbegin(), positional.rend());
    DISPPARAMS parameters{values.empty() ? nullptr : values.data(),
                          ids.empty() ? nullptr : ids.data(), static_cast<UINT>(values.size()),
                          static_cast<UINT>(ids.size())};
    UINT ignored = 0;
    return target->Invoke(id, IID_NULL, 0, flags, &parameters, result, nullptr,
                          argumentError != nullptr ? argumentError : &ignored);
}

inline HRESULT Call(IDispatch* target, DISPID id, std::vector<ScopedVariant> arguments = {},
                    VARIANT* result = nullptr, EXCEPINFO* exception = nullptr) {
    return Invoke(target, id, DISPATCH_METHOD, std::move(arguments), result, exception);
}

inline HRESULT Get(IDispatch* target, DISPID id, VARIANT* result) {
    return Invoke(target, id, DISPATCH_PROPERTYGET, {}, result);
}

inline HRESULT Put(IDispatch* target, DISPID id, ScopedVariant value) {
    return Invoke(target, id, DISPATCH_PROPERTYPUT, {std::move(value)});
}

inline DISPID IdOfName(IDispatch* target, const std::wstring& name) {
    std::wstring copy = name;
    LPOLESTR names[1] = {copy.data()};
    DISPID id = DISPID_UNKNOWN;
    target->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    return id;
}

// One event as the sink received it; the arguments in declaration order.
struct ReceivedEvent {
    DISPID id;
    std::vector<ScopedVariant> arguments;
};

// An event sink owned by the test (its reference count never deletes it). A reaction may run
// inside each event, as a container's handler does.
class RecordingSink final : public EventSinkBase {
public:
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        ReceivedEvent event{id, {}};
        for (UINT i = parameters->cArgs; i > 0; --i) {
            ScopedVariant copy;
            VariantCopy(&copy, &parameters->rgvarg[i - 1]);
            event.arguments.push_back(copy);
        }
        events.push_back(std::move(event));
        if (reaction)
            reaction(id);
        return S_OK;
    }

    std::vector<ReceivedEvent> events;
    std::function<void(DISPID)> reaction;
};

} // namespace test_support
