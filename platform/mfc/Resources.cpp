// The module's string table and type library.
#include "platform/mfc.h"

#include "platform/internal/ModuleResources.h"

#include <mutex>

namespace {

// One lock guards both the string table and the type library, so a reader never sees either of
// them half replaced.
std::mutex resourceLock;
// A non-owning view: the caller's entries must stay alive for as long as lookups may run.
std::span<const StringResource> strings;
TypeLibraryResource typeLibrary{GUID_NULL, 0, 0, nullptr, nullptr};

} // namespace

void AfxSetStringTable(std::span<const StringResource> table) {
    std::lock_guard<std::mutex> guard(resourceLock);
    strings = table;
}

BOOL AfxLoadString(UINT id, std::wstring& text) {
    std::lock_guard<std::mutex> guard(resourceLock);
    // A linear scan in which the first entry with a matching id and non-null text wins, so an
    // entry without text does not hide a later entry with the same id.
    for (const StringResource& entry : strings) {
        if (entry.id == id && entry.text != nullptr) {
            text = entry.text;
            return TRUE;
        }
    }
    text.clear();
    return FALSE;
}

// Answers an empty string for a missing id, because AfxLoadString clears the text on a miss.
std::wstring LoadResourceString(UINT id) {
    std::wstring text;
    AfxLoadString(id, text);
    return text;
}

void AfxSetTypeLibrary(const TypeLibraryResource& library) {
    std::lock_guard<std::mutex> guard(resourceLock);
    typeLibrary = library;
}

namespace platform::internal {

TypeLibraryResource ModuleTypeLibrary() {
    std::lock_guard<std::mutex> guard(resourceLock);
    return typeLibrary;
}

} // namespace platform::internal
