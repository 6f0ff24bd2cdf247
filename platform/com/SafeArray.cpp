// One-dimensional SAFEARRAY of fixed-size elements.
#include "platform/com.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Above this many bytes an array is refused.
constexpr std::uint64_t MaxArrayBytes = std::uint64_t{1} << 31;
constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHresult(0x8002000Du);

// Returns the byte width of the supported types; every other type yields 0, which
// SafeArrayCreateVector treats as unsupported.
ULONG ElementSize(VARTYPE type) {
    switch (type) {
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
        return 4;
    case VT_R8:
        return 8;
    default:
        return 0;
    }
}

} // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count) {
    const ULONG size = ElementSize(type);
    if (size == 0)
        return nullptr;
    // Computed in 64 bits so count times size cannot wrap; e.g. 600 million VT_R8 elements give
    // 4.8 billion bytes, above the 2 GiB limit, and are refused.
    const std::uint64_t bytes = std::uint64_t{count} * size;
    if (bytes > MaxArrayBytes)
        return nullptr;
    auto* array = new (std::nothrow) SAFEARRAY{type, size, 0, {count, lowerBound}, nullptr};
    if (array == nullptr)
        return nullptr;
    // An empty array still gets a one-byte block, so pvData is non-null whenever creation
    // succeeds.
    array->pvData = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (array->pvData == nullptr) {
        delete array;
        return nullptr;
    }
    return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (array == nullptr)
        return S_OK;
    // An array with outstanding SafeArrayAccessData calls cannot be destroyed until each is
    // matched by SafeArrayUnaccessData.
    if (array->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    std::free(array->pvData);
    delete array;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
    // Every array made here has one dimension.
    return array == nullptr ? 0 : 1;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (array == nullptr || bound == nullptr)
        return E_INVALIDARG;
    if (dimension != 1)
        return DISP_E_BADINDEX;
    *bound = array->bound.lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (array == nullptr || bound == nullptr)
        return E_INVALIDARG;
    if (dimension != 1)
        return DISP_E_BADINDEX;
    *bound = static_cast<LONG>(static_cast<std::int64_t>(array->bound.lLbound) +
                               static_cast<std::int64_t>(array->bound.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
    if (array == nullptr || type == nullptr)
        return E_INVALIDARG;
    *type = array->vt;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (array == nullptr || data == nullptr)
        return E_INVALIDARG;
    // Each access adds a lock and returns the data block itself, not a copy.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    if (array == nullptr || array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
    if (copy == nullptr)
        return E_INVALIDARG;
    *copy = nullptr;
    if (source == nullptr)
        return S_OK;
    // The copy has the same type and bounds and starts unlocked, whatever the source's lock count.
    SAFEARRAY* made =
        SafeArrayCreateVector(source->vt, source->bound.lLbound, source->bound.cElements);
    if (made == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(made->pvData, source->pvData,
                std::size_t{source->bound.cElements} * source->cbElements);
    *copy = made;
    return S_OK;
}
