/*
 * Exercises the record functions that write and read doubles, angles, locations, XY pairs, polygon
 * vertices and length-prefixed strings. They work over QuorMemory and QuorFile streams, either
 * directly or through RecordWriter and RecordReader adaptors that can also count the bytes they
 * move. The tests pin exact byte layouts and round-trip every record kind through one stream. They
 * also check failures: the chain of status codes from the outer effect inward, the argument of the
 * innermost record, and whether the destination was left as it was. Contents snapshots a memory
 * stream, ByteSource makes a read-only stream from bytes, and Chain and Innermost walk a status
 * chain.
 */
#include "foundation/records/RecordSerialization.h"
#include "foundation/shapes/GeoObjectMessages.h"
#include "foundation/shapes/ImagePolygonGeoObject.h"
#include "foundation/io/QuorFile.h"
#include "foundation/io/QuorMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using GeometryObjects::GeoObject;
using GeometryObjects::ImagePolygonGeoObject;
using GeometryObjects::PolygonGeoObject;
using QuorIO::QuorMemory;

// The const_cast is needed because GetSize is called on a non-const stream. When GetData answers
// null, the result is an empty vector.
Bytes Contents(const QuorMemory& stream) {
    QuorMemory& mutableStream = const_cast<QuorMemory&>(stream);
    std::uint32_t size = 0;
    EXPECT_TRUE(mutableStream.GetSize(size).IsSuccess());
    const std::uint8_t* data = stream.GetData();
    return data ? Bytes(data, data + size) : Bytes();
}

// A read-only stream over a copy of the bytes, at position 0.
class ByteSource {
public:
    // The parameter shadows the member and is moved from, so the body must use this->bytes. The
    // write is skipped for empty input. After writing, the stream seeks back to 0 so reads start
    // at the first byte. SetAccess(0) then turns writing off; the test of failed writes below
    // relies on that setting making every write fail.
    explicit ByteSource(Bytes bytes) : bytes(std::move(bytes)), stream() {
        if (!this->bytes.empty()) {
            std::uint32_t put = 0;
            EXPECT_TRUE(
                stream
                    .Write(this->bytes.data(), static_cast<std::uint32_t>(this->bytes.size()), put)
                    .IsSuccess());
            EXPECT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
        }
        EXPECT_TRUE(stream.SetAccess(0).IsSuccess());
    }
    // The reference is valid only while the ByteSource lives.
    QuorMemory& Stream() { return stream; }

private:
    Bytes bytes;
    QuorMemory stream;
};

// The codes of a result chain, effect first.
std::vector<std::int32_t> Chain(const ReturnStatusPoolPtr& status) {
    // A null status gives an empty vector; otherwise each record's code is taken in turn until the
    // inner link is null.
    std::vector<std::int32_t> codes;
    for (const ReturnStatusInfo* record = status.get(); record != nullptr;
         record = record->inner.get())
        codes.push_back(record->code);
    return codes;
}

// Answers null for a null status; callers dereference the result only where a failure is expected.
const ReturnStatusInfo* Innermost(const ReturnStatusPoolPtr& status) {
    const ReturnStatusInfo* record = status.get();
    while (record != nullptr && record->inner.get() != nullptr)
        record = record->inner.get();
    return record;
}

using Codes = std::vector<std::int32_t>;

// ---- Byte layouts --------------------------------------------------------------------------

TEST(RecordSerializationTest, LocationIsStoredYBeforeXAndPairXBeforeY) {
    // The same two values are written in both forms, then the expected bytes are read back through
    // a fresh stream. This proves that reading uses the same order as writing.
    QuorMemory stream;
    ASSERT_TRUE(WriteLocation(stream, Location(1.5, 2.5)).IsSuccess());
    ASSERT_TRUE(WriteXYPair(stream, XYPair<double>(1.5, 2.5)).IsSuccess());
    const Bytes expected = {
        0, 0, 0, 0, 0, 0, 0x04, 0x40, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, // location: 2.5, 1.5
        0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0x04, 0x40, // pair: 1.5, 2.5
    };
    EXPECT_EQ(Contents(stream), expected);

    ByteSource source(expected);
    Location location;
    XYPair<double> pair;
    ASSERT_TRUE(ReadLocation(source.Stream(), location).IsSuccess());
    ASSERT_TRUE(ReadXYPair(source.Stream(), pair).IsSuccess());
    EXPECT_EQ(location, Location(1.5, 2.5));
    EXPECT_EQ(pair, XYPair<double>(1.5, 2.5));
}

