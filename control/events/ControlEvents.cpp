/*
 * Holds the control's event table, built once on first use, and the lookups and text forms that
 * read it. FindEvent scans the table by id and serves CarriesOneMeasure and EventNameText.
 * ArgumentTexts turns an invocation's arguments into printable text through ArgumentText, and
 * EventLine joins a name with those texts.
 */
#include "control/events/ControlEvents.h"

#include <algorithm>

namespace ControlEvents {

namespace {

std::vector<EventEntry> BuildEvents() {
    constexpr VARTYPE R8 = VT_R8;
    const std::vector<VARTYPE> tenShorts(10, VT_I2);
    const std::vector<const wchar_t*> classes{L"nn", L"ns", L"ne", L"nw", L"cn",
                                              L"cs", L"ce", L"cw", L"no", L"co"};
    return {
        {EventId::Location, L"Location", {R8, R8}, {L"lat", L"lon"}},
        {EventId::Distance, L"Distance", {R8}, {L"Distance"}},
        {EventId::Area, L"Area", {R8}, {L"Area"}},
        {EventId::Bearing, L"Bearing", {R8}, {L"Bearing"}},
        {EventId::Height, L"Height", {R8}, {L"Height"}},
        {EventId::Zoom, L"Zoom", {R8}, {L"Zoom"}},
        {EventId::Elevation, L"Elevation", {R8}, {L"Elevation"}},
        {EventId::WalkingMan, L"WalkingMan", {R8}, {L"Distance"}},
        {EventId::ImagesAvailable, L"ImagesAvailable", tenShorts, classes},
        {EventId::ImageLoaded, L"ImageLoaded", {VT_I2}, {L"flag"}},
        {EventId::ViewUpdated, L"ViewUpdated", {VT_I2}, {L"flag"}},
        {EventId::ImageExtracted, L"ImageExtracted", {VT_I4}, {L"length"}},
    };
}

// Each wide character becomes exactly one output character. Characters 0x20 to 0x7E pass through
// and everything else becomes '?', so a tab between a and b gives "a?b".
std::string Printable(const std::wstring& text) {
    std::string printable;
    printable.reserve(text.size());
    for (wchar_t c : text)
        printable.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    return printable;
}

} // namespace

std::span<const EventEntry> EventTable() {
    // As a function-local static, the table is built once, on the first call, and the returned
    // span stays valid for the program's life.
    static const std::vector<EventEntry> events = BuildEvents();
    return events;
}

const EventEntry* FindEvent(DISPID id) {
    const std::span<const EventEntry> events = EventTable();
    const auto found = std::find_if(events.begin(), events.end(),
                                    [id](const EventEntry& entry) { return entry.id == id; });
    return found == events.end() ? nullptr : &*found;
}

bool CarriesOneMeasure(DISPID id) {
    const EventEntry* event = FindEvent(id);
    // This compares the whole type list. Distance's single VT_R8 answers true, while Location's
    // two doubles, ImageLoaded's VT_I2 and an unknown id answer false.
    return event && event->parameters == std::vector<VARTYPE>{VT_R8};
}

std::string EventNameText(DISPID id) {
    const EventEntry* event = FindEvent(id);
    // An id missing from the table, 42 say, gives "Event42".
    return event ? Printable(event->name) : "Event" + std::to_string(id);
}

std::string ArgumentText(const VARIANT& value) {
    ScopedVariant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        return "?";
    return Printable(BstrToString(text.bstrVal));
}

std::vector<std::string> ArgumentTexts(const DISPPARAMS* parameters) {
    std::vector<std::string> texts;
    if (parameters == nullptr)
        return texts;
    // DISPPARAMS keeps arguments last first. For Location, rgvarg[1] holds the latitude, so the
    // loop emits it before the longitude in rgvarg[0].
    for (UINT i = parameters->cArgs; i > 0; --i)
        texts.push_back(ArgumentText(parameters->rgvarg[i - 1]));
    return texts;
}

std::string EventLine(const std::string& name, const std::vector<std::string>& arguments) {
    std::string line = name;
    for (const std::string& argument : arguments)
        line += " " + argument;
    return line;
}

} // namespace ControlEvents
