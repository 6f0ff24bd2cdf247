/*
 * Tests ElevationTrailer, the block with identity 9 that holds an ElevationGrid in the elevation
 * grid record format. ReadBlock sets the block size before Read because Read bounds the record by
 * that size, and TrailerWith stores a grid through SetGrid. Record failures come back wrapped:
 * 20013 around a failed write and 20006 around a failed read. GetGrid answers 20024 for a grid
 * with nothing usable in it. The last test loads blocks through TrailerCollection after
 * registering the trailer type.
 */
#include "imagemodel/trailers/ElevationTrailer.h"
#include "imagemodel/trailers/TrailerCollection.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace TrailerQuorvantelInternalOnly;
using imagefiletest::Bytes;
using QuorvantelInternalUseOnlyTypes::ElevationGrid;

namespace {

ElevationGrid Grid(std::uint32_t rows, std::uint32_t columns, const std::vector<double>& values) {
    ElevationGrid grid;
    EXPECT_TRUE(grid.Set(rows, columns, values.data()).IsSuccess());
    return grid;
}

std::shared_ptr<ElevationTrailer> TrailerWith(const ElevationGrid& grid) {
    auto trailer = std::make_shared<ElevationTrailer>();
    trailer->SetGrid(grid);
    return trailer;
}

ReturnStatusPoolPtr ReadBlock(ElevationTrailer& trailer, Bytes bytes, std::uint32_t size) {
    trailer.SetSize(size);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    return trailer.Read(*stream);
}

} // namespace

TEST(ElevationTrailerTest, NewTrailerHasIdentity9AndAnEmptyGrid) {
    ElevationTrailer trailer;
    EXPECT_EQ(trailer.GetIdentity(), 9u);
    EXPECT_EQ(trailer.Grid().GetRows(), 0u);
    EXPECT_EQ(trailer.Grid().GetCols(), 0u);
    EXPECT_EQ(trailer.Grid().GetData(), nullptr);
}

