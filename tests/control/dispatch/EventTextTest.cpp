// The events as the containers and the demo show them: the name, then each argument as text.
#include "control/events/ControlEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The line of an invocation carrying the arguments in their order.
std::string LineOf(DISPID id, std::vector<ScopedVariant> arguments) {
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS parameters{reversed.empty() ? nullptr : reversed.data(), nullptr,
                          static_cast<UINT>(reversed.size()), 0};
    return ControlEvents::EventLine(ControlEvents::EventNameText(id),
                                    ControlEvents::ArgumentTexts(&parameters));
}

ScopedVariant NullValue() {
    ScopedVariant value;
    value.vt = VT_NULL;
    return value;
}

TEST(EventText, NameThenEachArgumentInOrder) {
    namespace Event = ControlEvents::EventId;
    const struct {
        DISPID id;
        std::vector<ScopedVariant> arguments;
        std::string line;
    } cases[] = {
        {Event::Distance, {ScopedVariant::R8(97.2468884868968)}, "Distance 97.2468884868968"},
        {Event::Location, {ScopedVariant::R8(0.5), ScopedVariant::R8(-1.5)}, "Location 0.5 -1.5"},
        {Event::ImageLoaded, {ScopedVariant::I2(0)}, "ImageLoaded 0"},
        {Event::ImageExtracted, {ScopedVariant::I4(-294967296)}, "ImageExtracted -294967296"},
        {Event::ViewUpdated, {}, "ViewUpdated"},
        // An id outside the table, a text outside printable ASCII, a value without text.
        {42, {ScopedVariant::Text(L"a\u00e9b"), NullValue()}, "Event42 a?b ?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineOf(c.id, c.arguments), c.line);
    EXPECT_TRUE(ControlEvents::ArgumentTexts(nullptr).empty());
}

} // namespace
