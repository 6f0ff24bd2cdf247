/*
 * Tests TrailerCollection against files that ImageFileBuilder lays out as pixel bytes, a chain of
 * trailer blocks and a cap. LoadAll walks the chain from the cap back toward the pixels and keeps
 * unknown identities as DummyTrailer. WriteAll reproduces those bytes. Forged sizes, a missing cap
 * and a missing terminator end the walk with 22014 and an inner cause, and blocks already read are
 * kept. Other tests cover list editing (Add, Remove, FindFirst, FindNext), the image type held in
 * the image trailer, and the cap's flags and defaults.
 */
#include "imagemodel/trailers/TrailerCollection.h"
#include "imagemodel/trailers/DummyTrailer.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace TrailerQuorvantelInternalOnly;
using imagefiletest::Bytes;
using imagefiletest::ImageFileBuilder;

namespace {

const Bytes kPixels(100, 0x5A);

// Keeps the built bytes, the stream over them, the loaded collection and LoadAll's status
// together, so a test can compare written output with the original bytes.
struct Loaded {
    Bytes bytes;
    std::unique_ptr<QuorIO::QuorMemory> stream;
    TrailerCollection trailers;
    ReturnStatusPoolPtr status;
};

std::unique_ptr<Loaded> Load(const ImageFileBuilder& builder) {
    auto loaded = std::make_unique<Loaded>();
    loaded->bytes = builder.Build();
    loaded->stream = imagefiletest::ReadStreamOver(loaded->bytes);
    loaded->status = loaded->trailers.LoadAll(*loaded->stream);
    return loaded;
}

// The inner code of a result's first cause.
std::int32_t InnerCode(const ReturnStatusPoolPtr& status) {
    return status.IsSuccess() || status->inner.get() == nullptr ? 0 : status->inner.Code();
}

ImageFileBuilder ChainWithUnknownKinds() {
    ImageFileBuilder builder;
    // Gives five blocks in file order: facts with format 3 and size 640 by 480, three raw blocks
    // whose identities 7, 12 and 0 have no creator, then a thumbnail.
    builder.PixelBytes(kPixels)
        .Add(*imagefiletest::MakeFacts(3, 640, 480))
        .RawBlock(7, 33, 1)
        .RawBlock(12, 5, 9)
        .RawBlock(0, 16, 4)
        .Add(*imagefiletest::MakeThumbnailTrailer(16, 12))
        .ShortCap(0, 191, 101);
    return builder;
}

} // namespace

TEST(TrailerCollectionTest, CapDirectlyAfterTheTerminatorLoadsAnEmptyList) {
    auto loaded = Load(ImageFileBuilder().PixelBytes(kPixels).ShortCap());
    ASSERT_TRUE(loaded->status.IsSuccess());
    EXPECT_EQ(loaded->trailers.Count(), 0u);
    // chainStart is 100, the number of pixel bytes, so the chain begins right after them even when
    // it holds no blocks.
    EXPECT_EQ(loaded->trailers.GetFileCap().chainStart, 100u);
}

TEST(TrailerCollectionTest, ChainReadsInFileOrderWithUnknownKindsCarried) {
    auto loaded = Load(ChainWithUnknownKinds());
    ASSERT_TRUE(loaded->status.IsSuccess());
    const TrailerList& list = loaded->trailers.GetTrailers();
    ASSERT_EQ(list.size(), 5u);
    auto it = list.begin();
    EXPECT_NE(std::dynamic_pointer_cast<ImageTrailer>(*it++), nullptr);
    for (std::uint32_t identity : {7u, 12u, 0u}) {
        auto dummy = std::dynamic_pointer_cast<DummyTrailer>(*it++);
        ASSERT_NE(dummy, nullptr) << identity;
        EXPECT_EQ(dummy->GetIdentity(), identity);
        // A dummy's size counts its data plus the 8-byte block header.
        EXPECT_EQ(dummy->GetSize(), dummy->GetDataLength() + 8);
    }
    EXPECT_NE(std::dynamic_pointer_cast<ThumbnailTrailer>(*it), nullptr);
    EXPECT_EQ(loaded->trailers.GetFileCap().chainStart, 100u);
    EXPECT_EQ(loaded->trailers.GetFileCap().version, 191u);
}

TEST(TrailerCollectionTest, WriteAllReproducesTheChainByteForByte) {
    auto loaded = Load(ChainWithUnknownKinds());
    ASSERT_TRUE(loaded->status.IsSuccess());
    QuorIO::QuorMemory out;
    std::uint32_t count = static_cast<std::uint32_t>(kPixels.size());
    // The pixel bytes go out first, so the collection's output lands after them just as in the
    // loaded file.
    ASSERT_TRUE(out.WriteValue(kPixels.data(), count).IsSuccess());
    ASSERT_TRUE(loaded->trailers.WriteAll(out).IsSuccess());
    EXPECT_EQ(imagefiletest::StreamBytes(out), loaded->bytes);
}

