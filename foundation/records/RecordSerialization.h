// Fixed-layout records over byte streams: doubles, angles, locations, coordinate pairs, the
// vertex lists of geometry objects and counted strings, as the image trailers and the
// metadata index store them.
//
// Layouts are little-endian with no padding; a double is IEEE 754 binary64. A Location and a
// vertex are stored y before x, an XYPair<double> x before y. A string record is a u32 count
// (at most MaxStringRecordCount) followed by that many characters without terminator: 8-bit
// characters in the ANSI code page for StringEncodingAnsi, UTF-16LE units otherwise.
//
// Every read is exact: a record that finds fewer bytes than it needs fails, and the caller's
// value is changed only when the whole record was read. A failure keeps its cause as the inner
// result (11501 > 19013 > 19009 for a value read past the end of the data).
#pragma once

#include "foundation/measures/AngleMeasure.h"
#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "foundation/records/SerializeMessages.h"
#include "foundation/geometry/XYPair.h"

#include <cstdint>
#include <string>

namespace GeometryObjects {
class GeoObject;
class ImagePolygonGeoObject;
} // namespace GeometryObjects

enum StringEncoding : std::int32_t {
    StringEncodingUtf16 = 0,
    StringEncodingAnsi = 1,
    StringEncodingUnicode = 2,
};

// The largest character count a string record may hold.
inline constexpr std::uint32_t MaxStringRecordCount = 4194000;

// Reads records from a stream. Counting readers add the bytes each read delivered to total,
// so that their owner knows how long a record was; every reader fails on a short read.
struct RecordReader {
    explicit RecordReader(QuorIO::QuorIOBase* stream, bool counting = false)
        : stream(stream), counting(counting) {}

    // Exactly count bytes; 19013 with the stream's result (or 19009 with the bytes got) inside.
    ReturnStatusPoolPtr Read(void* buffer, std::uint32_t count);

    QuorIO::QuorIOBase* stream;
    bool counting;
    std::uint32_t total = 0;
};

// Writes records to a stream; counting writers add the bytes each write moved to total.
struct RecordWriter {
    explicit RecordWriter(QuorIO::QuorIOBase* stream, bool counting = false)
        : stream(stream), counting(counting) {}

    // Exactly count bytes; 19014 with the stream's result (or 19010 with the bytes put) inside.
    ReturnStatusPoolPtr Write(const void* buffer, std::uint32_t count);

    QuorIO::QuorIOBase* stream;
    bool counting;
    std::uint32_t total = 0;
};

// One 8-byte value as stored; a value that is not a number is delivered as read. 11501.
ReturnStatusPoolPtr ReadRawValue(RecordReader& reader, double& value);
// One 8-byte value. 11502.
ReturnStatusPoolPtr WriteRawValue(RecordWriter& writer, double value);
ReturnStatusPoolPtr ReadDouble(RecordReader& reader, double& value);

// An angle in radians; a stored value that is not a number reads as 0.
ReturnStatusPoolPtr ReadAngle(RecordReader& reader, AngleMeasure& angle);
ReturnStatusPoolPtr ReadAngle(QuorIO::QuorIOBase& stream, AngleMeasure& angle);
ReturnStatusPoolPtr WriteAngle(RecordWriter& writer, const AngleMeasure& angle);
ReturnStatusPoolPtr WriteAngle(QuorIO::QuorIOBase& stream, const AngleMeasure& angle);

// y, then x.
ReturnStatusPoolPtr ReadLocation(RecordReader& reader, Location& location);
ReturnStatusPoolPtr ReadLocation(QuorIO::QuorIOBase& stream, Location& location);
ReturnStatusPoolPtr WriteLocation(RecordWriter& writer, const Location& location);
ReturnStatusPoolPtr WriteLocation(QuorIO::QuorIOBase& stream, const Location& location);

// x, then y.
ReturnStatusPoolPtr ReadXYPair(RecordReader& reader, XYPair<double>& pair);
ReturnStatusPoolPtr ReadXYPair(QuorIO::QuorIOBase& stream, XYPair<double>& pair);
ReturnStatusPoolPtr WriteXYPair(RecordWriter& writer, const XYPair<double>& pair);
ReturnStatusPoolPtr WriteXYPair(QuorIO::QuorIOBase& stream, const XYPair<double>& pair);

// The object's own number of vertices, each y then x; no count is stored. Reading fails with
// 14035 (a short read) or 14037 (a vertex the object refuses, its index in argument1);
// vertices set before a failure stay set. Writing fails with 14036.
ReturnStatusPoolPtr ReadVertices(RecordReader& reader, GeometryObjects::GeoObject& object);
ReturnStatusPoolPtr WriteVertices(RecordWriter& writer, const GeometryObjects::GeoObject& object);
// The footprint's vertex list, then its extreme vertices found anew.
ReturnStatusPoolPtr ReadPolygon(QuorIO::QuorIOBase& stream,
                                GeometryObjects::ImagePolygonGeoObject& polygon);
ReturnStatusPoolPtr WritePolygon(QuorIO::QuorIOBase& stream,
                                 const GeometryObjects::GeoObject& object);

// A string record. Failures of the stream answer 19005 with the cause inside; a text longer
// than a record may hold answers 19012 and writes nothing.
ReturnStatusPoolPtr WriteString(QuorIO::QuorIOBase& stream, const std::wstring& text,
                                StringEncoding encoding);
// A string record, the text ending at its first zero character. The text is emptied first. A
// count above MaxStringRecordCount answers 19012 (the count in argument1), a count beyond the
// end of the stream 19005 around 19009, a failed conversion 19011.
ReturnStatusPoolPtr ReadString(QuorIO::QuorIOBase& stream, std::wstring& text,
                               StringEncoding encoding);
// The same, with the bytes the record took (or, on failure, the bytes read) in byteCount.
ReturnStatusPoolPtr ReadString(QuorIO::QuorIOBase& stream, std::wstring& text,
                               std::uint32_t& byteCount, StringEncoding encoding);
