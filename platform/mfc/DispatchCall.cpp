// Argument conversion of one dispatch call.
#include "platform/mfc.h"

namespace {

// Declared type of a parameter that takes an array of doubles.
constexpr VARTYPE DoubleArrayType = VT_ARRAY | VT_R8;

// True only for by-reference strings, doubles and 32-bit integers.
bool IsByRefScalar(VARTYPE type) {
    const VARTYPE base = type & ~VT_BYREF;
    return (type & VT_BYREF) != 0 &&
           (base == VT_BSTR || base == VT_R8 || base == VT_I4 || base == VT_UI4);
}

bool IsInteger32(VARTYPE type) {
    return type == VT_I4 || type == VT_UI4;
}

// A value of the given type can be read and written where the declared type is: the same type,
// or a 32-bit integer of either sign for one.
bool SharesStorage(VARTYPE declared, VARTYPE given) {
    return declared == given || (IsInteger32(declared) && IsInteger32(given));
}

// A by-reference scalar also arrives as a by-reference variant holding that type, or an empty
// one (an unset script variable), which then takes the type.
HRESULT ReferenceScalar(const VARIANT& source, VARTYPE type, VARIANT& converted) {
    // The declared type is set first; a failed conversion is not kept by ConvertArguments.
    converted.vt = type;
    const VARTYPE base = type & ~VT_BYREF;
    // A direct reference is passed through, so a declared VT_BYREF|VT_I4 accepts a VT_BYREF|VT_UI4
    // pointer unchanged.
    if ((source.vt & VT_BYREF) != 0 && SharesStorage(base, source.vt & ~VT_BYREF)) {
        converted.byref = source.byref;
        return S_OK;
    }
    if (source.vt != (VT_BYREF | VT_VARIANT) || source.pvarVal == nullptr)
        return DISP_E_TYPEMISMATCH;
    VARIANT* inner = source.pvarVal;
    // The caller's variable now holds the declared type, so what the method writes through the
    // pointer reaches the caller.
    if (inner->vt == VT_EMPTY) {
        VariantInit(inner);
        inner->vt = base;
    }
    if (!SharesStorage(base, inner->vt))
        return DISP_E_TYPEMISMATCH;
    // dblVal sits at the start of the VARIANT value union, so its address serves as the pointer
    // for any of the four scalar types.
    converted.byref = static_cast<void*>(&inner->dblVal);
    return S_OK;
}

// An array of doubles: the array itself, a reference to one, a by-reference variant holding
// either, or a single by-reference double; VT_EMPTY and VT_NULL give no array.
HRESULT DoubleArray(const VARIANT& source, VARIANT& converted, int depth = 0) {
    switch (source.vt) {
    case DoubleArrayType:
        converted.vt = DoubleArrayType;
        converted.parray = source.parray;
        return S_OK;
    case VT_BYREF | DoubleArrayType:
        converted.vt = DoubleArrayType;
        // A null array reference gives a null array instead of failing.
        converted.parray = source.pparray == nullptr ? nullptr : *source.pparray;
        return S_OK;
    case VT_BYREF | VT_R8:
        converted.vt = VT_BYREF | VT_R8;
        converted.pdblVal = source.pdblVal;
        return S_OK;
    case VT_EMPTY:
    case VT_NULL:
        converted.vt = DoubleArrayType;
        converted.parray = nullptr;
        return S_OK;
    case VT_BYREF | VT_VARIANT:
        // Only one level of variant indirection is followed; a variant referring to a further
        // variant is a mismatch.
        if (depth == 0 && source.pvarVal != nullptr)
            return DoubleArray(*source.pvarVal, converted, depth + 1);
        return DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

} // namespace

DispatchCall::DispatchCall(const DispatchEntry& entry, bool put) : entry(entry), put(put) {
    // The result starts empty, so the destructor and Return can clear it safely.
    VariantInit(&result);
}

DispatchCall::~DispatchCall() {
    // Only arguments copied by VariantChangeType are owned and cleared; the others point into the
    // caller's DISPPARAMS.
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (owned[i])
            VariantClear(&arguments[i]);
    VariantClear(&result);
}

HRESULT DispatchCall::ConvertArguments(const DISPPARAMS& parameters, UINT* argumentError) {
    // A put takes exactly one value of the property's type; calls take exactly the declared count,
    // with no optional parameters.
    const std::vector<VARTYPE> putTypes{entry.type};
    const std::vector<VARTYPE>& types = put ? putTypes : entry.parameters;
    if (parameters.cArgs != types.size() || (parameters.cArgs > 0 && parameters.rgvarg == nullptr))
        return DISP_E_BADPARAMCOUNT;
    // positions[i] is the index in rgvarg that holds the value of parameter i.
    std::vector<UINT> positions;
    const HRESULT placed = PlaceArguments(parameters, positions, argumentError);
    if (FAILED(placed))
        return placed;
    const std::size_t count = types.size();
    arguments.reserve(count);
    owned.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const UINT position = positions[i];
        VARIANT converted;
        VariantInit(&converted);
        bool isOwned = false;
        // On failure, argumentError gets the rgvarg index; the arguments already converted stay in
        // the vectors and are freed by the destructor.
        HRESULT result = ConvertArgument(parameters.rgvarg[position], types[i], converted, isOwned);
        if (FAILED(result)) {
            if (argumentError != nullptr)
                *argumentError = position;
            return result;
        }
        arguments.push_back(converted);
        owned.push_back(isOwned);
    }
    return S_OK;
}

// For a put, the only name accepted is DISPID_PROPERTYPUT, for the value; for a call, a
// parameter's DISPID is its position in entry.parameters.
std::optional<UINT> DispatchCall::ParameterNamed(DISPID id) const {
    if (put)
        return id == DISPID_PROPERTYPUT ? std::optional<UINT>(0) : std::nullopt;
    if (id < 0 || static_cast<std::size_t>(id) >= entry.parameters.size())
        return std::nullopt;
    return static_cast<UINT>(id);
}

HRESULT DispatchCall::PlaceArguments(const DISPPARAMS& parameters, std::vector<UINT>& positions,
                                     UINT* argumentError) const {
    const UINT count = parameters.cArgs;
    const UINT named = parameters.cNamedArgs;
    if (named > count || (named > 0 && parameters.rgdispidNamedArgs == nullptr))
        return E_INVALIDARG;
    // Marks a parameter that has no value yet; after both loops every parameter has one, because
    // each named value must go to a distinct parameter.
    constexpr UINT Unplaced = ~UINT{0};
    positions.assign(count, Unplaced);
    // Positional values are stored last to first, after the named ones: with 3 arguments and 1
    // named, parameter 0 reads rgvarg[2], parameter 1 reads rgvarg[1], and the named value is
    // rgvarg[0].
    for (UINT parameter = 0; parameter < count - named; ++parameter)
        positions[parameter] = count - 1 - parameter;
    for (UINT i = 0; i < named; ++i) {
        const std::optional<UINT> parameter = ParameterNamed(parameters.rgdispidNamedArgs[i]);
        // Every parameter takes one value: a name for a parameter already given is refused.
        if (!parameter || positions[*parameter] != Unplaced) {
            if (argumentError != nullptr)
                *argumentError = i;
            return DISP_E_PARAMNOTFOUND;
        }
        // Named value i is stored at rgvarg[i], in the order of rgdispidNamedArgs.
        positions[*parameter] = i;
    }
    return S_OK;
}

HRESULT DispatchCall::ConvertArgument(const VARIANT& source, VARTYPE type, VARIANT& converted,
                                      bool& isOwned) {
    // Arrays and references are checked before VariantChangeType, which would make a copy instead
    // of sharing the caller's data.
    if (type == DoubleArrayType)
        return DoubleArray(source, converted);
    if (type == (VT_BYREF | VT_VARIANT)) {
        if (source.vt != type)
            return DISP_E_TYPEMISMATCH;
        // A by-reference variant is passed on exactly as given and is not owned.
        converted = source;
        return S_OK;
    }
    if (IsByRefScalar(type))
        return ReferenceScalar(source, type, converted);
    // A null string stays null.
    if (type == VT_BSTR && ((source.vt == VT_BSTR && source.bstrVal == nullptr) ||
                            (source.vt == (VT_BYREF | VT_BSTR) && source.pbstrVal != nullptr &&
                             *source.pbstrVal == nullptr))) {
        converted.vt = VT_BSTR;
        converted.bstrVal = nullptr;
        return S_OK;
    }
    // The coerced copy is owned only when the conversion succeeds, and the destructor frees it.
    HRESULT result = VariantChangeType(&converted, &source, 0, type);
    isOwned = SUCCEEDED(result);
    return result;
}

// A single by-reference double reads as a one-element span; an array of 4 doubles gives a span of
// 4 from its first bound; anything else gives an empty span.
std::span<const double> DispatchCall::R8Array(std::size_t index) const {
    const VARIANT& value = arguments.at(index);
    if (value.vt == (VT_BYREF | VT_R8))
        return value.pdblVal == nullptr ? std::span<const double>()
                                        : std::span<const double>(value.pdblVal, 1);
    if (value.vt != DoubleArrayType || value.parray == nullptr || value.parray->vt != VT_R8)
        return {};
    return {static_cast<const double*>(value.parray->pvData), value.parray->bound.cElements};
}

void DispatchCall::Return(const VARIANT& value) {
    // The previous result is cleared first, so returning twice does not leak an earlier string.
    VariantClear(&result);
    result = value;
}

void DispatchCall::ReturnI2(SHORT value) {
    Return(ScopedVariant::I2(value));
}

void DispatchCall::ReturnI4(LONG value) {
    Return(ScopedVariant::I4(value));
}

void DispatchCall::ReturnUI4(ULONG value) {
    Return(ScopedVariant::UI4(value));
}

void DispatchCall::ReturnR4(FLOAT value) {
    Return(ScopedVariant::R4(value));
}

void DispatchCall::ReturnR8(DOUBLE value) {
    Return(ScopedVariant::R8(value));
}

void DispatchCall::ReturnBool(bool value) {
    Return(ScopedVariant::Bool(value));
}

void DispatchCall::ReturnText(std::wstring_view value) {
    VariantClear(&result);
    // If the allocation fails, the result stays empty (VT_EMPTY) after the clear above.
    result.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    if (result.bstrVal != nullptr)
        result.vt = VT_BSTR;
}