TEST(TrailerCollectionTest, WrittenChainLoadsBackWithVersion191AndItsFlags) {
    TrailerCollection trailers;
    trailers.Add(imagefiletest::MakeThumbnailTrailer(16, 12));
    trailers.Add(imagefiletest::MakeFacts(1, 10, 20));
    // 0x0D is written but 0x09 is read back. Bit 0x04 does not survive, while the indirect bit and
    // the bit IsTiled checks do.
    trailers.GetFileCap().flags = 0x0D;
    QuorIO::QuorMemory out;
    ASSERT_TRUE(trailers.WriteAll(out).IsSuccess());
    Bytes bytes = imagefiletest::StreamBytes(out);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    TrailerCollection read;
    ASSERT_TRUE(read.LoadAll(*stream).IsSuccess());
    ASSERT_EQ(read.Count(), 2u);
    EXPECT_EQ(read.GetTrailers().front()->GetIdentity(), 1u);
    EXPECT_EQ(read.GetTrailers().back()->GetIdentity(), 2u);
    // The new collection's cap version was 0, so WriteAll itself stamps 191 on the cap.
    EXPECT_EQ(read.GetFileCap().version, 191u);
    EXPECT_EQ(read.GetFileCap().flags, 0x09u);
    EXPECT_TRUE(read.IsIndirect());
    EXPECT_TRUE(read.IsTiled());
}

TEST(TrailerCollectionTest, LongCapIsSteppedOverWhole) {
    FileCap cap;
    cap.tileLevel = 4;
    cap.version = 191;
    cap.flags = FileCapTiled;
    // A long cap is 48 bytes. The walk must skip it whole to reach the single 7 block, and
    // tileLevel and extensionLength come from its fields.
    auto loaded = Load(ImageFileBuilder().PixelBytes(kPixels).RawBlock(7, 3).LongCap(cap));
    ASSERT_TRUE(loaded->status.IsSuccess());
    EXPECT_EQ(loaded->trailers.Count(), 1u);
    EXPECT_EQ(loaded->trailers.GetFileCap().tileLevel, 4);
    EXPECT_EQ(loaded->trailers.GetFileCap().extensionLength, 48u);
    EXPECT_EQ(loaded->trailers.GetFileCap().chainStart, 100u);
}

TEST(TrailerCollectionTest, BlockThatFailsToReadEndsTheLoadKeepingTheBlocksBehindIt) {
    Bytes liar(12, 0);
    StoreUInt32(liar.data(), 40000); // thumbnail byte count above the limit
    // The walk meets the 7 block before the lying thumbnail block. When that block fails, only the
    // 7 block remains; the facts block before it is never reached, yet LoadAll still succeeds.
    auto loaded = Load(ImageFileBuilder()
                           .PixelBytes(kPixels)
                           .Add(*imagefiletest::MakeFacts(3, 1, 1))
                           .RawBlock(2, liar)
                           .RawBlock(7, 4)
                           .ShortCap());
    ASSERT_TRUE(loaded->status.IsSuccess());
    ASSERT_EQ(loaded->trailers.Count(), 1u);
    EXPECT_EQ(loaded->trailers.GetTrailers().front()->GetIdentity(), 7u);
}

TEST(TrailerCollectionTest, MissingCapFailsWith22014) {
    // With no cap at the end, the last bytes are not taken as a cap, and 22014 wraps 20021.
    auto loaded = Load(ImageFileBuilder().PixelBytes(kPixels).RawBlock(7, 4).NoCap());
    EXPECT_EQ(loaded->status.Code(), 22014);
    EXPECT_EQ(InnerCode(loaded->status), 20021);
}

// Headers that lie about their size end the walk with 22014 before any seek or allocation;
// the blocks read before stay.
TEST(TrailerCollectionTest, ForgedSizesFailWith22014) {
    struct Case {
        const char* name;
        std::uint32_t size;
        std::int32_t inner;
    };
    // Sizes 0 and 7 are below the eight-byte header and give 20020. 100000 and the largest value
    // point before the stream's start, so the seek fails with 20016. Only the 7 block, read first
    // from the cap end, stays.
    const Case cases[] = {
        {"zero size would meet the same header again", 0, 20020},
        {"size below the header length", 7, 20020},
        {"size reaching before the start", 100000, 20016},
        {"largest size", 0xFFFFFFFFu, 20016},
    };
    for (const Case& c : cases) {
        auto loaded = Load(ImageFileBuilder()
                               .PixelBytes(kPixels)
                               .ForgedBlock(9, Bytes(16, 1), c.size)
                               .RawBlock(7, 4)
                               .ShortCap());
        EXPECT_EQ(loaded->status.Code(), 22014) << c.name;
        EXPECT_EQ(InnerCode(loaded->status), c.inner) << c.name;
        EXPECT_EQ(loaded->trailers.Count(), 1u) << c.name;
    }
}