// A negative angle is written as given, not folded. The angle starts at 3.0, so a read that failed
// to assign would show. A stored NaN is read as 0.0, and 7.0 is reduced by one full turn.
TEST(RecordSerializationTest, AngleIsStoredInRadians) {
    QuorMemory stream;
    ASSERT_TRUE(WriteAngle(stream, AngleMeasure(-2.0)).IsSuccess());
    EXPECT_EQ(Contents(stream), (Bytes{0, 0, 0, 0, 0, 0, 0x00, 0xC0}));

    // 1.0, a value that is not a number, and 7.0 (beyond 2pi, folded on reading).
    ByteSource source(
        {0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 0, 0, 0, 0, 0, 0, 0x1C, 0x40});
    AngleMeasure angle(3.0);
    ASSERT_TRUE(ReadAngle(source.Stream(), angle).IsSuccess());
    EXPECT_EQ(angle.Get(0, false), 1.0);
    ASSERT_TRUE(ReadAngle(source.Stream(), angle).IsSuccess());
    EXPECT_EQ(angle.Get(0, false), 0.0);
    ASSERT_TRUE(ReadAngle(source.Stream(), angle).IsSuccess());
    EXPECT_NEAR(angle.Get(0, false), 7.0 - 2 * std::numbers::pi, 1e-12);
}

// Unlike ReadAngle, ReadDouble passes a NaN through unchanged. The second value checks that the
// sign bit of negative zero survives, which EXPECT_EQ alone cannot see because -0.0 == 0.0.
TEST(RecordSerializationTest, DoubleDeliversANotANumberAsRead) {
    ByteSource source({0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 0, 0, 0, 0, 0, 0, 0x00, 0x80});
    RecordReader reader(&source.Stream());
    double value = 1.0;
    ASSERT_TRUE(ReadDouble(reader, value).IsSuccess());
    EXPECT_TRUE(std::isnan(value));
    ASSERT_TRUE(ReadDouble(reader, value).IsSuccess());
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(std::signbit(value));
}

// Each string record is a four-byte little-endian count followed by the characters. For 8-bit text
// the count is the byte count, and an empty string is just a zero count.
TEST(RecordSerializationTest, StringLayouts) {
    QuorMemory stream;
    ASSERT_TRUE(WriteString(stream, L"abc", StringEncodingAnsi).IsSuccess());
    EXPECT_EQ(Contents(stream), (Bytes{3, 0, 0, 0, 0x61, 0x62, 0x63}));

    // Wide text is UTF-16LE; the count is the count of units, a pair counting two.
    QuorMemory wide;
    ASSERT_TRUE(WriteString(wide, L"a\u00E9\u20AC\U0001F600", StringEncodingUnicode).IsSuccess());
    EXPECT_EQ(Contents(wide),
              (Bytes{5, 0, 0, 0, 0x61, 0, 0xE9, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}));

    // 8-bit text is Windows-1252.
    QuorMemory ansi;
    ASSERT_TRUE(WriteString(ansi, L"\u00E9\u20AC", StringEncodingAnsi).IsSuccess());
    EXPECT_EQ(Contents(ansi), (Bytes{2, 0, 0, 0, 0xE9, 0x80}));

    QuorMemory empty;
    ASSERT_TRUE(WriteString(empty, L"", StringEncodingAnsi).IsSuccess());
    EXPECT_EQ(Contents(empty), (Bytes{0, 0, 0, 0}));
}

