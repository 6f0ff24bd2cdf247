/*
 * Reads and writes records on a QuorIO stream: eight-byte doubles, angles, coordinate pairs,
 * vertex lists and strings with a count in front, all little-endian whatever the host.
 * RecordReader and RecordWriter stand between these functions and the stream; each does either a
 * plain transfer that adds to a running total or an exact value transfer, and turns a short
 * transfer into a failure. Single values and pairs go through ReadRawValue and WriteRawValue,
 * which wrap a failure in a serialization code. Vertex lists use unwrapped single values and add
 * geometry codes instead. Strings work on the stream directly.
 */
#include "foundation/records/RecordSerialization.h"
#include "foundation/io/QuorIOMessages.h"
#include "foundation/shapes/GeoObject.h"
#include "foundation/shapes/GeoObjectMessages.h"
#include "foundation/shapes/ImagePolygonGeoObject.h"
#include "foundation/text/StringUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

using QuorIO::MakeIOStatus;

namespace {

constexpr std::uint32_t kValueBytes = 8;

// Stores the low size bytes of bits, least significant first, so the layout does not depend on
// host byte order. Example: 0x0102 with size 2 gives 02 01.
void EncodeLittleEndian(std::uint64_t bits, std::uint8_t* bytes, unsigned size) {
    for (unsigned i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The inverse of EncodeLittleEndian; the bytes above size stay zero.
std::uint64_t DecodeLittleEndian(const std::uint8_t* bytes, unsigned size) {
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < size; ++i)
        bits |= std::uint64_t{bytes[i]} << (8 * i);
    return bits;
}

// The status carries the count actually moved, so a caller can see how far the transfer got.
ReturnStatusPoolPtr ShortTransfer(QuorIO::StringID code, std::uint32_t moved) {
    return MakeIOStatus(code, moved);
}

} // namespace

// ---- Adaptors ----------------------------------------------------------------------------

ReturnStatusPoolPtr RecordReader::Read(void* buffer, std::uint32_t count) {
    ReturnStatusPoolPtr result;
    std::uint32_t got = 0;
    if (stream == nullptr) {
        result = MakeIOStatus(QuorIO::NotInitialized);
    } else if (counting) {
        result = stream->Read(buffer, count, got);
        total += got;
    } else {
        // got carries the wanted count into ReadValue by reference and is read back below as the
        // count done.
        got = count;
        result = stream->ReadValue(buffer, got);
    }
    // A read that succeeds with fewer bytes is still a failure. Example: 5 of 8 gives ShortRead
    // carrying 5.
    if (result.IsSuccess() && got < count)
        result = ShortTransfer(QuorIO::ShortRead, got);
    if (result.IsSuccess())
        return result;
    // Every failure, including no stream and a short read, leaves wrapped in ReadFailed with its
    // cause.
    return MakeIOStatus(QuorIO::ReadFailed, result);
}

ReturnStatusPoolPtr RecordWriter::Write(const void* buffer, std::uint32_t count) {
    ReturnStatusPoolPtr result;
    std::uint32_t put = 0;
    if (stream == nullptr) {
        result = MakeIOStatus(QuorIO::NotInitialized);
    } else if (counting) {
        result = stream->Write(buffer, count, put);
        total += put;
    } else {
        put = count;
        result = stream->WriteValue(buffer, put);
    }
    // Mirrors the reader: a short write becomes ShortWrite carrying the bytes put, and every
    // failure is wrapped in WriteFailed.
    if (result.IsSuccess() && put < count)
        result = ShortTransfer(QuorIO::ShortWrite, put);
    if (result.IsSuccess())
        return result;
    return MakeIOStatus(QuorIO::WriteFailed, result);
}

// ---- Values ------------------------------------------------------------------------------

ReturnStatusPoolPtr ReadRawValue(RecordReader& reader, double& value) {
    // On failure value is left untouched; the zeroed buffer is only decoded after a full
    // eight-byte read.
    std::uint8_t bytes[kValueBytes] = {};
    ReturnStatusPoolPtr result = reader.Read(bytes, kValueBytes);
    if (!result.IsSuccess())
        return SerializeFailure(SerializeReadFailed, result);
    // The eight bytes are the double's bit pattern, so NaN and infinities round-trip unchanged.
    value = std::bit_cast<double>(DecodeLittleEndian(bytes, kValueBytes));
    return result;
}

ReturnStatusPoolPtr WriteRawValue(RecordWriter& writer, double value) {
    std::uint8_t bytes[kValueBytes];
    EncodeLittleEndian(std::bit_cast<std::uint64_t>(value), bytes, kValueBytes);
    ReturnStatusPoolPtr result = writer.Write(bytes, kValueBytes);
    if (!result.IsSuccess())
        return SerializeFailure(SerializeWriteFailed, result);
    return result;
}

// The caller's value changes only on success.
ReturnStatusPoolPtr ReadDouble(RecordReader& reader, double& value) {
    double read = 0.0;
    ReturnStatusPoolPtr result = ReadRawValue(reader, read);
    if (result.IsSuccess())
        value = read;
    return result;
}

ReturnStatusPoolPtr ReadAngle(RecordReader& reader, AngleMeasure& angle) {
    double radians = 0.0;
    ReturnStatusPoolPtr result = ReadRawValue(reader, radians);
    if (!result.IsSuccess())
        return result;
    // A stored NaN reads back as 0, so an invalid angle that is written comes back as north.
    if (std::isnan(radians))
        radians = 0.0;
    // Set folds a stored value outside (-2pi, 2pi].
    angle.Set(AngleRadian, radians);
    return result;
}

// The stream is wrapped in a RecordReader built from the stream alone.
ReturnStatusPoolPtr ReadAngle(QuorIO::QuorIOBase& stream, AngleMeasure& angle) {
    RecordReader reader(&stream);
    return ReadAngle(reader, angle);
}

ReturnStatusPoolPtr WriteAngle(RecordWriter& writer, const AngleMeasure& angle) {
    // The radians are written as held, negative angles included.
    return WriteRawValue(writer, angle.Get(AngleRadian, false));
}

ReturnStatusPoolPtr WriteAngle(QuorIO::QuorIOBase& stream, const AngleMeasure& angle) {
    RecordWriter writer(&stream);
    return WriteAngle(writer, angle);
}

namespace {

// Two values in stored order into first and second; both are set only when both were read.
ReturnStatusPoolPtr ReadTwoValues(RecordReader& reader, double& first, double& second) {
    double a = 0.0;
    double b = 0.0;
    ReturnStatusPoolPtr result = ReadRawValue(reader, a);
    if (!result.IsSuccess())
        return result;
    result = ReadRawValue(reader, b);
    if (!result.IsSuccess())
        return result;
    // The outputs are assigned only here, after both reads have succeeded.
    first = a;
    second = b;
    return result;
}

ReturnStatusPoolPtr WriteTwoValues(RecordWriter& writer, double first, double second) {
    ReturnStatusPoolPtr result = WriteRawValue(writer, first);
    if (!result.IsSuccess())
        return result;
    // When the second write fails, the first value has already gone to the stream.
    return WriteRawValue(writer, second);
}

} // namespace

ReturnStatusPoolPtr ReadLocation(RecordReader& reader, Location& location) {
    // A Location is stored y first, then x. Example: x = 3, y = 7 is stored as 7, then 3.
    return ReadTwoValues(reader, location.y, location.x);
}

ReturnStatusPoolPtr ReadLocation(QuorIO::QuorIOBase& stream, Location& location) {
    RecordReader reader(&stream);
    return ReadLocation(reader, location);
}

ReturnStatusPoolPtr WriteLocation(RecordWriter& writer, const Location& location) {
    return WriteTwoValues(writer, location.y, location.x);
}

ReturnStatusPoolPtr WriteLocation(QuorIO::QuorIOBase& stream, const Location& location) {
    RecordWriter writer(&stream);
    return WriteLocation(writer, location);
}

ReturnStatusPoolPtr ReadXYPair(RecordReader& reader, XYPair<double>& pair) {
    // An XY pair is stored x first, then y, the reverse of a Location.
    return ReadTwoValues(reader, pair.x, pair.y);
}

ReturnStatusPoolPtr ReadXYPair(QuorIO::QuorIOBase& stream, XYPair<double>& pair) {
    RecordReader reader(&stream);
    return ReadXYPair(reader, pair);
}

ReturnStatusPoolPtr WriteXYPair(RecordWriter& writer, const XYPair<double>& pair) {
    return WriteTwoValues(writer, pair.x, pair.y);
}

ReturnStatusPoolPtr WriteXYPair(QuorIO::QuorIOBase& stream, const XYPair<double>& pair) {
    RecordWriter writer(&stream);
    return WriteXYPair(writer, pair);
}

// ---- Vertex lists ------------------------------------------------------------------------

namespace {

// Unlike ReadRawValue, a failure is not wrapped, so the vertex functions add their own geometry
// code.
ReturnStatusPoolPtr ReadOneValue(RecordReader& reader, double& value) {
    std::uint8_t bytes[kValueBytes] = {};
    ReturnStatusPoolPtr result = reader.Read(bytes, kValueBytes);
    if (result.IsSuccess())
        value = std::bit_cast<double>(DecodeLittleEndian(bytes, kValueBytes));
    return result;
}

ReturnStatusPoolPtr WriteOneValue(RecordWriter& writer, double value) {
    std::uint8_t bytes[kValueBytes];
    EncodeLittleEndian(std::bit_cast<std::uint64_t>(value), bytes, kValueBytes);
    return writer.Write(bytes, kValueBytes);
}

} // namespace

ReturnStatusPoolPtr ReadVertices(RecordReader& reader, GeometryObjects::GeoObject& object) {
    // The object must already hold its vertex count; that many y, x pairs are read, and a count of
    // 0 or less reads nothing.
    const int count = object.GetVertexCount();
    for (int i = 0; i < count; ++i) {
        double y = 0.0;
        double x = 0.0;
        ReturnStatusPoolPtr result = ReadOneValue(reader, y);
        if (result.IsSuccess())
            result = ReadOneValue(reader, x);
        if (!result.IsSuccess())
            return GeometryObjects::Failure(GeometryObjects::ObjectReadFailed, result);
        // SetVertex reports through result; the vertices set before a failure stay set.
        object.SetVertex(result, i, Location(x, y));
        if (!result.IsSuccess())
            return GeometryObjects::Failure(GeometryObjects::VertexSetFailed, i, result);
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr WriteVertices(RecordWriter& writer, const GeometryObjects::GeoObject& object) {
    const int count = object.GetVertexCount();
    for (int i = 0; i < count; ++i) {
        Location vertex;
        ReturnStatusPoolPtr result;
        // GetVertex reports through result, and a failure there stops the loop before anything is
        // written for that vertex.
        object.GetVertex(result, i, vertex);
        if (result.IsSuccess())
            result = WriteOneValue(writer, vertex.y);
        if (result.IsSuccess())
            result = WriteOneValue(writer, vertex.x);
        if (!result.IsSuccess())
            return GeometryObjects::Failure(GeometryObjects::ObjectWriteFailed, result);
    }
    return SuccessStatus();
}

namespace {

// The vertices of a small polygon are read first and set together, the box and the extreme
// vertices found once; a short read leaves the vertices read before it set.
constexpr int kHeldVertices = 8;

ReturnStatusPoolPtr ReadHeldVertices(RecordReader& reader,
                                     GeometryObjects::ImagePolygonGeoObject& polygon) {
    // Room for kHeldVertices only, so ReadPolygon calls this just for polygons with at most that
    // many vertices.
    Location held[kHeldVertices];
    const int count = polygon.GetVertexCount();
    ReturnStatusPoolPtr result;
    int done = 0;
    for (; done < count; ++done) {
        double y = 0.0;
        double x = 0.0;
        result = ReadOneValue(reader, y);
        if (result.IsSuccess())
            result = ReadOneValue(reader, x);
        if (!result.IsSuccess()) {
            result = GeometryObjects::Failure(GeometryObjects::ObjectReadFailed, result);
            break;
        }
        held[done] = Location(x, y);
    }
    // Runs after a failure too, with done counting only complete pairs. Example: a failure on the
    // x of the fourth vertex sets three vertices.
    polygon.SetLeadingVertices(held, done);
    return result;
}

} // namespace

ReturnStatusPoolPtr ReadPolygon(QuorIO::QuorIOBase& stream,
                                GeometryObjects::ImagePolygonGeoObject& polygon) {
    RecordReader reader(&stream);
    // Polygons with more than kHeldVertices are read and set one vertex at a time.
    ReturnStatusPoolPtr result = polygon.GetVertexCount() <= kHeldVertices
                                     ? ReadHeldVertices(reader, polygon)
                                     : ReadVertices(reader, polygon);
    // The box is recomputed even after a failure, so it matches whatever vertices were set; the
    // extreme vertices are found only after a full read.
    polygon.RecomputeBoundingBox();
    if (result.IsSuccess())
        polygon.FindExtremeVertices();
    return result;
}

ReturnStatusPoolPtr WritePolygon(QuorIO::QuorIOBase& stream,
                                 const GeometryObjects::GeoObject& object) {
    // Any GeoObject is written in the layout ReadPolygon reads.
    RecordWriter writer(&stream);
    return WriteVertices(writer, object);
}

// ---- Strings -----------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kCountBytes = 4;

// ANSI stores one byte per character; every other encoding stores two-byte UTF-16 units, and the
// count counts units, not bytes.
std::uint32_t CharacterWidth(StringEncoding encoding) {
    return encoding == StringEncodingAnsi ? 1 : 2;
}

// A stream failure as a string record answers it: 19005 passes, anything else is wrapped.
ReturnStatusPoolPtr StringRecordFailure(ReturnStatusPoolPtr& cause) {
    // RequestFailed passes through as it is, so a nested failure is not wrapped twice.
    if (cause.Code() == QuorIO::RequestFailed)
        return std::move(cause);
    return MakeIOStatus(QuorIO::RequestFailed, cause);
}

// UTF-16 units of the text; false for a value beyond the Unicode range. Unpaired surrogates
// pass as they are.
bool ToUtf16(const std::wstring& text, std::u16string& units) {
    units.clear();
    units.reserve(text.size());
    for (wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        // Values below 0x10000, lone surrogates included, take one unit; a 16-bit wchar_t always
        // ends here.
        if (code < 0x10000) {
            units.push_back(static_cast<char16_t>(code));
        } else if (code <= 0x10FFFF) {
            // Example: 0x1F600 gives offset 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and
            // the low unit is 0xDC00 + 0x200 = 0xDE00.
            const std::uint32_t offset = code - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            return false;
        }
    }
    return true;
}

// The text of UTF-16 units up to the first zero unit; pairs are joined, unpaired surrogates
// kept as they are.
std::wstring FromUtf16(const std::u16string& units) {
    std::wstring text;
    // Stops at the first zero unit, including the zero that ReadStringRecord appends.
    for (std::size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        const std::uint32_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        // A high surrogate in the last unit has no successor and is kept alone.
        const std::uint32_t next = i + 1 < units.size() ? units[i + 1] : 0;
        if (high && next >= 0xDC00 && next <= 0xDFFF) {
            text.push_back(
                static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
            ++i;
            continue;
        }
        text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
}

// The record's characters as bytes in stored order, and their count.
ReturnStatusPoolPtr EncodeStringRecord(const std::wstring& text, StringEncoding encoding,
                                       std::vector<std::uint8_t>& bytes, std::uint32_t& count) {
    // For ANSI the count is the byte count of the narrow text; no terminator is stored in either
    // encoding.
    if (encoding == StringEncodingAnsi) {
        std::string narrow;
        if (!ToNarrow(text, narrow))
            return MakeIOStatus(QuorIO::ConversionFailed);
        bytes.assign(narrow.begin(), narrow.end());
        // Clamped so the cast cannot wrap.
        count = static_cast<std::uint32_t>(std::min<std::size_t>(narrow.size(), UINT32_MAX));
        return SuccessStatus();
    }
    std::u16string units;
    if (!ToUtf16(text, units))
        return MakeIOStatus(QuorIO::ConversionFailed);
    // Example: "A" followed by U+1F600 gives 3 units, 6 bytes and a count of 3.
    bytes.resize(units.size() * 2);
    for (std::size_t i = 0; i < units.size(); ++i)
        EncodeLittleEndian(units[i], &bytes[2 * i], 2);
    count = static_cast<std::uint32_t>(std::min<std::size_t>(units.size(), UINT32_MAX));
    return SuccessStatus();
}

ReturnStatusPoolPtr WriteExactly(QuorIO::QuorIOBase& stream, const void* buffer,
                                 std::uint32_t count) {
    // An empty string still has its count written; only the empty character part skips the stream.
    if (count == 0)
        return SuccessStatus();
    std::uint32_t put = count;
    ReturnStatusPoolPtr result = stream.WriteValue(buffer, put);
    if (result.IsSuccess() && put < count)
        return ShortTransfer(QuorIO::ShortWrite, put);
    return result;
}

// Reads count bytes, exactly or with plain reads, adding the bytes got to byteCount.
ReturnStatusPoolPtr ReadBytes(QuorIO::QuorIOBase& stream, void* buffer, std::uint32_t count,
                              bool counting, std::uint32_t& byteCount) {
    if (count == 0)
        return SuccessStatus();
    std::uint32_t got = 0;
    ReturnStatusPoolPtr result;
    if (counting) {
        result = stream.Read(buffer, count, got);
    } else {
        got = count;
        result = stream.ReadValue(buffer, got);
    }
    // Bytes are added even on failure or a short read, so byteCount shows how far the record got.
    byteCount += got;
    if (result.IsSuccess() && got < count)
        return ShortTransfer(QuorIO::ShortRead, got);
    return result;
}

// Refuses a character count that the rest of the stream cannot hold, before it sizes anything.
ReturnStatusPoolPtr CheckRemaining(QuorIO::QuorIOBase& stream, std::uint64_t needed) {
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    if (!stream.GetPosition(position).IsSuccess() || !stream.GetSize(size).IsSuccess())
        return SuccessStatus(); // the count cap still bounds the allocation
    // A position past the size counts as nothing remaining.
    const std::uint32_t remaining = size > position ? size - position : 0;
    if (needed <= remaining)
        return SuccessStatus();
    // Example: size 100, position 96 and 10 UTF-16 characters need 20 bytes against 4 remaining,
    // giving RequestFailed around ShortRead(4).
    ReturnStatusPoolPtr shortRead = ShortTransfer(QuorIO::ShortRead, remaining);
    return MakeIOStatus(QuorIO::RequestFailed, shortRead);
}

ReturnStatusPoolPtr DecodeStringRecord(const std::vector<std::uint8_t>& bytes,
                                       StringEncoding encoding, std::wstring& text) {
    if (encoding == StringEncodingAnsi) {
        // Read as a C string, relying on the zero byte appended by ReadStringRecord, so an
        // embedded zero cuts the text there.
        std::string narrow(reinterpret_cast<const char*>(bytes.data()));
        if (!ToWide(narrow, text))
            return MakeIOStatus(QuorIO::ConversionFailed);
        return SuccessStatus();
    }
    // Includes the appended zero unit, where FromUtf16 stops.
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(DecodeLittleEndian(&bytes[2 * i], 2));
    text = FromUtf16(units);
    return SuccessStatus();
}

ReturnStatusPoolPtr ReadStringRecord(QuorIO::QuorIOBase& stream, std::wstring& text, bool counting,
                                     std::uint32_t& byteCount, StringEncoding encoding) {
    // Both outputs are reset first, so a failure leaves an empty text.
    text.clear();
    byteCount = 0;
    std::uint8_t countBytes[kCountBytes] = {};
    ReturnStatusPoolPtr result = ReadBytes(stream, countBytes, kCountBytes, counting, byteCount);
    if (!result.IsSuccess())
        return StringRecordFailure(result);
    const auto count = static_cast<std::uint32_t>(DecodeLittleEndian(countBytes, kCountBytes));
    // The cap is tested before any size is computed or memory is taken.
    if (count > MaxStringRecordCount)
        return MakeIOStatus(QuorIO::InvalidElementSize, count);
    const std::uint32_t width = CharacterWidth(encoding);
    const std::uint32_t characterBytes = count * width;
    result = CheckRemaining(stream, characterBytes);
    if (!result.IsSuccess())
        return result;
    std::vector<std::uint8_t> bytes;
    try {
        // One zeroed character more than the record holds acts as the terminator for both
        // decoders. A count of 0 reads no characters and decodes to an empty text.
        bytes.assign(std::size_t{characterBytes} + width, 0);
    } catch (const std::exception&) {
        // An allocation failure is answered as OutOfMemory instead of escaping as an exception.
        return MakeIOStatus(QuorIO::OutOfMemory);
    }
    result = ReadBytes(stream, bytes.data(), characterBytes, counting, byteCount);
    if (!result.IsSuccess())
        return StringRecordFailure(result);
    return DecodeStringRecord(bytes, encoding, text);
}

} // namespace

ReturnStatusPoolPtr WriteString(QuorIO::QuorIOBase& stream, const std::wstring& text,
                                StringEncoding encoding) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t count = 0;
    ReturnStatusPoolPtr result = EncodeStringRecord(text, encoding, bytes, count);
    if (!result.IsSuccess())
        return StringRecordFailure(result);
    // The same cap as the reader, so every string written can be read back.
    if (count > MaxStringRecordCount)
        return MakeIOStatus(QuorIO::InvalidElementSize, count);
    std::uint8_t countBytes[kCountBytes];
    EncodeLittleEndian(count, countBytes, kCountBytes);
    // The count goes first; a failure while writing the characters leaves the count already
    // written.
    result = WriteExactly(stream, countBytes, kCountBytes);
    if (result.IsSuccess())
        result = WriteExactly(stream, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (!result.IsSuccess())
        return StringRecordFailure(result);
    return result;
}

ReturnStatusPoolPtr ReadString(QuorIO::QuorIOBase& stream, std::wstring& text,
                               StringEncoding encoding) {
    std::uint32_t byteCount = 0;
    // Exact value reads; the byte count is dropped.
    return ReadStringRecord(stream, text, false, byteCount, encoding);
}

ReturnStatusPoolPtr ReadString(QuorIO::QuorIOBase& stream, std::wstring& text,
                               std::uint32_t& byteCount, StringEncoding encoding) {
    // Plain reads. byteCount reports the bytes consumed, 4 + count * width on success, and as far
    // as it got on failure.
    return ReadStringRecord(stream, text, true, byteCount, encoding);
}