TEST(ElevationTrailerTest, WrittenGridReadsBack) {
    const Bytes bytes = imagefiletest::TrailerData(*TrailerWith(Grid(2, 3, {1, 2, 3, 4, 5, 6})));
    // This is 8 bytes of counts plus 2 x 3 doubles of 8 bytes each. The size passed to Read adds
    // the block header length on top.
    ASSERT_EQ(bytes.size(), 8u + 48u);
    ElevationTrailer read;
    ASSERT_TRUE(ReadBlock(read, bytes, 56 + TrailerHeaderLength).IsSuccess());
    ElevationGrid grid;
    ASSERT_TRUE(read.GetGrid(grid).IsSuccess());
    ASSERT_EQ(grid.GetRows(), 2u);
    ASSERT_EQ(grid.GetCols(), 3u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(grid.GetData()[i], i + 1.0);
}

TEST(ElevationTrailerTest, GetGridWithoutDataAnswers20024AndLeavesTheTargetAlone) {
    ElevationTrailer empty;
    // A grid of only -9999.0 cells is answered like an empty trailer.
    auto noData = TrailerWith(Grid(2, 2, {-9999.0, -9999.0, -9999.0, -9999.0}));
    for (const ElevationTrailer* trailer : {&empty, noData.get()}) {
        ElevationGrid target = Grid(2, 2, {7, 8, 9, 10});
        const ReturnStatusPoolPtr status = trailer->GetGrid(target);
        EXPECT_EQ(status.Code(), 20024);
        EXPECT_TRUE(status->inner.IsSuccess());
        ASSERT_NE(target.GetData(), nullptr);
        EXPECT_EQ(target.GetData()[0], 7.0);
    }
}

TEST(ElevationTrailerTest, SetGridKeepsACopy) {
    ElevationGrid source = Grid(2, 2, {1, 2, 3, 4});
    auto trailer = TrailerWith(source);
    // Set with no values replaces the source's data, so the trailer's value surviving shows that
    // it holds its own copy.
    ASSERT_TRUE(source.Set(2, 2).IsSuccess());
    EXPECT_EQ(trailer->Grid().GetData()[0], 1.0);
}

TEST(ElevationTrailerTest, GridWithoutValuesCannotBeWritten) {
    ElevationTrailer trailer;
    QuorIO::QuorMemory stream;
    const ReturnStatusPoolPtr status = trailer.Write(stream);
    ASSERT_EQ(status.Code(), 20013);
    EXPECT_EQ(status->inner.Code(), 21029);
}

TEST(ElevationTrailerTest, FailedWriteGives20013AroundTheRecordFailure) {
    Bytes room(20);
    // 20 bytes fit the 8 bytes of counts but not the 32 bytes of values, so the record fails with
    // 21025.
    QuorIO::QuorMemory stream(room.data(), static_cast<std::uint32_t>(room.size()));
    const ReturnStatusPoolPtr status = TrailerWith(Grid(2, 2, {1, 2, 3, 4}))->Write(stream);
    ASSERT_EQ(status.Code(), 20013);
    EXPECT_EQ(status->inner.Code(), 21025);
}

TEST(ElevationTrailerTest, RecordCutInsideItsValuesGives21017Inside20006) {
    const Bytes full = imagefiletest::TrailerData(*TrailerWith(Grid(2, 2, {1, 2, 3, 4})));
    Bytes cut(full.begin(), full.begin() + 30);
    ElevationTrailer trailer;
    // With size 0, only the 30 bytes bound the record. They hold the counts and only 22 of the 32
    // value bytes.
    const ReturnStatusPoolPtr status = ReadBlock(trailer, cut, 0);
    ASSERT_EQ(status.Code(), 20006);
    EXPECT_EQ(status->inner.Code(), 21017);
}

TEST(ElevationTrailerTest, CountsBeyondTheBlockAreRefusedEvenWhenTheStreamHoldsMore) {
    // A 2 x 2 record whose block size claims only 3 values: the bytes after it belong to other
    // blocks.
    const Bytes bytes = imagefiletest::TrailerData(*TrailerWith(Grid(2, 2, {1, 2, 3, 4})));
    ElevationTrailer trailer;
    // Block data of 8 + 24 bytes leaves room for three values, one short of the four the counts
    // need.
    const ReturnStatusPoolPtr status = ReadBlock(trailer, bytes, 8 + 24 + TrailerHeaderLength);
    ASSERT_EQ(status.Code(), 20006);
    EXPECT_EQ(status->inner.Code(), 21017);
    EXPECT_EQ(status->inner->inner.Code(), 21001);
    EXPECT_EQ(trailer.Grid().GetData(), nullptr);
}

TEST(ElevationTrailerTest, ChainLoadReadsBlock9AndDropsALyingOne) {
    RegisterElevationTrailer();
    Bytes good = imagefiletest::ImageFileBuilder()
                     .Add(*TrailerWith(Grid(2, 2, {1, 2, 3, 4})))
                     .ShortCap(0, 191, 100)
                     .Build();
    auto stream = imagefiletest::ReadStreamOver(good);
    TrailerCollection trailers;
    ASSERT_TRUE(trailers.LoadAll(*stream).IsSuccess());
    auto trailer =
        trailers.FindFirstOf<ElevationTrailer>(QVTTrailer::Types::ElevationTrailerIdentity);
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ(trailer->Grid().GetData()[3], 4.0);

    // 50000 x 50000 claims 2.5 billion values in a block holding only these 8 bytes. LoadAll still
    // succeeds but leaves the block out.
    Bytes lying(8, 0);
    StoreUInt32(lying.data(), 50000);
    StoreUInt32(lying.data() + 4, 50000);
    Bytes bad = imagefiletest::ImageFileBuilder().RawBlock(9, lying).ShortCap(0, 191, 100).Build();
    auto badStream = imagefiletest::ReadStreamOver(bad);
    TrailerCollection badTrailers;
    ASSERT_TRUE(badTrailers.LoadAll(*badStream).IsSuccess());
    EXPECT_EQ(badTrailers.FindFirst(QVTTrailer::Types::ElevationTrailerIdentity), nullptr);
}
