/*
 * Stores named VARIANT values behind IPropertyBag: Write copies the caller's value into the slot
 * for its name, Read copies it back or converts it to the type the caller preset, and Find and Set
 * do the lookups and stores.
 */
#include "platform/com.h"

#include <algorithm>
#include <cwctype>

// Compares character by character after towlower, so "Width" and "width" are equivalent.
bool PropertyBag::NoCaseLess::operator()(const std::wstring& a, const std::wstring& b) const {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](wchar_t x, wchar_t y) { return std::towlower(x) < std::towlower(y); });
}

HRESULT PropertyBag::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IPropertyBag) {
        *object = static_cast<IPropertyBag*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT PropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
    if (name == nullptr || value == nullptr)
        return E_POINTER;
    const VARIANT* stored = Find(name);
    if (stored == nullptr)
        return E_INVALIDARG;
    // A VT_EMPTY value takes the stored value as is; any other preset type asks for conversion,
    // e.g. a stored VT_I4 read into a VT_BSTR becomes text.
    if (value->vt == VT_EMPTY)
        return VariantCopy(value, stored);
    return VariantChangeType(value, stored, 0, value->vt);
}

HRESULT PropertyBag::Write(LPCOLESTR name, VARIANT* value) {
    if (name == nullptr || value == nullptr)
        return E_POINTER;
    Set(name, *value);
    return S_OK;
}

const VARIANT* PropertyBag::Find(std::wstring_view name) const {
    auto found = values.find(std::wstring(name));
    return found == values.end() ? nullptr : &found->second;
}

void PropertyBag::Set(std::wstring_view name, const VARIANT& value) {
    ScopedVariant& slot = values[std::wstring(name)];
    VariantCopy(&slot, &value);
}
