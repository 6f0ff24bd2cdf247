/*
 * Turns a stored status message and its three arguments into display text with a small printf-like
 * formatter. A message in which the scan finds no '%' is returned unchanged. Each positional
 * marker "%{n}" is rewritten to a bare '%' and argument n goes into the next slot of a places
 * list, so markers can reorder the arguments. FormatArguments then fills integer and text
 * conversions from places in order, copies anything it does not handle as written, and caps the
 * output length.
 */
#include "foundation/status/StatusMessageFormat.h"

#include <algorithm>
#include <cstdint>

namespace {

// The output limit is the larger of the text length plus 512 and 2048, less one. A 100-character
// text gets 2047; a 3000-character text gets 3511.
constexpr std::size_t kMinimumOutput = 2048;
constexpr std::size_t kOutputSlack = 512;
// Width and precision are capped so that a long digit run cannot overflow an int or ask for huge
// padding.
constexpr int kMaximumWidth = 1024;

bool IsMarkerAt(const std::wstring& text, std::size_t i) {
    // Testing i + 3 first keeps all four reads inside the string.
    return i + 3 < text.size() && text[i] == L'%' && text[i + 1] == L'{' &&
           text[i + 2] >= L'1' && text[i + 2] <= L'3' && text[i + 3] == L'}';
}

// Looks at positions that have at least three characters after them, as the stored
// messages are scanned: answers whether a '%' and whether a marker was seen.
void ScanMessage(const std::wstring& message, bool& hasPercent, bool& hasMarker) {
    hasPercent = hasMarker = false;
    // The scan only looks at positions with three characters after them. For example, in "ab%d"
    // (size 4) only position 0 is examined, so the message is returned with its "%d" as written.
    if (message.size() < 4)
        return;
    for (std::size_t i = 0; i + 3 < message.size(); ++i) {
        if (message[i] != L'%')
            continue;
        hasPercent = true;
        if (IsMarkerAt(message, i)) {
            hasMarker = true;
            // The first marker found settles both answers, so the scan stops there.
            return;
        }
    }
}

// Removes each "{n}" after a '%' and puts argument n into the next place of the list.
std::wstring ApplyMarkers(const std::wstring& message, StatusArgument (&places)[3],
                          const StatusArgument (&arguments)[3]) {
    std::wstring text = message;
    std::size_t nextPlace = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (nextPlace < 3 && IsMarkerAt(text, i)) {
            // text[i + 2] - L'1' maps '1' to '3' onto 0 to 2. Erasing "{n}" leaves the '%' before
            // the rest: "%{2}d" becomes "%d", with places[0] taken from arguments[1]. After three
            // markers, any later ones stay as literal text.
            places[nextPlace++] = arguments[text[i + 2] - L'1'];
            text.erase(i + 1, 3);
            continue; // look at the same position again
        }
        ++i;
    }
    return text;
}

struct ConversionFormat {
    bool leftAlign = false;
    bool zeroPad = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool alternate = false;
    int width = 0;
    // A precision of -1 means none was written.
    int precision = -1;
    wchar_t conversion = 0;
};

// Parses the conversion that starts at the '%' at position start; answers the position
// after it, or 0 when it is not a conversion this formatter fills.
std::size_t ParseConversion(const std::wstring& text, std::size_t start, ConversionFormat& format) {
    std::size_t i = start + 1;
    for (; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'-')
            format.leftAlign = true;
        else if (c == L'0')
            format.zeroPad = true;
        else if (c == L'+')
            format.plusSign = true;
        else if (c == L' ')
            format.spaceSign = true;
        else if (c == L'#')
            format.alternate = true;
        else
            break;
    }
    // The flags come before this point and may repeat in any order. Width digits follow, each step
    // capped at the maximum.
    for (; i < text.size() && iswdigit(text[i]); ++i)
        format.width = std::min(kMaximumWidth, format.width * 10 + (text[i] - L'0'));
    if (i < text.size() && text[i] == L'.') {
        format.precision = 0;
        for (++i; i < text.size() && iswdigit(text[i]); ++i)
            format.precision = std::min(kMaximumWidth, format.precision * 10 + (text[i] - L'0'));
    }
    // Length modifiers are skipped and have no effect, because every integer is read from the
    // 64-bit value.
    while (i < text.size() && std::wstring_view(L"hlLwzjtqI3264").find(text[i]) !=
                                  std::wstring_view::npos)
        ++i;
    if (i >= text.size())
        return 0;
    format.conversion = text[i];
    // Other conversions, such as "%f" or "%p", answer 0 and are copied literally by the caller.
    if (std::wstring_view(L"diuxXocsSC").find(format.conversion) == std::wstring_view::npos)
        return 0;
    return i + 1;
}

std::wstring Digits(std::uint64_t value, unsigned base, bool upper) {
    const wchar_t* digits = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
    std::wstring out;
    do {
        // Digits are built from the least significant end by inserting at the front. The do-while
        // loop makes a value of 0 give "0".
        out.insert(out.begin(), digits[value % base]);
        value /= base;
    } while (value != 0);
    return out;
}