// The overload with byteCount reports the whole record including its four-byte count: 4 + 3 = 7
// for "abc" and 4 + 10 = 14 for five UTF-16 units. The bytes written with StringEncodingUnicode
// read back with StringEncodingUtf16.
TEST(RecordSerializationTest, StringReadBackInBothForms) {
    std::wstring text;
    ByteSource exact({3, 0, 0, 0, 0x61, 0x62, 0x63});
    ASSERT_TRUE(ReadString(exact.Stream(), text, StringEncodingAnsi).IsSuccess());
    EXPECT_EQ(text, L"abc");

    ByteSource counted({3, 0, 0, 0, 0x61, 0x62, 0x63});
    std::uint32_t byteCount = 0;
    ASSERT_TRUE(ReadString(counted.Stream(), text, byteCount, StringEncodingAnsi).IsSuccess());
    EXPECT_EQ(text, L"abc");
    EXPECT_EQ(byteCount, 7u);

    ByteSource wide({5, 0, 0, 0, 0x61, 0, 0xE9, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE});
    ASSERT_TRUE(ReadString(wide.Stream(), text, byteCount, StringEncodingUtf16).IsSuccess());
    EXPECT_EQ(text, L"a\u00E9\u20AC\U0001F600");
    EXPECT_EQ(byteCount, 14u);

    ByteSource ansi({2, 0, 0, 0, 0xE9, 0x80});
    ASSERT_TRUE(ReadString(ansi.Stream(), text, StringEncodingAnsi).IsSuccess());
    EXPECT_EQ(text, L"\u00E9\u20AC");
}

// A zero character ends the text, but the record is consumed whole.
TEST(RecordSerializationTest, StringEndsAtAZeroCharacter) {
    // The first record declares 4 bytes holding "ab", a zero and "c". The second read returning
    // "z" shows that all four bytes were skipped, not just the text up to the zero.
    ByteSource source({4, 0, 0, 0, 0x61, 0x62, 0x00, 0x63, 1, 0, 0, 0, 0x7A});
    std::wstring text;
    ASSERT_TRUE(ReadString(source.Stream(), text, StringEncodingAnsi).IsSuccess());
    EXPECT_EQ(text, L"ab");
    ASSERT_TRUE(ReadString(source.Stream(), text, StringEncodingAnsi).IsSuccess());
    EXPECT_EQ(text, L"z");
}

// ---- Every record kind, written and read back ------------------------------------------------

PolygonGeoObject Path(std::initializer_list<Location> points) {
    // Status and index results are ignored here; the round-trip test compares the result against
    // itself after reading.
    PolygonGeoObject polygon;
    ReturnStatusPoolPtr status;
    int index = 0;
    for (const Location& point : points)
        polygon.AppendVertex(status, point, index);
    return polygon;
}

// FindExtremeVertices runs after all four corners are set; the round-trip test then expects lowest
// vertex 0 and highest vertex 2.
ImagePolygonGeoObject Diamond() {
    ImagePolygonGeoObject footprint;
    ReturnStatusPoolPtr status;
    const Location corners[4] = {{0.5, 0.1}, {0.6, 0.2}, {0.5, 0.3}, {0.4, 0.2}};
    for (int i = 0; i < 4; ++i)
        footprint.SetVertex(status, i, corners[i]);
    footprint.FindExtremeVertices();
    return footprint;
}

