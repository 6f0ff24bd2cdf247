// BSTR: a length word before the characters, which end with a 0.
#include "platform/com.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

namespace {

// The length header, aligned for the characters after it.
struct alignas(8) BstrHeader {
    UINT length;
};

// Largest length whose byte count, header plus characters plus the terminating 0, still fits in a
// UINT; both allocators refuse anything longer.
constexpr UINT MaxLength =
    (std::numeric_limits<UINT>::max() - sizeof(BstrHeader)) / sizeof(OLECHAR) - 1;

BstrHeader* HeaderOf(BSTR text) {
    // Steps back over the header, which alignas(8) makes eight bytes, so the argument must be a
    // pointer returned by SysAllocStringLen and never null.
    return reinterpret_cast<BstrHeader*>(reinterpret_cast<char*>(text) - sizeof(BstrHeader));
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > MaxLength)
        return nullptr;
    const std::size_t bytes = sizeof(BstrHeader) + (std::size_t{length} + 1) * sizeof(OLECHAR);
    void* block = std::malloc(bytes);
    if (block == nullptr)
        return nullptr;
    auto* header = static_cast<BstrHeader*>(block);
    header->length = length;
    auto* characters = reinterpret_cast<OLECHAR*>(header + 1);
    // Exactly length characters are copied, so SysAllocStringLen(L"abc", 2) yields "ab"; a null
    // text gives length zero characters instead.
    if (text != nullptr)
        std::memcpy(characters, text, std::size_t{length} * sizeof(OLECHAR));
    else
        std::memset(characters, 0, std::size_t{length} * sizeof(OLECHAR));
    characters[length] = 0;
    return characters;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr)
        return nullptr;
    const std::size_t length = std::wcslen(text);
    if (length > MaxLength)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(length));
}

void SysFreeString(BSTR text) {
    if (text != nullptr)
        std::free(HeaderOf(text));
}

UINT SysStringLen(BSTR text) {
    return text == nullptr ? 0 : HeaderOf(text)->length;
}

std::wstring BstrToString(BSTR text) {
    // Uses the stored length rather than the terminator, so embedded zero characters survive the
    // conversion.
    return text == nullptr ? std::wstring() : std::wstring(text, SysStringLen(text));
}

HRESULT ReplaceBstr(BSTR* target, std::wstring_view text) {
    if (target == nullptr)
        return E_POINTER;
    if (text.size() > MaxLength)
        return E_OUTOFMEMORY;
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    // The new copy is made before the old string is freed, so on any failure *target is left as it
    // was.
    SysFreeString(*target);
    *target = copy;
    return S_OK;
}
