// Attributes: the default drawing attributes (colours and a font) of a tool's user interface
// and of an annotation's data info.
#pragma once

#include "platform/gdi.h"

#include <cstdint>

namespace QuorvantelInternalUseOnlyTypes {

// Fills the font with 16-pixel Arial, or the stock variable-width font when Arial cannot be
// made; false when neither can be read (the font is then left as it was). The height is 16
// in every case.
bool GetDefaultFont(LOGFONTW& font);

class Attributes {
public:
    Attributes();
    virtual ~Attributes() = default;

    std::int64_t value = 0;
    LOGFONTW font{};
    COLORREF colours[3] = {0x00FF00, 0xFFFFFF, 0x8064FF};
    int widths[2] = {1, 1};
    double scale = 0.0;
    int options[2] = {0, 0};
    std::uint8_t flags[8] = {1, 0, 1, 0, 0, 0, 0, 0};
};

} // namespace QuorvantelInternalUseOnlyTypes
