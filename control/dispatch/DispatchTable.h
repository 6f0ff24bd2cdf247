// The control's automation surface: the dispatch interface _DLumivane30 (every property and
// method with its fixed id, name, argument types, handler, help text and argument names) and the
// event interface _DLumivane30Events; the type information is built from these tables.
#pragma once

#include "platform/mfc.h"

#include <span>

namespace ViewerDispatch {

// Marks of a table entry: calls that leave the last-error text as it was.
enum EntryFlags : DWORD {
    LeavesLastError = 0x1,    // the method, or the property's get
    PutLeavesLastError = 0x2, // the property's put
};

namespace EventId {
inline constexpr DISPID Location = 1;
inline constexpr DISPID Distance = 2;
inline constexpr DISPID Area = 3;
inline constexpr DISPID Bearing = 4;
inline constexpr DISPID Height = 5;
inline constexpr DISPID Zoom = 6;
inline constexpr DISPID Elevation = 7;
inline constexpr DISPID WalkingMan = 8;
inline constexpr DISPID ImagesAvailable = 9;
inline constexpr DISPID ImageLoaded = 10;
inline constexpr DISPID ViewUpdated = 11;
inline constexpr DISPID ImageExtracted = 12;
} // namespace EventId

std::span<const DispatchEntry> DispatchTable();
std::span<const EventEntry> EventTable();
// The names and help texts of the interfaces and the class, and the library's version (1.1).
ControlTypeNames TypeNames();
// The name of an event; null for an id the table does not hold.
const wchar_t* EventName(DISPID id);

} // namespace ViewerDispatch