TEST(RecordSerializationTest, EveryRecordKindRoundTrips) {
    // The last vertex repeats the first, and the extreme magnitudes check that the doubles survive
    // bit for bit.
    const PolygonGeoObject path = Path({{1, 2}, {3, 4}, {5, -6}, {1e300, -1e-300}, {1, 2}});
    const ImagePolygonGeoObject footprint = Diamond();
    QuorMemory stream;
    // Writer-based and stream-based calls share one stream, so the records are laid out in exactly
    // this call order and must be read in the same order.
    RecordWriter writer(&stream);
    ASSERT_TRUE(WriteRawValue(writer, -123.25).IsSuccess());
    ASSERT_TRUE(WriteAngle(writer, AngleMeasure(-1.25)).IsSuccess());
    ASSERT_TRUE(WriteLocation(writer, Location(-1.2, 0.7)).IsSuccess());
    ASSERT_TRUE(WriteXYPair(writer, XYPair<double>(640.5, -480.25)).IsSuccess());
    ASSERT_TRUE(WriteVertices(writer, path).IsSuccess());
    ASSERT_TRUE(WritePolygon(stream, footprint).IsSuccess());
    ASSERT_TRUE(WriteString(stream, L"North \u00C5ngstr\u00F6m", StringEncodingAnsi).IsSuccess());
    ASSERT_TRUE(WriteString(stream, L"\u4E1C\u4EAC", StringEncodingUnicode).IsSuccess());
    ASSERT_TRUE(WriteString(stream, L"", StringEncodingUtf16).IsSuccess());
    // 8 bytes each for the double and the angle, 16 for the location and for the pair, 16 per
    // vertex with no vertex count, 4 + 14 for the 14-character ANSI text, 4 + 4 for two UTF-16
    // units, and 4 for the empty string.
    EXPECT_EQ(Contents(stream).size(), 8u + 8 + 16 + 16 + 16 * 5 + 16 * 4 + (4 + 14) + (4 + 4) + 4);

    // Access is reset to 0 and the stream rewound so that the same buffer can be read from its
    // start.
    EXPECT_TRUE(stream.SetAccess(0).IsSuccess());
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
    RecordReader reader(&stream);
    double value = 0;
    AngleMeasure angle;
    Location location;
    XYPair<double> pair;
    PolygonGeoObject pathBack;
    ReturnStatusPoolPtr status;
    // No vertex count is stored, so the polygon must already hold five vertices; ReadVertices
    // fills only as many as it holds.
    pathBack.SetVertexCount(status, 5);
    ImagePolygonGeoObject footprintBack;
    // The empty string starts as "x" so that reading an empty record must replace it.
    std::wstring ansi, unicode, empty = L"x";
    ASSERT_TRUE(ReadDouble(reader, value).IsSuccess());
    ASSERT_TRUE(ReadAngle(reader, angle).IsSuccess());
    ASSERT_TRUE(ReadLocation(reader, location).IsSuccess());
    ASSERT_TRUE(ReadXYPair(reader, pair).IsSuccess());
    ASSERT_TRUE(ReadVertices(reader, pathBack).IsSuccess());
    ASSERT_TRUE(ReadPolygon(stream, footprintBack).IsSuccess());
    ASSERT_TRUE(ReadString(stream, ansi, StringEncodingAnsi).IsSuccess());
    ASSERT_TRUE(ReadString(stream, unicode, StringEncodingUnicode).IsSuccess());
    ASSERT_TRUE(ReadString(stream, empty, StringEncodingUtf16).IsSuccess());

    EXPECT_EQ(value, -123.25);
    EXPECT_EQ(angle.Get(0, false), -1.25);
    EXPECT_EQ(location, Location(-1.2, 0.7));
    EXPECT_EQ(pair, XYPair<double>(640.5, -480.25));
    EXPECT_FALSE(pathBack != path);
    EXPECT_EQ(pathBack.GetBoundingBox(), path.GetBoundingBox());
    EXPECT_FALSE(footprintBack != footprint);
    EXPECT_EQ(footprintBack.GetLowestVertex(), 0);
    EXPECT_EQ(footprintBack.GetHighestVertex(), 2);
    EXPECT_EQ(footprintBack.GetBoundingBox(), footprint.GetBoundingBox());
    EXPECT_EQ(ansi, L"North \u00C5ngstr\u00F6m");
    EXPECT_EQ(unicode, L"\u4E1C\u4EAC");
    EXPECT_EQ(empty, L"");

    // The data is used up: the next record fails.
    EXPECT_FALSE(ReadDouble(reader, value).IsSuccess());
}

