/*
 * Tests the adapter procedures that let libtiff work through a QuorIO stream. A TiffStreamClient
 * holds the stream pointer and a base offset, and TiffStreamSeek, Read, Write, Size and Map each
 * take that client. Seeks answer positions relative to the base, while the stream itself moves in
 * absolute terms. A failed seek answers all bits set and leaves the stream where it was.
 * TiffStreamOpen refuses streams that cannot serve the requested mode, and InitTiffHandlers
 * installs silent error and warning handlers.
 */
#include "imaging/tiff/internal/TIFFLibrary.h"

#include "tests/support/TiffTestImages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <vector>

namespace {

// The toff_t with every bit set, which a failed seek answers.
constexpr toff_t kAllBits = ~toff_t{0};

// bytes is declared before stream, so its buffer exists when stream is built from bytes.data();
// the stream is 100 zero bytes.
struct StreamFixture {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(100, 0);
    QuorIO::QuorMemory stream{bytes.data(), 100};
    QVTTIFF::TiffStreamClient client;

    // The stream starts at the base, so a relative position of 0 matches absolute position base.
    explicit StreamFixture(std::uint32_t base) {
        EXPECT_TRUE(stream.Seek(QuorIO::SeekBegin, static_cast<std::int32_t>(base)).IsSuccess());
        client.stream = &stream;
        client.base = base;
    }
    // Answers the stream's absolute position, not one relative to the base.
    std::uint32_t Position() {
        std::uint32_t position = 0;
        EXPECT_TRUE(stream.GetPosition(position).IsSuccess());
        return position;
    }
};

TEST(TIFFLibrary, SeekFromTheEndAnswersTheSize) {
    StreamFixture fixture(0);
    // With base 0, the end of the 100-byte stream is relative position 100.
    EXPECT_EQ(QVTTIFF::TiffStreamSeek(&fixture.client, 0, SEEK_END), 100u);
    EXPECT_EQ(fixture.Position(), 100u);
}

TEST(TIFFLibrary, InvalidOffsetAnswersAllBitsWithoutMoving) {
    StreamFixture fixture(0);
    EXPECT_TRUE(fixture.stream.Seek(QuorIO::SeekBegin, 30).IsSuccess());
    // The stream stays at 30 after the failed seek.
    EXPECT_EQ(QVTTIFF::TiffStreamSeek(&fixture.client, kAllBits, SEEK_SET), kAllBits);
    EXPECT_EQ(fixture.Position(), 30u);
}

TEST(TIFFLibrary, PositionsAreRelativeToTheBase) {
    StreamFixture fixture(16);
    // Base 16: SEEK_SET 8 goes to absolute 24 and answers 8; SEEK_CUR 4 goes to 28 and answers 12;
    // SEEK_END -10 goes to 100 - 10 = 90 and answers 90 - 16 = 74.
    EXPECT_EQ(QVTTIFF::TiffStreamSeek(&fixture.client, 8, SEEK_SET), 8u);
    EXPECT_EQ(fixture.Position(), 24u);
    EXPECT_EQ(QVTTIFF::TiffStreamSeek(&fixture.client, 4, SEEK_CUR), 12u);
    EXPECT_EQ(fixture.Position(), 28u);
    EXPECT_EQ(QVTTIFF::TiffStreamSeek(&fixture.client, static_cast<toff_t>(-10), SEEK_END), 74u);
    EXPECT_EQ(fixture.Position(), 90u);
    // The size is the stream's, not reduced by the base.
    EXPECT_EQ(QVTTIFF::TiffStreamSize(&fixture.client), 100u);
}

// A failed seek answers libtiff's invalid offset, never 0, which libtiff would take as a place.
TEST(TIFFLibrary, SeeksOutsideTheStreamRangeFail) {
    StreamFixture fixture(16);
    // From absolute 16, which is relative 0: 2^32 does not fit a 32-bit position, -20 lands at
    // relative -20, and -200 from the end lands at absolute -100.
    const struct {
        toff_t offset;
        int whence;
    } cases[] = {
        {toff_t{1} << 32, SEEK_SET},          // beyond 4 GiB
        {static_cast<toff_t>(-20), SEEK_CUR}, // before the base
        {static_cast<toff_t>(-200), SEEK_END},
    };
    for (const auto& seek : cases) {
        EXPECT_EQ(QVTTIFF::TiffStreamSeek(&fixture.client, seek.offset, seek.whence), kAllBits);
        EXPECT_EQ(fixture.Position(), 16u);
    }
}

TEST(TIFFLibrary, ReadsAnswerTheBytesThatCame) {
    StreamFixture fixture(0);
    std::vector<std::uint8_t> buffer(100);
    EXPECT_TRUE(fixture.stream.Seek(QuorIO::SeekBegin, 90).IsSuccess());
    // From 90 in a 100-byte stream, a 30-byte request gets 10.
    EXPECT_EQ(QVTTIFF::TiffStreamRead(&fixture.client, buffer.data(), 30), 10);
    // At the end of the stream nothing comes.
    EXPECT_EQ(QVTTIFF::TiffStreamRead(&fixture.client, buffer.data(), 30), 0);
    // A negative size answers 0.
    EXPECT_EQ(QVTTIFF::TiffStreamRead(&fixture.client, buffer.data(), -1), 0);
}

TEST(TIFFLibrary, ShortWritesAnswerTheBytesWritten) {
    StreamFixture fixture(0);
    std::vector<std::uint8_t> data(30, 7);
    EXPECT_TRUE(fixture.stream.Seek(QuorIO::SeekBegin, 80).IsSuccess());
    // From 80, only 20 of the 30 bytes fit; the last byte checked shows they reached the end.
    EXPECT_EQ(QVTTIFF::TiffStreamWrite(&fixture.client, data.data(), 30), 20);
    EXPECT_EQ(fixture.bytes[99], 7);
}

// A default client with no stream, or a null client, makes every procedure fail without touching
// anything.
TEST(TIFFLibrary, ProceduresWithoutStreamDoNothing) {
    QVTTIFF::TiffStreamClient empty;
    std::uint8_t byte = 0;
    EXPECT_EQ(QVTTIFF::TiffStreamRead(&empty, &byte, 1), 0);
    EXPECT_EQ(QVTTIFF::TiffStreamWrite(nullptr, &byte, 1), 0);
    EXPECT_EQ(QVTTIFF::TiffStreamSeek(&empty, 0, SEEK_SET), kAllBits);
    EXPECT_EQ(QVTTIFF::TiffStreamSize(nullptr), 0u);
    void* base = nullptr;
    toff_t size = 0;
    EXPECT_EQ(QVTTIFF::TiffStreamMap(&empty, &base, &size), 0);
}

TEST(TIFFLibrary, ReaderNeverWritesAWritableStream) {
    tifftest::TempFolder folder;
    std::vector<std::uint8_t> bytes = tifftest::TiffBytes(folder, tifftest::TiffLayout{});
    QuorIO::QuorMemory writable(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    QVTTIFF::TiffHandle tiff(QVTTIFF::TiffStreamOpen(&writable, QVTTIFF::TiffOpenMode::Read));
    ASSERT_TRUE(tiff);
    // Opened for Read, the handle is read-only even though the memory is writable, and it has no
    // file descriptor.
    EXPECT_EQ(TIFFGetMode(tiff.get()), O_RDONLY);
    EXPECT_EQ(TIFFFileno(tiff.get()), -1);
}

TEST(TIFFLibrary, OpenRefusesStreamsThatCannotServeTheMode) {
    QuorIO::QuorMemory readOnly;
    // Write is refused on a stream whose access is set to 0, and Read is refused on a null stream
    // or a default, empty one.
    EXPECT_TRUE(readOnly.SetAccess(0).IsSuccess());
    EXPECT_EQ(QVTTIFF::TiffStreamOpen(&readOnly, QVTTIFF::TiffOpenMode::Write), nullptr);
    EXPECT_EQ(QVTTIFF::TiffStreamOpen(nullptr, QVTTIFF::TiffOpenMode::Read), nullptr);
    QuorIO::QuorMemory empty;
    EXPECT_EQ(QVTTIFF::TiffStreamOpen(&empty, QVTTIFF::TiffOpenMode::Read), nullptr);
}

// Does nothing; it only serves as a handler distinct from SilentTiffHandler.
void CountingHandler(const char*, const char*, va_list) {}

TEST(TIFFLibrary, HandlersAreReplacedOnceBySilentOnes) {
    // Two calls must still leave the silent handlers installed.
    QVTTIFF::InitTiffHandlers();
    QVTTIFF::InitTiffHandlers();
    // Swap in another handler to read the installed one, then put it back.
    TIFFErrorHandler error = TIFFSetErrorHandler(CountingHandler);
    TIFFSetErrorHandler(error);
    TIFFErrorHandler warning = TIFFSetWarningHandler(CountingHandler);
    TIFFSetWarningHandler(warning);
    EXPECT_EQ(error, &QVTTIFF::SilentTiffHandler);
    EXPECT_EQ(warning, &QVTTIFF::SilentTiffHandler);
}

} // namespace