TEST(TrailerCollectionTest, ChainWithoutTerminatorFailsAtTheStartOfTheStream) {
    // Without a terminator, the walk reads the 12 and 7 blocks and then tries to move before byte
    // 0, which gives the seek failure 20016.
    auto loaded =
        Load(ImageFileBuilder().WithoutTerminator().RawBlock(7, 10).RawBlock(12, 2).ShortCap());
    EXPECT_EQ(loaded->status.Code(), 22014);
    EXPECT_EQ(InnerCode(loaded->status), 20016);
    EXPECT_EQ(loaded->trailers.Count(), 2u);
}

TEST(TrailerCollectionTest, StreamShorterThanItsCapAndHeaderFails) {
    FileCap cap;
    cap.version = 191;
    // The 48 bytes are the long cap alone. There is no room for a block header in front of it, so
    // the load fails with a seek error.
    Bytes capOnly = ImageFileBuilder().WithoutTerminator().LongCap(cap).Build();
    ASSERT_EQ(capOnly.size(), 48u);
    auto stream = imagefiletest::ReadStreamOver(capOnly);
    TrailerCollection trailers;
    const ReturnStatusPoolPtr status = trailers.LoadAll(*stream);
    EXPECT_EQ(status.Code(), 22014);
    EXPECT_EQ(InnerCode(status), 20016);
}

TEST(TrailerCollectionTest, AddPutsTrailersInFrontAndIgnoresNull) {
    TrailerCollection trailers;
    auto first = std::make_shared<DummyTrailer>(static_cast<FileIdentity>(7), 8);
    auto second = std::make_shared<DummyTrailer>(static_cast<FileIdentity>(7), 8);
    trailers.Add(first);
    trailers.Add(nullptr);
    // Adding null is ignored, and each Add goes to the front, so second ends up ahead of first.
    trailers.Add(second);
    ASSERT_EQ(trailers.Count(), 2u);
    EXPECT_EQ(trailers.GetTrailers().front(), second);
}

TEST(TrailerCollectionTest, RemoveTakesOutTheSameObjectOnly) {
    TrailerCollection trailers;
    auto held = std::make_shared<DummyTrailer>(static_cast<FileIdentity>(7), 8);
    auto other = std::make_shared<DummyTrailer>(static_cast<FileIdentity>(7), 8);
    trailers.Add(held);
    // Remove matches the object itself. other has the same identity and size as held but is a
    // separate object, so it is not found, and neither is null; both give 22003.
    EXPECT_EQ(trailers.Remove(other).Code(), 22003);
    EXPECT_EQ(trailers.Remove(nullptr).Code(), 22003);
    EXPECT_TRUE(trailers.Remove(held).IsSuccess());
    EXPECT_EQ(trailers.Count(), 0u);
}

TEST(TrailerCollectionTest, FindNextWalksTrailersOfOneIdentity) {
    TrailerCollection trailers;
    auto a = std::make_shared<DummyTrailer>(static_cast<FileIdentity>(5), 8);
    auto b = std::make_shared<DummyTrailer>(static_cast<FileIdentity>(6), 8);
    auto c = std::make_shared<DummyTrailer>(static_cast<FileIdentity>(5), 8);
    trailers.Add(c);
    trailers.Add(b);
    // After these three Adds the order is a, b, c, because each Add puts its trailer at the front.
    trailers.Add(a);
    auto stranger = std::make_shared<DummyTrailer>(static_cast<FileIdentity>(5), 8);
    EXPECT_EQ(trailers.FindFirst(static_cast<FileIdentity>(5)), a);
    // With one argument, FindNext searches for the given trailer's identity, so from a it skips b
    // (identity 6) and returns c.
    EXPECT_EQ(trailers.FindNext(a), c);
    EXPECT_EQ(trailers.FindNext(c), nullptr);
    EXPECT_EQ(trailers.FindNext(nullptr), nullptr);
    EXPECT_EQ(trailers.FindNext(a, static_cast<FileIdentity>(6)), b);
    // A trailer that is not in the list, or null, makes the two-argument FindNext start at the
    // front. That is why stranger leads to a and null leads to b.
    EXPECT_EQ(trailers.FindNext(stranger, static_cast<FileIdentity>(5)), a);
    EXPECT_EQ(trailers.FindNext(nullptr, static_cast<FileIdentity>(6)), b);
}

