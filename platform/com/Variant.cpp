// VARIANT lifetime and coercion between the integer kinds, bool, floating point and text.
#include "platform/com.h"

#include <cfenv>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <limits>

namespace {

// Flag bit checked by ToText: when it is set, booleans become True or False instead of digits.
constexpr USHORT VARIANT_ALPHABOOL = 0x2;

// A scalar read out of a variant: an integer, a floating-point number or a text.
struct Scalar {
    enum Kind { Integer, Floating, Text, Empty } kind = Empty;
    std::int64_t integer = 0;
    double floating = 0.0;
    std::wstring text;
    // Marks an Integer read from VT_BOOL, so that ToText can spell it out.
    bool isBool = false;
};

// The variant's value, read through one level of reference; false for kinds no coercion
// takes.
bool ReadScalar(const VARIANT& source, Scalar& out) {
    const bool byRef = (source.vt & VT_BYREF) != 0;
    // Only the reference bit is stripped; an array kind is turned away just below.
    const VARTYPE base = source.vt & ~VT_BYREF;
    if ((source.vt & VT_ARRAY) != 0)
        return false;
    // A null reference cannot be read.
    if (byRef && source.byref == nullptr)
        return false;
    switch (base) {
    case VT_EMPTY:
        // An empty value held by reference has nothing to read.
        if (byRef)
            return false;
        out.kind = Scalar::Empty;
        return true;
    case VT_UI1:
        out.kind = Scalar::Integer;
        out.integer = byRef ? *static_cast<BYTE*>(source.byref) : source.bVal;
        return true;
    case VT_I2:
        out.kind = Scalar::Integer;
        out.integer = byRef ? *source.piVal : source.iVal;
        return true;
    case VT_I4:
        out.kind = Scalar::Integer;
        out.integer = byRef ? *source.plVal : source.lVal;
        return true;
    case VT_UI4:
        out.kind = Scalar::Integer;
        out.integer = byRef ? *source.pulVal : source.ulVal;
        return true;
    case VT_BOOL:
        out.kind = Scalar::Integer;
        out.isBool = true;
        // Any nonzero bool becomes VARIANT_TRUE, which is -1. So true coerced to VT_I2 gives -1,
        // and coerced to VT_UI1 it overflows.
        out.integer = (byRef ? *source.pboolVal : source.boolVal) != 0 ? VARIANT_TRUE : 0;
        return true;
    case VT_R4:
        out.kind = Scalar::Floating;
        out.floating = byRef ? *static_cast<FLOAT*>(source.byref) : source.fltVal;
        return true;
    case VT_R8:
        out.kind = Scalar::Floating;
        out.floating = byRef ? *source.pdblVal : source.dblVal;
        return true;
    case VT_BSTR:
        out.kind = Scalar::Text;
        out.text = BstrToString(byRef ? *source.pbstrVal : source.bstrVal);
        return true;
    case VT_VARIANT:
        // A VT_VARIANT is accepted only by reference and is read through the variant it points to,
        // which may itself be a reference.
        return byRef && ReadScalar(*source.pvarVal, out);
    default:
        return false;
    }
}

// Matches only when every character folds equal and both strings end at the same point.
bool EqualsNoCase(const std::wstring& text, const wchar_t* word) {
    std::size_t i = 0;
    for (; i < text.size() && word[i] != 0; ++i)
        if (std::towlower(text[i]) != std::towlower(word[i]))
            return false;
    return i == text.size() && word[i] == 0;
}

// A text as a number: optional spaces, a decimal number, optional spaces.
HRESULT ParseNumber(const std::wstring& text, bool forBool, Scalar& out) {
    std::size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first]))
        ++first;
    while (last > first && std::iswspace(text[last - 1]))
        --last;
    const std::wstring trimmed = text.substr(first, last - first);
    // The words true and false, in any case, count only when converting to VT_BOOL. " TRUE " gives
    // -1, while for VT_I4 the same text is a type mismatch.
    if (forBool && (EqualsNoCase(trimmed, L"true") || EqualsNoCase(trimmed, L"false"))) {
        out = Scalar();
        out.kind = Scalar::Integer;
        out.integer = EqualsNoCase(trimmed, L"true") ? VARIANT_TRUE : 0;
        return S_OK;
    }
    // Empty or all-space text is not a number.
    if (trimmed.empty())
        return DISP_E_TYPEMISMATCH;
    wchar_t* end = nullptr;
    const double value = std::wcstod(trimmed.c_str(), &end);
    // All of the trimmed text must be consumed, so "12abc" fails.
    if (end != trimmed.c_str() + trimmed.size())
        return DISP_E_TYPEMISMATCH;
    // Text that parses to infinity or NaN, such as "1e400" or "inf", is a mismatch rather than an
    // overflow.
    if (std::isinf(value) || std::isnan(value))
        return DISP_E_TYPEMISMATCH;
    out = Scalar();
    out.kind = Scalar::Floating;
    out.floating = value;
    return S_OK;
}