// With counting on, total adds up each record: 4 vertices × 16 + a 16-byte location = 80. On
// reading, total and the stream position must agree at 64.
TEST(RecordSerializationTest, CountingAdaptorsAddUpTheBytesMoved) {
    QuorMemory stream;
    RecordWriter writer(&stream, true);
    ASSERT_TRUE(WriteVertices(writer, Diamond()).IsSuccess());
    ASSERT_TRUE(WriteLocation(writer, Location(1, 2)).IsSuccess());
    EXPECT_EQ(writer.total, 80u);

    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
    RecordReader reader(&stream, true);
    ImagePolygonGeoObject footprint;
    ASSERT_TRUE(ReadVertices(reader, footprint).IsSuccess());
    EXPECT_EQ(reader.total, 64u);
    std::uint32_t position = 0;
    ASSERT_TRUE(stream.GetPosition(position).IsSuccess());
    EXPECT_EQ(position, 64u);
    EXPECT_FALSE(footprint != Diamond());
}

// ---- Failures ------------------------------------------------------------------------------

TEST(RecordSerializationTest, ShortLocationFromAFileFailsAndLeavesTheLocation) {
    // mkdtemp fills in the XXXXXX in place, so folder names the real directory afterwards. The
    // file holds 8 bytes where a location needs 16.
    char folder[] = "/tmp/record-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/eight.bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const unsigned char eight[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    std::fwrite(eight, 1, sizeof(eight), file);
    std::fclose(file);

    {
        QuorIO::QuorFile stream;
        ASSERT_TRUE(stream.SetPath(std::wstring(path.begin(), path.end())).IsSuccess());
        ASSERT_TRUE(stream.Open().IsSuccess());
        Location location(5, 6);
        const ReturnStatusPoolPtr status = ReadLocation(stream, location);
        EXPECT_EQ(Chain(status), (Codes{11501, 19013, 19009}));
        // The innermost argument here is 0, while the same short location in memory below reports
        // 4.
        EXPECT_EQ(Innermost(status)->argument1.value, 0);
        // The location keeps its old value, so nothing is assigned until the whole record has
        // arrived.
        EXPECT_EQ(location, Location(5, 6));
    }
    std::remove(path.c_str());
    rmdir(folder);
}

