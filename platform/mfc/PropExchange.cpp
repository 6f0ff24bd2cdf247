// PX_ functions over the exchange's ExchangeProp.
#include "platform/mfc.h"

BOOL PX_Long(CPropExchange* exchange, LPCWSTR name, LONG& value) {
    // The current value seeds the variant, so an exchange that leaves it untouched writes the same
    // value back. Examples are a save, or a load with no stored value and no default. The
    // overloads without a default pass null as the fallback.
    ScopedVariant v = ScopedVariant::I4(value);
    if (exchange == nullptr || !exchange->ExchangeProp(name, nullptr, v))
        return FALSE;
    // The value is read back only when the exchange returns TRUE; on FALSE the caller's variable
    // is not changed.
    value = v.lVal;
    return TRUE;
}

BOOL PX_Long(CPropExchange* exchange, LPCWSTR name, LONG& value, LONG defaultValue) {
    ScopedVariant v = ScopedVariant::I4(value);
    const ScopedVariant fallback = ScopedVariant::I4(defaultValue);
    if (exchange == nullptr || !exchange->ExchangeProp(name, &fallback, v))
        return FALSE;
    value = v.lVal;
    return TRUE;
}

BOOL PX_String(CPropExchange* exchange, LPCWSTR name, std::wstring& value) {
    ScopedVariant v = ScopedVariant::Text(value);
    if (exchange == nullptr || !exchange->ExchangeProp(name, nullptr, v))
        return FALSE;
    value = BstrToString(v.bstrVal);
    return TRUE;
}

BOOL PX_String(CPropExchange* exchange, LPCWSTR name, std::wstring& value,
               const std::wstring& defaultValue) {
    ScopedVariant v = ScopedVariant::Text(value);
    const ScopedVariant fallback = ScopedVariant::Text(defaultValue);
    if (exchange == nullptr || !exchange->ExchangeProp(name, &fallback, v))
        return FALSE;
    value = BstrToString(v.bstrVal);
    return TRUE;
}
