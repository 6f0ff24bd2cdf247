/*
 * Tests GroundPlaneTrailer, the block with identity 8. Its data is a 16-byte head of 32-bit row
 * and column counts and a double ratio, followed by the depths row by row. Read checks the counts
 * against the block size, or against what is left of the stream when the size is 0, before
 * allocating, and it refuses what fails with 20026. Write refuses the same shapes.
 * SetFromGroundPlane and ApplyToGroundPlane copy depths cell by cell between the trailer and a
 * GroundPlane, and RefusingGroundPlane makes one chosen cell fail in both directions.
 */
#include "imagemodel/trailers/GroundPlaneTrailer.h"
#include "foundation/io/QuorMemory.h"
#include "imagemodel/trailers/TrailerCollection.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace TrailerQuorvantelInternalOnly;
using imagefiletest::Bytes;
using QuorvantelInternalUseOnlyTypes::GroundPlane;

namespace {

// Block data as stored: u32 rows, u32 columns, f64 ratio, then the depths.
Bytes BlockData(std::uint32_t rows, std::uint32_t columns, double ratio,
                const std::vector<double>& depths) {
    // 16 bytes of head plus 8 per depth. The depths may be fewer than rows times columns, so tests
    // can build blocks whose counts lie.
    Bytes bytes(16 + depths.size() * 8);
    StoreUInt32(bytes.data(), rows);
    StoreUInt32(bytes.data() + 4, columns);
    std::memcpy(bytes.data() + 8, &ratio, 8);
    if (!depths.empty())
        std::memcpy(bytes.data() + 16, depths.data(), depths.size() * 8);
    return bytes;
}

std::shared_ptr<GroundPlaneTrailer> TwoByThree() {
    auto trailer = std::make_shared<GroundPlaneTrailer>();
    trailer->numberOfRows = 2;
    trailer->numberOfColumns = 3;
    trailer->imageToGroundRatio = 0.8;
    trailer->groundPlaneData.reset(new double[6]{10, 11, 12, 20, 21, 22});
    return trailer;
}

ReturnStatusPoolPtr ReadBlock(GroundPlaneTrailer& trailer, Bytes bytes) {
    // The size is the data plus the block header, so the bound that Read checks equals exactly the
    // bytes supplied.
    trailer.SetSize(static_cast<std::uint32_t>(bytes.size() + TrailerHeaderLength));
    auto stream = imagefiletest::ReadStreamOver(bytes);
    return trailer.Read(*stream);
}

// Returns the text of the first status argument, or an empty string when none was set, so failures
// can be compared by field name.
std::wstring FirstArgumentText(const ReturnStatusPoolPtr& status) {
    const wchar_t* text = status->argument1.text;
    return text != nullptr ? text : L"";
}

// A ground plane that refuses one cell, in both directions.
class RefusingGroundPlane : public GroundPlane {
public:
    RefusingGroundPlane(std::uint32_t row, std::uint32_t col)
        : GroundPlane(GeoCoordSys(1)), refusedRow(row), refusedCol(col) {}
    // Refusals use 21001 so tests can find that code as the inner cause of the trailer's status.
    ReturnStatusPoolPtr SetHeight(std::uint32_t row, std::uint32_t col, double z) override {
        if (row == refusedRow && col == refusedCol)
            return MakeStatus(21001, L"refused");
        return GroundPlane::SetHeight(row, col, z);
    }
    ReturnStatusPoolPtr GetHeight(std::uint32_t row, std::uint32_t col, double& z) const override {
        if (row == refusedRow && col == refusedCol)
            return MakeStatus(21001, L"refused");
        return GroundPlane::GetHeight(row, col, z);
    }

private:
    std::uint32_t refusedRow;
    std::uint32_t refusedCol;
};

} // namespace

TEST(GroundPlaneTrailerTest, NewTrailerHasIdentity8AndNoGrid) {
    GroundPlaneTrailer trailer;
    EXPECT_EQ(trailer.GetIdentity(), 8u);
    EXPECT_EQ(trailer.numberOfRows, 0);
    EXPECT_EQ(trailer.numberOfColumns, 0);
    EXPECT_EQ(trailer.imageToGroundRatio, 0.0);
    EXPECT_EQ(trailer.groundPlaneData, nullptr);
}

