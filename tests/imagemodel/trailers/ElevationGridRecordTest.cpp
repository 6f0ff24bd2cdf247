/*
 * Tests the elevation grid record, which is stored as a 32-bit row count, a 32-bit column count
 * and then rows times columns doubles. Record builds those bytes by hand so that written output
 * can be compared with them. Grid fills an ElevationGrid through Set, and ReadRecord reads a
 * record from a stream over the given bytes. Failures carry a record-level code with the
 * underlying status in inner, and the refused reads shown leave the target grid as it was.
 */
#include "imagemodel/trailers/ElevationGridRecord.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using imagefiletest::Bytes;
using QuorvantelInternalUseOnlyTypes::ElevationGrid;

namespace {

// Copies the doubles in host byte order. The values vector may be shorter than rows times columns,
// which lets tests build records that lie about their counts.
Bytes Record(std::uint32_t rows, std::uint32_t columns, const std::vector<double>& values) {
    Bytes bytes(8 + values.size() * 8);
    TrailerQuorvantelInternalOnly::StoreUInt32(bytes.data(), rows);
    TrailerQuorvantelInternalOnly::StoreUInt32(bytes.data() + 4, columns);
    if (!values.empty())
        std::memcpy(bytes.data() + 8, values.data(), values.size() * 8);
    return bytes;
}

ElevationGrid Grid(std::uint32_t rows, std::uint32_t columns, const std::vector<double>& values) {
    ElevationGrid grid;
    EXPECT_TRUE(grid.Set(rows, columns, values.data()).IsSuccess());
    return grid;
}

ReturnStatusPoolPtr ReadRecord(Bytes bytes, ElevationGrid& grid) {
    auto stream = imagefiletest::ReadStreamOver(bytes);
    return QVTTypes::ReadElevationGridRecord(*stream, grid);
}

} // namespace

// 8 bytes of counts plus 2 x 2 x 8 bytes of values gives the 40 bytes of the test name.
TEST(ElevationGridRecordTest, TwoByTwoGridTakesFortyBytesAndReadsBack) {
    QuorIO::QuorMemory stream;
    ASSERT_TRUE(
        QVTTypes::WriteElevationGridRecord(stream, Grid(2, 2, {1.5, 2.5, 3.5, 4.5})).IsSuccess());
    const Bytes bytes = imagefiletest::StreamBytes(stream);
    EXPECT_EQ(bytes, Record(2, 2, {1.5, 2.5, 3.5, 4.5}));
    ElevationGrid read;
    ASSERT_TRUE(ReadRecord(bytes, read).IsSuccess());
    ASSERT_EQ(read.GetRows(), 2u);
    ASSERT_EQ(read.GetCols(), 2u);
    EXPECT_EQ(read.GetData()[3], 4.5);
}

TEST(ElevationGridRecordTest, GridWithOneRealValueIsWrittenInFull) {
    // The -9999.0 cells are written like any other value, so the record is 8 + 6 x 8 = 56 bytes.
    const std::vector<double> values = {-9999.0, -9999.0, -9999.0, 12.0, -9999.0, -9999.0};
    QuorIO::QuorMemory stream;
    ASSERT_TRUE(QVTTypes::WriteElevationGridRecord(stream, Grid(2, 3, values)).IsSuccess());
    EXPECT_EQ(imagefiletest::StreamBytes(stream), Record(2, 3, values));
}

TEST(ElevationGridRecordTest, GridWithoutValuesGives21029AndWritesNothing) {
    QuorIO::QuorMemory stream;
    const ReturnStatusPoolPtr status = QVTTypes::WriteElevationGridRecord(stream, ElevationGrid());
    EXPECT_EQ(status.Code(), 21029);
    // The refusal comes with no inner cause, and the stream stays empty.
    EXPECT_TRUE(status->inner.IsSuccess());
    EXPECT_TRUE(imagefiletest::StreamBytes(stream).empty());
}

