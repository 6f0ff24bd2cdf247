// The control's events (the interface _DLumivane30Events): each one's fixed id, name, argument
// types and argument names, and their text as the containers show it. The dispatch table's
// event map, the tools, the containers, the demo and the tests all read these.
#pragma once

#include "platform/mfc.h"

#include <span>
#include <string>
#include <vector>

namespace ControlEvents {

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

// No event: what a tool that measures nothing of a kind fires.
inline constexpr DISPID NoEvent = 0;

// The twelve events in the order of their ids.
std::span<const EventEntry> EventTable();
// The event of the id; null for an id the table does not hold.
const EventEntry* FindEvent(DISPID id);
// Whether the event carries one measured double.
bool CarriesOneMeasure(DISPID id);

// ---- Events as text: "Distance 97.2468884868968", "ImageLoaded 0".
// The event's name; "Event<id>" for an id the table does not hold.
std::string EventNameText(DISPID id);
// An argument as VariantChangeType writes it, characters outside printable ASCII as '?'; "?"
// when it has no text.
std::string ArgumentText(const VARIANT& value);
// The arguments of an invocation in their order (the invocation holds them last first); none
// for null parameters.
std::vector<std::string> ArgumentTexts(const DISPPARAMS* parameters);
// The name, then each argument after a space.
std::string EventLine(const std::string& name, const std::vector<std::string>& arguments);

} // namespace ControlEvents