TEST(GroundPlaneTrailerTest, TwoByThreeGridIsStoredRowByRowAfterSixteenBytes) {
    const Bytes bytes = imagefiletest::TrailerData(*TwoByThree());
    ASSERT_EQ(bytes.size(), 16u + 48u);
    EXPECT_EQ(LoadUInt32(bytes.data()), 2u);
    EXPECT_EQ(LoadUInt32(bytes.data() + 4), 3u);
    double sixth = 0.0;
    // The row-major index of row 1, column 2 is 1 x 3 + 2 = 5, which sits at byte 16 + 5 x 8 = 56.
    std::memcpy(&sixth, bytes.data() + 16 + 5 * 8, 8);
    EXPECT_EQ(sixth, 22.0); // row 1, column 2
    EXPECT_EQ(bytes, BlockData(2, 3, 0.8, {10, 11, 12, 20, 21, 22}));
}

TEST(GroundPlaneTrailerTest, WrittenBlockReadsBack) {
    GroundPlaneTrailer read;
    ASSERT_TRUE(ReadBlock(read, imagefiletest::TrailerData(*TwoByThree())).IsSuccess());
    EXPECT_EQ(read.numberOfRows, 2);
    EXPECT_EQ(read.numberOfColumns, 3);
    EXPECT_EQ(read.imageToGroundRatio, 0.8);
    ASSERT_NE(read.groundPlaneData, nullptr);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(read.groundPlaneData[i], TwoByThree()->groundPlaneData[i]);
}

