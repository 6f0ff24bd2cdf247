// A COM object of one interface, made on the heap with one reference for its creator:
// QueryInterface answers IUnknown and the interface, releasing the last reference deletes it.
#pragma once

#include "platform/com.h"

namespace platform::internal {

template <class Interface> class ComObject : public Interface {
public:
    explicit ComObject(const IID& own) : own(own) {}
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == own))
            return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references; }
    ULONG Release() override {
        const ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

private:
    const IID& own;
    ULONG references = 1;
};

} // namespace platform::internal