TEST(RecordSerializationTest, TruncatedRecordsFailWithTheirCodes) {
    // A location with only 12 of its 16 bytes.
    ByteSource location({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0});
    Location point(5, 6);
    ReturnStatusPoolPtr status = ReadLocation(location.Stream(), point);
    EXPECT_EQ(Chain(status), (Codes{11501, 19013, 19009}));
    // Twelve bytes arrive: the first double is read whole, and 4 bytes remain for the second.
    EXPECT_EQ(Innermost(status)->argument1.value, 4);
    EXPECT_EQ(point, Location(5, 6));

    // Counting readers fail on short data too, and still count what arrived.
    ByteSource counted({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0});
    RecordReader reader(&counted.Stream(), true);
    XYPair<double> pair(5, 6);
    EXPECT_EQ(ReadXYPair(reader, pair).Code(), SerializeReadFailed);
    // The counter includes the partial 12 bytes even though the read failed.
    EXPECT_EQ(reader.total, 12u);
    EXPECT_EQ(pair, XYPair<double>(5, 6));

    // A footprint with two and a half of its four vertices.
    Bytes forty(40, 0);
    forty[6] = 0xF0, forty[7] = 0x3F;
    ByteSource vertices(forty);
    ImagePolygonGeoObject footprint = Diamond();
    status = ReadPolygon(vertices.Stream(), footprint);
    EXPECT_EQ(Chain(status), (Codes{GeometryObjects::ObjectReadFailed, 19013, 19009}));
    EXPECT_EQ(footprint.GetVertexRef(0), Location(0, 1));
    EXPECT_EQ(footprint.GetVertexRef(1), Location(0, 0));
    EXPECT_EQ(footprint.GetVertexRef(2), Location(0.5, 0.3));
    // The box is recomputed over (0, 1), (0, 0), (0.5, 0.3) and (0.4, 0.2), which gives min (0, 0)
    // and max (0.5, 1).
    EXPECT_EQ(footprint.GetBoundingBox(), BoundingBox(Location(0, 0), Location(0.5, 1)));
    // The extreme vertices as the three vertices set one by one leave them.
    ImagePolygonGeoObject expected = Diamond();
    // SetVertex is applied for indices 0 to 2, including the unchanged vertex 2, to model how the
    // partial read leaves the extreme vertices.
    for (int i = 0; i < 3; ++i) {
        ReturnStatusPoolPtr set;
        expected.SetVertex(set, i, footprint.GetVertexRef(i));
        ASSERT_TRUE(set.IsSuccess());
    }
    EXPECT_EQ(footprint.GetLowestVertex(), expected.GetLowestVertex());
    EXPECT_EQ(footprint.GetHighestVertex(), expected.GetHighestVertex());

    // A string whose characters run past the end of the data.
    ByteSource shortText({5, 0, 0, 0, 0x61, 0x62, 0x63});
    std::wstring text = L"old";
    std::uint32_t byteCount = 99;
    status = ReadString(shortText.Stream(), text, byteCount, StringEncodingAnsi);
    EXPECT_EQ(Chain(status), (Codes{19005, 19009}));
    // The count promises 5 bytes but only 3 follow. The text is cleared, not left as "old", and
    // byteCount counts only the 4-byte count.
    EXPECT_EQ(Innermost(status)->argument1.value, 3);
    EXPECT_EQ(text, L"");
    EXPECT_EQ(byteCount, 4u);

    // A count cut short.
    ByteSource shortCount({3, 0});
    status = ReadString(shortCount.Stream(), text, StringEncodingAnsi);
    EXPECT_EQ(Chain(status).front(), 19005);
    EXPECT_EQ(Chain(status).size(), 2u);
}

TEST(RecordSerializationTest, AbsurdStringCountsAreRefusedBeforeAllocating) {
    struct Case {
        Bytes count;
        std::int64_t argument;
    };
    // Each count exceeds MaxStringRecordCount. The status holds a single record whose argument is
    // the count as read, with no inner read failure, and the text is cleared.
    const Case cases[] = {
        {{0xD1, 0xFE, 0x3F, 0x00}, 4194001},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 4294967295},
    };
    for (const Case& c : cases) {
        ByteSource source(c.count);
        std::wstring text = L"old";
        const ReturnStatusPoolPtr status = ReadString(source.Stream(), text, StringEncodingAnsi);
        EXPECT_EQ(Chain(status), (Codes{19012}));
        EXPECT_EQ(status->argument1.value, c.argument);
        EXPECT_EQ(text, L"");
    }

    // Within the bound but beyond what the stream holds: refused before the buffer is made.
    ByteSource beyond({0xD0, 0xFE, 0x3F, 0x00, 0x61});
    std::wstring text;
    const ReturnStatusPoolPtr status = ReadString(beyond.Stream(), text, StringEncodingUtf16);
    EXPECT_EQ(Chain(status), (Codes{19005, 19009}));
    // The innermost argument is 1, the one byte that follows the count.
    EXPECT_EQ(Innermost(status)->argument1.value, 1);
}

TEST(RecordSerializationTest, LongestStringRecordIsAccepted) {
    // These count bytes must equal MaxStringRecordCount, since exactly that many characters follow
    // and all are read.
    Bytes record = {0xD0, 0xFE, 0x3F, 0x00};
    record.resize(4 + MaxStringRecordCount, 'q');
    ByteSource source(record);
    std::wstring text;
    std::uint32_t byteCount = 0;
    ASSERT_TRUE(ReadString(source.Stream(), text, byteCount, StringEncodingAnsi).IsSuccess());
    EXPECT_EQ(text.size(), MaxStringRecordCount);
    EXPECT_EQ(byteCount, 4 + MaxStringRecordCount);

    // One character more cannot be stored: nothing is written.
    QuorMemory stream;
    // The length check comes before any byte is written, so not even the count reaches the stream.
    const ReturnStatusPoolPtr status =
        WriteString(stream, std::wstring(MaxStringRecordCount + 1, L'q'), StringEncodingAnsi);
    EXPECT_EQ(status.Code(), 19012);
    EXPECT_EQ(status->argument1.value, MaxStringRecordCount + 1);
    EXPECT_TRUE(Contents(stream).empty());
}