// Round half to even into [low, high]; DISP_E_OVERFLOW outside.
HRESULT ToInteger(const Scalar& value, std::int64_t low, std::int64_t high, std::int64_t& out) {
    // An empty value converts to 0.
    if (value.kind == Scalar::Empty) {
        out = 0;
        return S_OK;
    }
    // Integers are only range-checked, never rounded.
    if (value.kind == Scalar::Integer) {
        if (value.integer < low || value.integer > high)
            return DISP_E_OVERFLOW;
        out = value.integer;
        return S_OK;
    }
    // An infinite or NaN floating value is an overflow for any integer target.
    if (!std::isfinite(value.floating))
        return DISP_E_OVERFLOW;
    // The rounding mode is set to nearest for nearbyint and then restored, so 2.5 gives 2 and 3.5
    // gives 4.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value.floating);
    std::fesetround(mode);
    // The range test runs on the rounded value: 255.4 fits VT_UI1 as 255, while 255.5 rounds to
    // 256 and overflows.
    if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high))
        return DISP_E_OVERFLOW;
    out = static_cast<std::int64_t>(rounded);
    return S_OK;
}

// Text and empty values give 0. Coerce has already parsed text for every target except VT_BSTR.
double ToDouble(const Scalar& value) {
    if (value.kind == Scalar::Integer)
        return static_cast<double>(value.integer);
    if (value.kind == Scalar::Floating)
        return value.floating;
    return 0.0;
}

std::wstring ToText(const Scalar& value, USHORT flags) {
    // Enough room for any %lld or %.15g result.
    wchar_t text[64];
    switch (value.kind) {
    case Scalar::Empty:
        return {};
    case Scalar::Text:
        return value.text;
    case Scalar::Integer:
        if (value.isBool && (flags & VARIANT_ALPHABOOL) != 0)
            return value.integer != 0 ? L"True" : L"False";
        std::swprintf(text, 64, L"%lld", static_cast<long long>(value.integer));
        return text;
    case Scalar::Floating:
        // Prints fifteen significant digits: 0.1 prints as 0.1 and 1e20 as 1e+20.
        std::swprintf(text, 64, L"%.15g", value.floating);
        return text;
    }
    return {};
}

// Text is parsed to a number first unless the target is VT_BSTR, and the value is then converted
// for the target type. out's vt is set last, and only when the conversion succeeded.
HRESULT Coerce(const Scalar& input, USHORT flags, VARTYPE type, VARIANT& out) {
    Scalar value = input;
    if (value.kind == Scalar::Text && type != VT_BSTR) {
        HRESULT parsed = ParseNumber(input.text, type == VT_BOOL, value);
        if (FAILED(parsed))
            return parsed;
    }
    std::int64_t integer = 0;
    HRESULT result = S_OK;
    VariantInit(&out);
    switch (type) {
    case VT_UI1:
        result = ToInteger(value, 0, 255, integer);
        // The field is written even when ToInteger failed; the check after the switch keeps the
        // type from being set in that case.
        out.bVal = static_cast<BYTE>(integer);
        break;
    case VT_I2:
        result = ToInteger(value, -32768, 32767, integer);
        out.iVal = static_cast<SHORT>(integer);
        break;
    case VT_I4:
        result = ToInteger(value, std::numeric_limits<LONG>::min(),
                           std::numeric_limits<LONG>::max(), integer);
        out.lVal = static_cast<LONG>(integer);
        break;
    case VT_UI4:
        result = ToInteger(value, 0, std::numeric_limits<ULONG>::max(), integer);
        out.ulVal = static_cast<ULONG>(integer);
        break;
    case VT_R4: {
        const double d = ToDouble(value);
        // Only finite values beyond float's range overflow; infinities carry over as float
        // infinities.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(d);
        break;
    }
    case VT_R8:
        out.dblVal = ToDouble(value);
        break;
    case VT_BOOL:
        // Any nonzero number is true, so text "0" or "0.0" gives false.
        out.boolVal = ToDouble(value) != 0.0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_BSTR: {
        const std::wstring text = ToText(value, flags);
        out.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (out.bstrVal == nullptr)
            return E_OUTOFMEMORY;
        break;
    }
    // Any other target type is a mismatch.
    default:
        return DISP_E_TYPEMISMATCH;
    }
    if (FAILED(result))
        return result;
    out.vt = type;
    return S_OK;
}