// Grids too small to look elevations up in, or holding no data, are still written back.
TEST(ElevationGridRecordTest, EveryGridTheReaderTakesIsWrittenBackByteForByte) {
    const struct {
        const char* name;
        std::uint32_t rows;
        std::uint32_t columns;
        std::vector<double> values;
    } cases[] = {
        {"one row", 1, 3, {10.0, 20.0, 30.0}},
        {"one column", 3, 1, {10.0, -9999.0, 30.0}},
        {"one cell", 1, 1, {5.0}},
        {"no data", 2, 2, {-9999.0, -9999.0, -9999.0, -9999.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes record = Record(c.rows, c.columns, c.values);
        ElevationGrid grid;
        ASSERT_TRUE(ReadRecord(record, grid).IsSuccess());
        QuorIO::QuorMemory stream;
        ASSERT_TRUE(QVTTypes::WriteElevationGridRecord(stream, grid).IsSuccess());
        EXPECT_EQ(imagefiletest::StreamBytes(stream), record);
    }
}

TEST(ElevationGridRecordTest, FailedWritesGiveTheirCodeWithTheCauseInside) {
    struct Case {
        std::size_t room;
        int code;
    };
    // Room 0 fails on the row count, 4 on the column count and 8 on the values. 39 is one byte
    // short of the 40-byte record, so it still fails on the values.
    const Case cases[] = {{0, 21023}, {4, 21024}, {8, 21025}, {39, 21025}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        Bytes room(c.room);
        QuorIO::QuorMemory stream(room.data(), static_cast<std::uint32_t>(room.size()));
        const ReturnStatusPoolPtr status =
            QVTTypes::WriteElevationGridRecord(stream, Grid(2, 2, {1, 2, 3, 4}));
        EXPECT_EQ(status.Code(), c.code);
        EXPECT_FALSE(status->inner.IsSuccess());
    }
}

TEST(ElevationGridRecordTest, TruncatedRecordsGiveTheCodeOfTheirField) {
    const Bytes full = Record(2, 2, {1, 2, 3, 4});
    struct Case {
        std::size_t length;
        int code;
    };
    // The row count occupies bytes 0 to 3, so cuts at 0 and 3 fail there. A cut at 6 leaves the
    // column count short.
    const Case cases[] = {{0, 21015}, {3, 21015}, {6, 21016}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ElevationGrid grid;
        const ReturnStatusPoolPtr status = ReadRecord(
            Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.length)), grid);
        EXPECT_EQ(status.Code(), c.code);
        EXPECT_FALSE(status->inner.IsSuccess());
    }
}

TEST(ElevationGridRecordTest, CountsBeyondTheRecordAreRefusedWith21017BeforeAllocating) {
    struct Case {
        const char* name;
        std::uint32_t rows;
        std::uint32_t columns;
        std::size_t values;
    };
    // In the last case, 0x10000 x 0x2000 = 536,870,912 values, and times 8 that is 4,294,967,296
    // bytes, one past the largest 32-bit value.
    const Case cases[] = {
        {"values cut short", 2, 2, 3},
        {"more values than the record holds", 100000, 100000, 4},
        {"product beyond 32 bits", 0xFFFFFFFF, 0xFFFFFFFF, 4},
        {"byte count beyond 32 bits", 0x10000, 0x2000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a filled grid shows that a refused record leaves it untouched.
        ElevationGrid grid = Grid(2, 2, {1, 2, 3, 4});
        const ReturnStatusPoolPtr status =
            ReadRecord(Record(c.rows, c.columns, std::vector<double>(c.values)), grid);
        ASSERT_EQ(status.Code(), 21017);
        EXPECT_EQ(status->inner.Code(), 21001);
        EXPECT_EQ(grid.GetRows(), 2u); // unchanged
    }
}

TEST(ElevationGridRecordTest, RecordBoundIsHeldEvenWhenTheStreamHasMore) {
    Bytes bytes = Record(2, 2, {1, 2, 3, 4});
    auto stream = imagefiletest::ReadStreamOver(bytes);
    RecordReader reader(stream.get());
    ElevationGrid grid;
    // The bound 39 is one byte less than the 40 the 2 x 2 record needs, so the count check fails
    // although the stream holds all 40.
    EXPECT_EQ(QVTTypes::ReadElevationGridRecord(reader, grid, 39).Code(), 21017);
}

TEST(ElevationGridRecordTest, ZeroCountsGive21022) {
    // A zero in either count gives 21022, separate from the 21017 used for counts that are too
    // large.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0}, {0, 5}, {5, 0}};
    for (const auto& [rows, columns] : cases) {
        ElevationGrid grid;
        const ReturnStatusPoolPtr status = ReadRecord(Record(rows, columns, {}), grid);
        EXPECT_EQ(status.Code(), 21022);
        EXPECT_EQ(status->inner.Code(), 21001);
    }
}