TEST(TrailerCollectionTest, ImageTypeOfFormat0IsJpegAndStaysInTheTrailer) {
    TrailerCollection trailers;
    auto facts = imagefiletest::MakeFacts(0, 1, 1);
    trailers.Add(facts);
    EXPECT_EQ(trailers.GetImageType(), 3u);
    // GetImageType maps format 0 to 3 and writes 3 back into the trailer's format field.
    EXPECT_EQ(facts->format, 3u);
    // An empty collection has no image trailer, so its image type is 0.
    EXPECT_EQ(TrailerCollection().GetImageType(), 0u);
}

TEST(TrailerCollectionTest, SetImageTypeLeavesPassedOverTrailersAlone) {
    TrailerCollection trailers;
    auto used = imagefiletest::MakeFacts(3, 1, 1);
    auto passedOver = imagefiletest::MakeFacts(6, 1, 1);
    passedOver->flags = ImageTrailerPassedOver;
    trailers.Add(passedOver);
    trailers.Add(used);
    // The passed-over trailer keeps format 6. Only the trailer in use gets the new type, and
    // GetImageType reads from that same trailer.
    trailers.SetImageType(1);
    EXPECT_EQ(used->format, 1u);
    EXPECT_EQ(passedOver->format, 6u);
    EXPECT_EQ(trailers.GetImageType(), 1u);
}

TEST(TrailerCollectionTest, IndirectFlagSetsAndClearsBit0) {
    TrailerCollection trailers;
    trailers.GetFileCap().flags = FileCapTiled;
    trailers.SetIndirect(true);
    EXPECT_EQ(trailers.GetFileCap().flags, FileCapTiled | FileCapIndirect);
    trailers.SetIndirect(false);
    EXPECT_EQ(trailers.GetFileCap().flags, FileCapTiled);
}

TEST(TrailerCollectionTest, NewCollectionHasCapLength48AndNoFormat) {
    TrailerCollection trailers;
    EXPECT_EQ(trailers.GetFileCap().extensionLength, 48u);
    EXPECT_EQ(trailers.GetFileCap().imageFormat, 0u);
    EXPECT_EQ(trailers.GetFileCap().tileLevel, -1);
    EXPECT_EQ(trailers.GetFileCap().version, 0u);
}

namespace {

// A memory stream that remembers the lowest position any read started from.
class WatchedMemory : public QuorIO::QuorMemory {
public:
    WatchedMemory(Bytes& bytes)
        : QuorMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size())) {}
    ReturnStatusPoolPtr Read(void* buffer, std::uint32_t count, std::uint32_t& got) override {
        Watch();
        return QuorMemory::Read(buffer, count, got);
    }
    ReturnStatusPoolPtr ReadValue(void* buffer, std::uint32_t& count) override {
        Watch();
        return QuorMemory::ReadValue(buffer, count);
    }
    std::uint32_t lowestRead = UINT32_MAX;

private:
    // Records the position before each read. If GetPosition fails, position stays 0, so lowestRead
    // becomes 0 and the test fails.
    void Watch() {
        std::uint32_t position = 0;
        (void)GetPosition(position);
        lowestRead = std::min(lowestRead, position);
    }
};

} // namespace

TEST(TrailerCollectionTest, NothingBeforeTheTerminatorIsRead) {
    Bytes bytes = ChainWithUnknownKinds().Build();
    WatchedMemory stream(bytes);
    TrailerCollection trailers;
    ASSERT_TRUE(trailers.LoadAll(stream).IsSuccess());
    EXPECT_EQ(trailers.Count(), 5u);
    // No read starts below 100, the end of the pixel bytes, so the walk never touches the pixel
    // data.
    EXPECT_EQ(stream.lowestRead, kPixels.size());
}

TEST(TrailerCollectionTest, ChainLongerThanTheReadBufferIsReadFromTheStream) {
    // 64 MiB plus 100 bytes, so the block cannot be held in a single read buffer.
    const std::size_t large = (64u << 20) + 100;
    auto loaded = Load(ImageFileBuilder()
                           .PixelBytes(kPixels)
                           .Add(*imagefiletest::MakeFacts(6, 2, 2))
                           .RawBlock(12, large, 7)
                           .RawBlock(7, 4)
                           .ShortCap());
    ASSERT_TRUE(loaded->status.IsSuccess());
    ASSERT_EQ(loaded->trailers.Count(), 3u);
    auto it = loaded->trailers.GetTrailers().begin();
    EXPECT_EQ(std::dynamic_pointer_cast<ImageTrailer>(*it)->format, 6u);
    auto dummy = std::dynamic_pointer_cast<DummyTrailer>(*++it);
    ASSERT_EQ(dummy->GetDataLength(), large);
    // The last data byte must be the fill pattern's value: (7 + 67108963) kept as a byte is 106.
    // This shows the tail was read from the stream too.
    EXPECT_EQ(dummy->GetData()[large - 1], static_cast<std::uint8_t>(7 + large - 1));
    EXPECT_EQ(loaded->trailers.GetFileCap().chainStart, 100u);
}
