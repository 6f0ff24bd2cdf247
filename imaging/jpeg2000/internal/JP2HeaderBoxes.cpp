#include "imaging/jpeg2000/internal/JP2HeaderBoxes.h"

#include <algorithm>
#include <cstdint>

namespace QVTJPEG2000Internal {
namespace {

// Box types, four characters read as a big-endian number.
constexpr std::uint32_t BoxType(const char (&name)[5]) {
    return (std::uint32_t{static_cast<unsigned char>(name[0])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(name[1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(name[2])} << 8) |
           std::uint32_t{static_cast<unsigned char>(name[3])};
}

constexpr std::uint32_t kHeaderBox = BoxType("jp2h");
constexpr std::uint32_t kCodestreamBox = BoxType("jp2c");
constexpr std::uint32_t kPaletteBox = BoxType("pclr");
constexpr std::uint32_t kChannelDefinitionBox = BoxType("cdef");
constexpr std::uint32_t kColourBox = BoxType("colr");
constexpr std::uint32_t kEnumeratedMethod = 1;
constexpr std::uint32_t kProfileMethod = 2;
// Boxes looked at before giving up: a JP2 file has a handful before its header.
constexpr int kBoxLimit = 64;

struct Box {
    std::int64_t start = 0;   // the box's first byte
    std::int64_t content = 0; // its content's first byte
    std::int64_t end = 0;     // one past its last byte
    std::uint32_t type = 0;
};

bool ReadBytes(CompressedSource& source, BYTE* bytes, int count) {
    while (count > 0) {
        const int got = source.Read(bytes, count);
        if (got <= 0)
            return false;
        bytes += got;
        count -= got;
    }
    return true;
}

std::uint64_t BigEndian(const BYTE* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The box that starts at start and ends by limit; false when it cannot be read or overruns.
bool ReadBox(CompressedSource& source, std::int64_t start, std::int64_t limit, Box& box) {
    BYTE head[8] = {};
    if (limit - start < 8 || !source.Seek(start) || !ReadBytes(source, head, 8))
        return false;
    box.start = start;
    box.type = static_cast<std::uint32_t>(BigEndian(head + 4, 4));
    const std::uint64_t length = BigEndian(head, 4);
    box.content = start + 8;
    if (length == 0) {
        box.end = limit; // to the end of the data
        return true;
    }
    std::uint64_t size = length;
    if (length == 1) {
        BYTE extended[8] = {};
        if (limit - start < 16 || !ReadBytes(source, extended, 8))
            return false;
        size = BigEndian(extended, 8);
        box.content = start + 16;
    }
    if (size < static_cast<std::uint64_t>(box.content - start) ||
        size > static_cast<std::uint64_t>(limit - start))
        return false;
    box.end = start + static_cast<std::int64_t>(size);
    return true;
}

// The colour box: method, precedence, approximation, then an enumerated space.
bool ReadColour(CompressedSource& source, const Box& box, HeaderBoxes& boxes) {
    BYTE content[7] = {};
    const std::int64_t size = box.end - box.content;
    if (size < 3 || !source.Seek(box.content) ||
        !ReadBytes(source, content, static_cast<int>(std::min<std::int64_t>(size, 7))))
        return false;
    if (content[0] == kProfileMethod)
        return true;
    if (content[0] != kEnumeratedMethod || size < 7)
        return false;
    boxes.colourSpace = static_cast<std::uint32_t>(BigEndian(content + 3, 4));
    return true;
}

// The boxes inside the header box; false when one cannot be read.
bool ReadHeader(CompressedSource& source, const Box& header, HeaderBoxes& boxes) {
    std::int64_t position = header.content;
    int colours = 0;
    for (int count = 0; position < header.end; ++count) {
        Box box;
        if (count == kBoxLimit || !ReadBox(source, position, header.end, box))
            return false;
        boxes.palette = boxes.palette || box.type == kPaletteBox;
        boxes.channelDefinitions = boxes.channelDefinitions || box.type == kChannelDefinitionBox;
        if (box.type == kColourBox && (++colours > 1 || !ReadColour(source, box, boxes)))
            return false;
        position = box.end;
    }
    return colours == 1;
}

} // namespace

HeaderBoxes ReadHeaderBoxes(CompressedSource& source) {
    HeaderBoxes boxes;
    const std::int64_t length = source.GetLength();
    std::int64_t position = 0;
    for (int count = 0; length > 0 && count < kBoxLimit && position < length; ++count) {
        Box box;
        if (!ReadBox(source, position, length, box) || box.type == kCodestreamBox)
            break;
        if (box.type == kHeaderBox) {
            boxes.read = ReadHeader(source, box, boxes);
            break;
        }
        position = box.end;
    }
    return boxes;
}

} // namespace QVTJPEG2000Internal