TEST(GroundPlaneTrailerTest, UnusableCountsFailWith20026BeforeAllocating) {
    struct Case {
        const char* name;
        std::uint32_t rows;
        std::uint32_t columns;
        std::size_t depths;
    };
    // 0xFFFFFFFF rows is -1 in the trailer's signed count. 1000 x 1000 needs 8,000,000 bytes where
    // 32 exist. 0x7FFFFFFF squared needs more than 32 bits. 0x10000 x 0x2000 x 8 = 4,294,967,296
    // bytes, one past the 32-bit maximum.
    const Case cases[] = {
        {"zero rows", 0, 3, 0},
        {"zero columns", 3, 0, 0},
        {"negative rows", 0xFFFFFFFFu, 2, 2},
        {"more depths than the block holds", 1000, 1000, 4},
        {"product beyond 32 bits", 0x7FFFFFFF, 0x7FFFFFFF, 4},
        {"byte count beyond 32 bits", 0x10000, 0x2000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroundPlaneTrailer trailer;
        const ReturnStatusPoolPtr status =
            ReadBlock(trailer, BlockData(c.rows, c.columns, 1.0, std::vector<double>(c.depths)));
        EXPECT_EQ(status.Code(), 20026);
        // Null data shows each refusal came before any allocation.
        EXPECT_EQ(trailer.groundPlaneData, nullptr);
    }
}

TEST(GroundPlaneTrailerTest, WhatReadWouldRefuseIsNotWrittenAndFailsWith20026) {
    struct Case {
        const char* name;
        std::int32_t rows;
        std::int32_t columns;
        bool depths;
    };
    const Case cases[] = {
        {"new trailer", 0, 0, false},
        {"counts without depths", 2, 3, false},
        {"zero rows", 0, 3, true},
        {"negative columns", 2, -3, true},
        {"byte count beyond 32 bits", 0x10000, 0x2000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroundPlaneTrailer trailer;
        trailer.numberOfRows = c.rows;
        trailer.numberOfColumns = c.columns;
        if (c.depths)
            trailer.groundPlaneData.reset(new double[6]{});
        QuorIO::QuorMemory stream;
        EXPECT_EQ(trailer.Write(stream).Code(), 20026);
        // Starting at 1 makes sure the 0 read back comes from GetSize.
        std::uint32_t size = 1;
        ASSERT_TRUE(stream.GetSize(size).IsSuccess());
        EXPECT_EQ(size, 0u);
    }
}

TEST(GroundPlaneTrailerTest, DepthsBeyondWhatIsLeftOfTheStreamFailWith20026WhenTheSizeIsUnknown) {
    // Three depths give 24 bytes where 2 x 2 needs 32, so the stream bound refuses them.
    Bytes bytes = BlockData(2, 2, 1.0, {1, 2, 3});
    auto stream = imagefiletest::ReadStreamOver(bytes);
    GroundPlaneTrailer trailer; // size 0: not made from a header
    EXPECT_EQ(trailer.Read(*stream).Code(), 20026);
}

TEST(GroundPlaneTrailerTest, BlockTooSmallForItsHeadHoldsNoDepths) {
    Bytes bytes = BlockData(1, 2, 1.0, {5, 6});
    auto stream = imagefiletest::ReadStreamOver(bytes);
    GroundPlaneTrailer trailer;
    // 12 bytes of data cannot hold the 16-byte head, leaving no room for the two depths.
    trailer.SetSize(TrailerHeaderLength + 12);
    EXPECT_EQ(trailer.Read(*stream).Code(), 20026);
}

TEST(GroundPlaneTrailerTest, ShortReadsNameTheirField) {
    struct Case {
        std::size_t length;
        const wchar_t* field;
    };
    const Bytes full = BlockData(2, 2, 1.0, {1, 2, 3, 4});
    // Each cut lands inside one field: rows need bytes 0-3, columns 4-7, the ratio 8-15 and the
    // four depths 16-47, so a cut at 40 stops in the depths.
    const Case cases[] = {
        {2, L"Number of Rows"},
        {6, L"Number of Columns"},
        {12, L"Image to Ground Ratio"},
        {40, L"Ground Plane Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Bytes bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.length));
        auto stream = imagefiletest::ReadStreamOver(bytes);
        GroundPlaneTrailer trailer;
        // The size claims the full block, so the bound check passes and the failure comes from the
        // short stream.
        trailer.SetSize(static_cast<std::uint32_t>(full.size() + TrailerHeaderLength));
        const ReturnStatusPoolPtr status = trailer.Read(*stream);
        ASSERT_EQ(status.Code(), 20002);
        EXPECT_EQ(FirstArgumentText(status), c.field);
        EXPECT_FALSE(status->inner.IsSuccess());
    }
}

TEST(GroundPlaneTrailerTest, FailedWriteNamesTheRowsField) {
    // The stream is read-only, so the first field written, the row count, is the one that fails.
    Bytes bytes(4);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    const ReturnStatusPoolPtr status = TwoByThree()->Write(*stream);
    ASSERT_EQ(status.Code(), 20009);
    EXPECT_EQ(FirstArgumentText(status), L"Number of Rows");
}

TEST(GroundPlaneTrailerTest, SetFromThenApplyToReproducesEveryDepthAndTheRatio) {
    GroundPlane source{GeoCoordSys(1)};
    ASSERT_TRUE(source.Initialize(3, 4, 0.75).IsSuccess());
    for (std::uint32_t r = 0; r < 3; ++r)
        for (std::uint32_t c = 0; c < 4; ++c)
            ASSERT_TRUE(source.SetHeight(r, c, 100.0 + r * 10 + c).IsSuccess());
    GroundPlaneTrailer trailer;
    ASSERT_TRUE(trailer.SetFromGroundPlane(source).IsSuccess());
    GroundPlane target{GeoCoordSys(1)};
    ASSERT_TRUE(trailer.ApplyToGroundPlane(target).IsSuccess());
    EXPECT_EQ(target.GetRows(), 3u);
    EXPECT_EQ(target.GetCols(), 4u);
    EXPECT_EQ(target.GetRatio(), 0.75);
    EXPECT_EQ(target.GetFlags() & GroundPlane::DepthsLoadedFlag, GroundPlane::DepthsLoadedFlag);
    for (std::uint32_t r = 0; r < 3; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c) {
            double z = 0.0;
            ASSERT_TRUE(target.GetHeight(r, c, z).IsSuccess());
            EXPECT_EQ(z, 100.0 + r * 10 + c);
        }
    }
}

TEST(GroundPlaneTrailerTest, RefusedDepthOnApplyGives20027WithItsRowAndColumn) {
    GroundPlaneTrailer trailer;
    trailer.numberOfRows = 6;
    trailer.numberOfColumns = 9;
    trailer.imageToGroundRatio = 1.0;
    // Zero-filled depths for 6 x 9 cells. The plane refuses the cell at row 4, column 7.
    trailer.groundPlaneData.reset(new double[54]());
    RefusingGroundPlane plane(4, 7);
    const ReturnStatusPoolPtr status = trailer.ApplyToGroundPlane(plane);
    ASSERT_EQ(status.Code(), 20027);
    EXPECT_EQ(status->argument1.value, 4);
    EXPECT_EQ(status->argument2.value, 7);
    EXPECT_EQ(status->inner.Code(), 21001);
    // The loaded flag stays clear when a depth fails to apply.
    EXPECT_EQ(plane.GetFlags() & GroundPlane::DepthsLoadedFlag, 0u);
}

TEST(GroundPlaneTrailerTest, RefusedDepthOnSetFromGives20027AndKeepsTheNewSize) {
    RefusingGroundPlane plane(1, 2);
    ASSERT_TRUE(plane.Initialize(3, 3, 1.0).IsSuccess());
    GroundPlaneTrailer trailer;
    const ReturnStatusPoolPtr status = trailer.SetFromGroundPlane(plane);
    ASSERT_EQ(status.Code(), 20027);
    EXPECT_EQ(status->argument1.value, 1);
    EXPECT_EQ(status->argument2.value, 2);
    // The counts are taken from the plane before the copy fails, so they stay at 3 x 3 after the
    // refusal.
    EXPECT_EQ(trailer.numberOfRows, 3);
    EXPECT_EQ(trailer.numberOfColumns, 3);
}

TEST(GroundPlaneTrailerTest, ApplyingAnEmptyTrailerFailsWith20028) {
    GroundPlaneTrailer trailer;
    GroundPlane plane{GeoCoordSys(1)};
    const ReturnStatusPoolPtr status = trailer.ApplyToGroundPlane(plane);
    ASSERT_EQ(status.Code(), 20028);
    EXPECT_EQ(status->inner.Code(), 21001);
}

TEST(GroundPlaneTrailerTest, ChainLoadMakesAGroundPlaneTrailerFromBlock8) {
    // Registration lets LoadAll turn block 8 into a GroundPlaneTrailer that FindFirstOf can
    // return.
    RegisterGroundPlaneTrailer();
    Bytes file = imagefiletest::ImageFileBuilder().Add(*TwoByThree()).Build();
    auto stream = imagefiletest::ReadStreamOver(file);
    TrailerCollection trailers;
    ASSERT_TRUE(trailers.LoadAll(*stream).IsSuccess());
    auto trailer =
        trailers.FindFirstOf<GroundPlaneTrailer>(QVTTrailer::Types::GroundPlaneTrailerIdentity);
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ(trailer->numberOfColumns, 3);
    ASSERT_NE(trailer->groundPlaneData, nullptr);
    EXPECT_EQ(trailer->groundPlaneData[5], 22.0);
}

TEST(GroundPlaneTrailerTest, ChainLoadDropsABlockWhoseCountsExceedIt) {
    RegisterGroundPlaneTrailer();
    // 4000 x 4000 depths need 128,000,000 bytes, but the block holds 16 + 16, so LoadAll drops it
    // and still succeeds.
    Bytes file =
        imagefiletest::ImageFileBuilder().RawBlock(8, BlockData(4000, 4000, 1.0, {1, 2})).Build();
    auto stream = imagefiletest::ReadStreamOver(file);
    TrailerCollection trailers;
    ASSERT_TRUE(trailers.LoadAll(*stream).IsSuccess());
    EXPECT_EQ(trailers.FindFirst(QVTTrailer::Types::GroundPlaneTrailerIdentity), nullptr);
}
