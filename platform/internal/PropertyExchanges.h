// The exchanges COleControl runs DoPropExchange with: loading from and saving to a property
// bag, and resetting to the defaults.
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

class ResetExchange : public CPropExchange {
public:
    ResetExchange() : CPropExchange(true) {}
    BOOL ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert) override;
    BOOL ExchangeProp(LPCWSTR name, const VARIANT* defaultValue, VARIANT& value) override;
};

} // namespace platform::internal