// The unsigned reading of an argument: a value that fits 32 bits reads as the 32-bit word.
std::uint64_t UnsignedValue(std::int64_t value) {
    // Values from INT32_MIN to UINT32_MAX read as a 32-bit word, so -1 prints as 4294967295 under
    // "%u" and as ffffffff under "%x".
    if (value >= INT32_MIN && value <= UINT32_MAX)
        return static_cast<std::uint32_t>(value);
    return static_cast<std::uint64_t>(value);
}

std::wstring FormatInteger(const ConversionFormat& format, const StatusArgument& argument) {
    // A text argument reads as 0 under an integer conversion.
    std::int64_t value = argument.text ? 0 : argument.value;
    std::wstring sign;
    std::wstring body;
    switch (format.conversion) {
    case L'd':
    case L'i':
        if (value < 0)
            sign = L"-";
        else if (format.plusSign)
            sign = L"+";
        else if (format.spaceSign)
            sign = L" ";
        // Negating in unsigned arithmetic gives the magnitude even for INT64_MIN, which has no
        // positive int64 counterpart.
        body = Digits(value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                : static_cast<std::uint64_t>(value),
                      10, false);
        break;
    case L'u':
        body = Digits(UnsignedValue(value), 10, false);
        break;
    case L'o':
        body = Digits(UnsignedValue(value), 8, false);
        break;
    default:
        body = Digits(UnsignedValue(value), 16, format.conversion == L'X');
        if (format.alternate && value != 0)
            sign = format.conversion == L'X' ? L"0X" : L"0x";
        break;
    }
    // Precision pads the digits with zeros: "%.4d" of 7 gives "0007". A precision of 0 with a
    // value of 0 prints no digits at all.
    if (format.precision >= 0 && body.size() < static_cast<std::size_t>(format.precision))
        body.insert(0, format.precision - body.size(), L'0');
    if (format.precision == 0 && value == 0)
        body.clear();
    std::size_t length = sign.size() + body.size();
    std::size_t width = static_cast<std::size_t>(format.width);
    // Zero padding goes between the sign and the digits, and applies only without '-' and without
    // a precision: "%05d" of -42 gives "-0042".
    if (length < width && format.zeroPad && !format.leftAlign && format.precision < 0)
        body.insert(0, width - length, L'0');
    return sign + body;
}

std::wstring FormatText(const ConversionFormat& format, const StatusArgument& argument) {
    std::wstring body;
    if (format.conversion == L'c' || format.conversion == L'C') {
        // A character conversion takes the value as one wchar_t. A text argument or a value of 0
        // prints nothing.
        wchar_t c = argument.text ? L'\0' : static_cast<wchar_t>(argument.value);
        if (c != L'\0')
            body.assign(1, c);
    } else if (argument.text != nullptr) {
        body = argument.text;
        // Precision truncates text: "%.3s" of "abcdef" gives "abc".
        if (format.precision >= 0 && body.size() > static_cast<std::size_t>(format.precision))
            body.resize(format.precision);
    }
    return body;
}

std::wstring Pad(std::wstring body, const ConversionFormat& format) {
    std::size_t width = static_cast<std::size_t>(format.width);
    // Space padding fills up to the width, on the right only when '-' was given.
    if (body.size() >= width)
        return body;
    if (format.leftAlign)
        body.append(width - body.size(), L' ');
    else
        body.insert(0, width - body.size(), L' ');
    return body;
}

std::wstring FormatArguments(const std::wstring& text, const StatusArgument (&places)[3]) {
    const std::size_t limit = std::max(text.size() + kOutputSlack, kMinimumOutput) - 1;
    std::wstring out;
    std::size_t nextArgument = 0;
    std::size_t i = 0;
    while (i < text.size() && out.size() < limit) {
        if (text[i] != L'%') {
            out += text[i++];
            continue;
        }
        // "%%" prints a single '%' and uses no argument.
        if (i + 1 < text.size() && text[i + 1] == L'%') {
            out += L'%';
            i += 2;
            continue;
        }
        ConversionFormat format;
        std::size_t end = ParseConversion(text, i, format);
        // Once three arguments are used, only the '%' is copied here; the characters after it
        // follow as plain text.
        if (end == 0 || nextArgument >= 3) {
            out += text[i++]; // not ours to fill: left as it stands
            continue;
        }
        const StatusArgument& argument = places[nextArgument++];
        // The conversion letter chooses between the text and integer formatters, and both results
        // are padded the same way.
        bool isText = std::wstring_view(L"csSC").find(format.conversion) != std::wstring_view::npos;
        out += Pad(isText ? FormatText(format, argument) : FormatInteger(format, argument), format);
        i = end;
    }
    // The last piece appended can pass the limit, so the output is cut back to it.
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

} // namespace

std::wstring FormatStatusText(const std::wstring& message, const StatusArgument (&arguments)[3]) {
    bool hasPercent = false;
    bool hasMarker = false;
    ScanMessage(message, hasPercent, hasMarker);
    if (!hasPercent)
        return message;
    // Without markers, the places are simply the arguments in their given order.
    StatusArgument places[3] = {arguments[0], arguments[1], arguments[2]};
    if (!hasMarker)
        return FormatArguments(message, places);
    std::wstring rewritten = ApplyMarkers(message, places, arguments);
    return FormatArguments(rewritten, places);
}
