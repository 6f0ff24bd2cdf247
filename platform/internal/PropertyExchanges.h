// The exchanges COleControl runs DoPropExchange with: loading from and saving to a property
// bag, checking a bag before it is loaded, and resetting to the defaults.
#pragma once

#include "platform/mfc.h"

namespace platform::internal {

class BagLoadExchange : public CPropExchange {
public:
    explicit BagLoadExchange(IPropertyBag* bag) : CPropExchange(true), bag(bag) {}
    BOOL ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert) override;
    BOOL ExchangeProp(LPCWSTR name, const VARIANT* defaultValue, VARIANT& value) override;

private:
    IPropertyBag* bag;
};

class BagSaveExchange : public CPropExchange {
public:
    explicit BagSaveExchange(IPropertyBag* bag) : CPropExchange(false), bag(bag) {}
    BOOL ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert) override;
    BOOL ExchangeProp(LPCWSTR name, const VARIANT* defaultValue, VARIANT& value) override;

private:
    IPropertyBag* bag;
};

// A load that changes nothing: it checks that the bag holds the version the exchange expects
// (STG_E_OLDFORMAT for another) and every property the exchange asks for, with the type asked
// (STG_E_DOCFILECORRUPT when one is missing or of another type).
class CheckExchange : public CPropExchange {
public:
    explicit CheckExchange(const PropertyBag& bag) : CPropExchange(true), bag(bag) {}
    BOOL ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert) override;
    BOOL ExchangeProp(LPCWSTR name, const VARIANT* defaultValue, VARIANT& value) override;

    // S_OK when the bag can be loaded.
    HRESULT Result() const { return result; }

private:
    const PropertyBag& bag;
    HRESULT result = S_OK;
};

class ResetExchange : public CPropExchange {
public:
    ResetExchange() : CPropExchange(true) {}
    BOOL ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert) override;
    BOOL ExchangeProp(LPCWSTR name, const VARIANT* defaultValue, VARIANT& value) override;
};

} // namespace platform::internal