// Fails SetVertex for index 2 only, so the test can see which index ReadVertices reports.
class RefusingPolygon : public PolygonGeoObject {
public:
    void SetVertex(ReturnStatusPoolPtr& status, int index, const Location& location) override {
        if (index == 2) {
            status = MakeStatus(GeometryObjects::VertexOutOfRange, L"refused", index);
            return;
        }
        PolygonGeoObject::SetVertex(status, index, location);
    }
};

TEST(RecordSerializationTest, RefusedVertexAnswersItsIndex) {
    // Sixty-four zero bytes are enough for four vertices, so the failure comes from SetVertex and
    // not from short data. SetVertexCount(4) sizes the polygon because ReadVertices reads as many
    // vertices as it holds.
    ByteSource source(Bytes(64, 0));
    RefusingPolygon polygon;
    ReturnStatusPoolPtr status;
    polygon.SetVertexCount(status, 4);
    RecordReader reader(&source.Stream());
    status = ReadVertices(reader, polygon);
    EXPECT_EQ(Chain(status),
              (Codes{GeometryObjects::VertexSetFailed, GeometryObjects::VertexOutOfRange}));
    // The outer record carries the refused index, 2.
    EXPECT_EQ(status->argument1.value, 2);
}

TEST(RecordSerializationTest, FailedWritesKeepTheirCause) {
    QuorMemory readOnly;
    EXPECT_TRUE(readOnly.SetAccess(0).IsSuccess());
    // Location and vertex writes wrap the stream failure under their own code, but WriteString
    // returns the stream's code unwrapped.
    EXPECT_EQ(Chain(WriteLocation(readOnly, Location(1, 2))), (Codes{11502, 19014, 19005}));
    RecordWriter writer(&readOnly);
    EXPECT_EQ(Chain(WriteVertices(writer, Diamond())),
              (Codes{GeometryObjects::ObjectWriteFailed, 19014, 19005}));
    EXPECT_EQ(Chain(WriteString(readOnly, L"abc", StringEncodingAnsi)), (Codes{19005}));

    // A stream over a fixed buffer that holds only 12 bytes.
    std::uint8_t buffer[12] = {};
    QuorMemory fixed(buffer, sizeof(buffer));
    // The pair needs 16 bytes but the buffer holds 12, so the innermost code differs from the
    // read-only case.
    EXPECT_EQ(Chain(WriteXYPair(fixed, XYPair<double>(1, 2))), (Codes{11502, 19014, 19010}));

    // A character beyond the Unicode range cannot be stored as UTF-16.
    QuorMemory stream;
    // 0x110000 is one past the last Unicode code point. Encoding is checked before the count is
    // written, so the stream stays empty.
    EXPECT_EQ(Chain(WriteString(stream, std::wstring(1, static_cast<wchar_t>(0x110000)),
                                StringEncodingUnicode)),
              (Codes{19005, 19011}));
    EXPECT_TRUE(Contents(stream).empty());
}

TEST(RecordSerializationTest, MessageTable) {
    // Codes 11500 to 11502 have texts, and the codes on either side answer an empty string.
    EXPECT_EQ(GetSerializeMessageText(11500), L"I/O");
    EXPECT_EQ(GetSerializeMessageText(11501), L"Attempt to read the object failed.");
    EXPECT_EQ(GetSerializeMessageText(11502), L"Attempt to write the object failed.");
    EXPECT_EQ(GetSerializeMessageText(11503), L"");
    EXPECT_EQ(GetSerializeMessageText(11499), L"");
}

} // namespace
