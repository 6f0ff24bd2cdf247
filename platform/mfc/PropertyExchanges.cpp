/*
 * Implements the four property exchanges behind DoPropExchange: loading from an IPropertyBag,
 * saving to one, checking a decoded PropertyBag for an exact match, and resetting to defaults.
 * Each exchange answers ExchangeVersion for the version stored under a reserved property name, and
 * ExchangeProp for one named value. PX_ functions copy that value back only when ExchangeProp
 * returns TRUE.
 */
#include "platform/internal/PropertyExchanges.h"

namespace platform::internal {

namespace {

constexpr const wchar_t* VersionName = L"_Version";

} // namespace

BOOL BagLoadExchange::ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL) {
    ScopedVariant stored = ScopedVariant::I4(0);
    // A missing or unreadable version falls back to the default, and the convert flag is ignored.
    if (bag != nullptr && SUCCEEDED(bag->Read(VersionName, &stored, nullptr)))
        version = static_cast<DWORD>(stored.lVal);
    else
        version = defaultVersion;
    return TRUE;
}

BOOL BagLoadExchange::ExchangeProp(LPCWSTR name, const VARIANT* defaultValue, VARIANT& value) {
    ScopedVariant stored;
    // The stored variant starts with the wanted type so the bag can answer in that type.
    stored.vt = value.vt;
    if (bag != nullptr && SUCCEEDED(bag->Read(name, &stored, nullptr)))
        return SUCCEEDED(VariantCopy(&value, &stored));
    if (defaultValue != nullptr)
        return SUCCEEDED(VariantCopy(&value, defaultValue));
    // With neither a stored value nor a default, the value keeps what the caller passed in.
    return TRUE;
}

BOOL BagSaveExchange::ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert) {
    // With convert set, the default version is both written and handed back to the caller.
    if (convert)
        version = defaultVersion;
    ScopedVariant stored = ScopedVariant::I4(static_cast<LONG>(version));
    return bag != nullptr && SUCCEEDED(bag->Write(VersionName, &stored));
}

BOOL BagSaveExchange::ExchangeProp(LPCWSTR name, const VARIANT*, VARIANT& value) {
    return bag != nullptr && SUCCEEDED(bag->Write(name, &value));
}

BOOL CheckExchange::ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL) {
    version = defaultVersion;
    const VARIANT* stored = bag.Find(VersionName);
    // A missing version, or one not stored as VT_I4, marks the data corrupt; a different version
    // marks it old and reports the stored one.
    if (stored == nullptr || stored->vt != VT_I4) {
        result = STG_E_DOCFILECORRUPT;
        return FALSE;
    }
    if (static_cast<DWORD>(stored->lVal) != defaultVersion) {
        version = static_cast<DWORD>(stored->lVal);
        result = STG_E_OLDFORMAT;
        return FALSE;
    }
    return TRUE;
}

BOOL CheckExchange::ExchangeProp(LPCWSTR name, const VARIANT*, VARIANT& value) {
    // The first failure sticks: once result has failed, later properties are not checked.
    if (FAILED(result))
        return FALSE;
    const VARIANT* stored = name != nullptr ? bag.Find(name) : nullptr;
    // Each property must exist under its name with exactly the caller's type.
    if (stored == nullptr || stored->vt != value.vt)
        result = STG_E_DOCFILECORRUPT;
    // The value stays as it is.
    return FALSE;
}

BOOL ResetExchange::ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL) {
    version = defaultVersion;
    return TRUE;
}

BOOL ResetExchange::ExchangeProp(LPCWSTR, const VARIANT* defaultValue, VARIANT& value) {
    // Without a default, the value is left as it was.
    if (defaultValue != nullptr)
        return SUCCEEDED(VariantCopy(&value, defaultValue));
    return TRUE;
}

} // namespace platform::internal