// A variant of the given type holding value in field.
template <class T> ScopedVariant Holding(VARTYPE type, T VARIANT::*field, T value) {
    ScopedVariant v;
    v.vt = type;
    v.*field = value;
    return v;
}

} // namespace

// Writing both dblVal and byref zeroes the shared storage of the union, whichever of the two is
// wider.
void VariantInit(VARIANT* value) {
    if (value == nullptr)
        return;
    value->vt = VT_EMPTY;
    value->dblVal = 0.0;
    value->byref = nullptr;
}

// Frees only a value the variant owns; a by-reference variant points at storage it does not own
// and is just reset. If destroying an array fails, the error is returned and the variant is left
// as it was.
HRESULT VariantClear(VARIANT* value) {
    if (value == nullptr)
        return E_INVALIDARG;
    if ((value->vt & VT_BYREF) == 0) {
        if ((value->vt & VT_ARRAY) != 0) {
            HRESULT destroyed = SafeArrayDestroy(value->parray);
            if (FAILED(destroyed))
                return destroyed;
        } else if (value->vt == VT_BSTR) {
            SysFreeString(value->bstrVal);
        } else if ((value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) &&
                   value->punkVal != nullptr) {
            value->punkVal->Release();
        }
    }
    VariantInit(value);
    return S_OK;
}

// Builds the copy first and clears target only after that succeeds, so a failure leaves target
// untouched. Arrays and strings are duplicated, interfaces get an AddRef, and by-reference
// variants are copied as the bare pointer. target must already hold a valid or empty variant,
// because it is cleared.
HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
    if (target == nullptr || source == nullptr)
        return E_INVALIDARG;
    if (target == source)
        return S_OK;
    VARIANT copy = *source;
    if ((source->vt & VT_BYREF) == 0) {
        if ((source->vt & VT_ARRAY) != 0) {
            HRESULT copied = SafeArrayCopy(source->parray, &copy.parray);
            if (FAILED(copied))
                return copied;
        } else if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
            copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (copy.bstrVal == nullptr)
                return E_OUTOFMEMORY;
        } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) &&
                   source->punkVal != nullptr) {
            source->punkVal->AddRef();
        }
    }
    VariantClear(target);
    *target = copy;
    return S_OK;
}

// The source is read into a Scalar, with any string copied, before target is cleared, so target
// and source may be the same variant. A failure leaves target as it was.
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, USHORT flags, VARTYPE type) {
    if (target == nullptr || source == nullptr)
        return E_INVALIDARG;
    Scalar value;
    if (!ReadScalar(*source, value))
        return DISP_E_TYPEMISMATCH;
    VARIANT converted;
    HRESULT result = Coerce(value, flags, type, converted);
    if (FAILED(result))
        return result;
    VariantClear(target);
    *target = converted;
    return S_OK;
}

// Initialized first because VariantCopy clears its target before storing the copy.
ScopedVariant::ScopedVariant(const ScopedVariant& other) {
    VariantInit(this);
    VariantCopy(this, &other);
}

ScopedVariant& ScopedVariant::operator=(const ScopedVariant& other) {
    // VariantCopy frees the old content; its error code is dropped.
    if (this != &other)
        VariantCopy(this, &other);
    return *this;
}

ScopedVariant ScopedVariant::I2(SHORT value) {
    return Holding(VT_I2, &VARIANT::iVal, value);
}

ScopedVariant ScopedVariant::I4(LONG value) {
    return Holding(VT_I4, &VARIANT::lVal, value);
}

ScopedVariant ScopedVariant::UI4(ULONG value) {
    return Holding(VT_UI4, &VARIANT::ulVal, value);
}

ScopedVariant ScopedVariant::R4(FLOAT value) {
    return Holding(VT_R4, &VARIANT::fltVal, value);
}

ScopedVariant ScopedVariant::R8(DOUBLE value) {
    return Holding(VT_R8, &VARIANT::dblVal, value);
}

ScopedVariant ScopedVariant::Bool(bool value) {
    const VARIANT_BOOL held = value ? VARIANT_TRUE : VARIANT_FALSE;
    return Holding(VT_BOOL, &VARIANT::boolVal, held);
}

// If the string cannot be allocated, the variant stays empty.
ScopedVariant ScopedVariant::Text(std::wstring_view value) {
    ScopedVariant v;
    v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    if (v.bstrVal != nullptr)
        v.vt = VT_BSTR;
    return v;
}

// The variant takes the array pointer itself, typed as VT_ARRAY with the array's element type. A
// null array leaves it empty.
ScopedVariant ScopedVariant::Array(SAFEARRAY* array) {
    ScopedVariant v;
    if (array == nullptr)
        return v;
    v.vt = static_cast<VARTYPE>(VT_ARRAY | array->vt);
    v.parray = array;
    return v;
}
