#include "platform/internal/PropertyExchanges.h"

namespace platform::internal {

namespace {

constexpr const wchar_t* VersionName = L"_Version";

} // namespace

BOOL BagLoadExchange::ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL) {
    ScopedVariant stored = ScopedVariant::I4(0);
    if (bag != nullptr && SUCCEEDED(bag->Read(VersionName, &stored, nullptr)))
        version = static_cast<DWORD>(stored.lVal);
    else
        version = defaultVersion;
    return TRUE;
}

BOOL BagLoadExchange::ExchangeProp(LPCWSTR name, const VARIANT* defaultValue, VARIANT& value) {
    ScopedVariant stored;
    stored.vt = value.vt;
    if (bag != nullptr && SUCCEEDED(bag->Read(name, &stored, nullptr)))
        return SUCCEEDED(VariantCopy(&value, &stored));
    if (defaultValue != nullptr)
        return SUCCEEDED(VariantCopy(&value, defaultValue));
    return TRUE;
}

BOOL BagSaveExchange::ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert) {
    if (convert)
        version = defaultVersion;
    ScopedVariant stored = ScopedVariant::I4(static_cast<LONG>(version));
    return bag != nullptr && SUCCEEDED(bag->Write(VersionName, &stored));
}

BOOL BagSaveExchange::ExchangeProp(LPCWSTR name, const VARIANT*, VARIANT& value) {
    return bag != nullptr && SUCCEEDED(bag->Write(name, &value));
}

BOOL ResetExchange::ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL) {
    version = defaultVersion;
    return TRUE;
}

BOOL ResetExchange::ExchangeProp(LPCWSTR, const VARIANT* defaultValue, VARIANT& value) {
    if (defaultValue != nullptr)
        return SUCCEEDED(VariantCopy(&value, defaultValue));
    return TRUE;
}

} // namespace platform::internal
