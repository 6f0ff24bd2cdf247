// The control's automation surface: the dispatch interface _DLumivane30 (every property and
// method with its fixed id, name, argument types, handler, help text and argument names) and the
// event interface _DLumivane30Events; the type information is built from these tables.
#pragma once

#include "control/events/ControlEvents.h"
#include "platform/mfc.h"

#include <span>

namespace ViewerDispatch {

// Marks of a table entry: calls that leave the last-error text as it was.
enum EntryFlags : DWORD {
    LeavesLastError = 0x1,    // the method, or the property's get
    PutLeavesLastError = 0x2, // the property's put
};

// The events' ids, from the event table.
namespace EventId = ControlEvents::EventId;

std::span<const DispatchEntry> DispatchTable();
// The event map: the event table.
std::span<const EventEntry> EventTable();
// The names and help texts of the interfaces and the class, and the library's version (1.1).
ControlTypeNames TypeNames();
// The name of an event; null for an id the table does not hold.
const wchar_t* EventName(DISPID id);

} // namespace ViewerDispatch
