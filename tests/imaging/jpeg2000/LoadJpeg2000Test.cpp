/*
 * Tests the JPEG 2000 reader LoadJpeg2000 against reference decodes made with OpenJPEG. A reader
 * accepts one good path through Initialize, and failed attempts leave it open to another. Until a
 * path is accepted, LoadRegion and the request operations RenderRegion, RefineRegion and GetRegion
 * fail. Once open, LoadRegion and Load decode at the scale set with SetScale and the given layer
 * limit, small regions at tiny scales are enlarged, and the request operations reuse the opened
 * image. The static LoadFromStream and EnlargeSmallRegion need no reader state. Pixels are
 * compared with DifferingPixels after FromDib turns each DIB into an Rgb.
 */
#include "imaging/jpeg2000/LoadJpeg2000.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "tests/support/J2KModuleTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

using namespace QVTJPEG2000;
using j2kmodule::DifferingPixels;
using j2ktest::Rgb;
using QVTImaging::PixelBuffer;

// Fixture giving each test a temporary folder for its files, plus one header and pixel buffer that
// LoadRegion and Load fill. DamagedFilesFailWithTheirCodes resets them between cases so that stale
// output cannot hide a failure.
class LoadJpeg2000Test : public ::testing::Test {
protected:
    // Writes the bytes as a real file so IsFormatFile and Initialize go through the file system,
    // and returns the path in the wide form they take.
    std::wstring Write(const std::string& name, const std::string& bytes) {
        folder.WriteFile(name, bytes);
        return folder.Wide(name);
    }

    TempFolder folder;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
};

// The codes of a result chain, effect first.
std::vector<std::int32_t> Chain(ReturnStatusPoolPtr& status) {
    std::vector<std::int32_t> codes;
    // Walks the list through each record's inner pointer until it is null. A status whose outer
    // record is OutOfMemory wrapping NotJPEG2000File gives {OutOfMemory, NotJPEG2000File}, and a
    // null status gives an empty vector.
    for (ReturnStatusInfo* record = status.get(); record != nullptr; record = record->inner.get())
        codes.push_back(record->code);
    return codes;
}

// ---------------------------------------------------------------------------------------------
// Recognising and initialising

TEST_F(LoadJpeg2000Test, IsFormatFileAcceptsOnlyTheJp2SignatureBox) {
    // The same 32 by 32 JP2 file is the accepted case whole and a refused one cut to 9 bytes, so
    // only the length differs between them.
    const std::string jp2 = j2kmodule::LayeredJp2(32, 32);
    j2ktest::EncodeOptions raw;
    // With rawCodestream set, output from the same encoder and planes must be refused, so
    // recognition does not rest on the image data being decodable.
    raw.rawCodestream = true;
    struct Case {
        std::string name;
        std::string bytes;
        bool expected;
    } cases[] = {
        {"image.jp2", jp2, true},
        {"raw.j2k", j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(32, 32), raw), false},
        {"photo.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11), false},
        {"short.jp2", jp2.substr(0, 9), false},
        {"empty.jp2", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFormatFile(Write(c.name, c.bytes)), c.expected) << c.name;
    // A path with no file behind it answers false; the call does not fail.
    EXPECT_FALSE(IsFormatFile(folder.Wide("missing.jp2")));
}

TEST_F(LoadJpeg2000Test, InitializeRefusesBadPathsAndKeepsTheFirstGoodOne) {
    const std::wstring good = Write("good.jp2", j2kmodule::LayeredJp2(40, 30));
    const std::wstring other = Write("other.jp2", j2kmodule::LayeredJp2(20, 10));
    const std::wstring jpeg = Write("photo.jp2", std::string("\xFF\xD8\xFF\xE0", 4) + "0123456789");
    LoadJpeg2000 reader;
    // An empty path and a path with no file both give InvalidFile. A file that exists but is not
    // JP2 gives NotJPEG2000File instead.
    EXPECT_EQ(reader.Initialize(L"").Code(), InvalidFile);
    EXPECT_EQ(reader.Initialize(folder.Wide("missing.jp2")).Code(), InvalidFile);
    EXPECT_EQ(reader.Initialize(jpeg).Code(), NotJPEG2000File);
    // None of the three failures stores its path.
    EXPECT_TRUE(reader.GetPath().empty());
    // A failed Initialize leaves the reader open to another.
    EXPECT_TRUE(reader.Initialize(good).IsSuccess());
    // The second Initialize is refused although other.jp2 is valid. Path and size stay those of
    // the first image, 40 by 30 rather than 20 by 10.
    EXPECT_EQ(reader.Initialize(other).Code(), AlreadyInitialized);
    EXPECT_EQ(reader.GetPath(), good);
    unsigned width = 0, height = 0;
    reader.GetImageSize(width, height);
    EXPECT_EQ(width, 40u);
    EXPECT_EQ(height, 30u);
}

TEST_F(LoadJpeg2000Test, OperationsBeforeInitializeFail) {
    LoadJpeg2000 reader;
    // Before Initialize, LoadRegion answers NotInitialized, while RenderRegion, RefineRegion and
    // GetRegion answer InvalidHandle.
    EXPECT_EQ(reader.LoadRegion(0, 0, 10, 10, 0, header, bits).Code(), NotInitialized);
    // The outputs start at 7 so the checks below show that GetImageSize writes zeros when no image
    // is open, rather than leaving them as they were.
    unsigned width = 7, height = 7;
    reader.GetImageSize(width, height);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
    // The request operations use the image the reader has opened: none yet.
    EXPECT_EQ(reader.RenderRegion(0, 0, 4, 4, 0, header, bits).Code(), InvalidHandle);
    EXPECT_EQ(reader.RefineRegion(2, bits).Code(), InvalidHandle);
    HBITMAP bitmap = nullptr;
    EXPECT_EQ(reader.GetRegion(bitmap).Code(), InvalidHandle);
}

// ---------------------------------------------------------------------------------------------
// Regions and scales

TEST_F(LoadJpeg2000Test, RegionsMatchOpenJpegAtFullAndReducedScale) {
    const std::string bytes = j2kmodule::LayeredJp2(200, 160);
    LoadJpeg2000 reader;
    ASSERT_TRUE(reader.Initialize(Write("image.jp2", bytes)).IsSuccess());

    // At the default scale with layer limit 0, a 100 by 70 region at (30, 20) must equal the full
    // OpenJPEG decode cropped there, and GetLastLayers echoes the 0.
    ASSERT_TRUE(reader.LoadRegion(30, 20, 100, 70, 0, header, bits).IsSuccess());
    const Rgb full = j2ktest::DecodeWithOpenJpeg(bytes);
    EXPECT_EQ(DifferingPixels(j2ktest::FromDib(header->bmiHeader, bits),
                              j2ktest::Crop(full, 30, 20, 100, 70)),
              0);
    EXPECT_EQ(reader.GetLastLayers(), 0);

    // Half scale: output pixels of the image at half size.
    reader.SetScale(0.5);
    // At scale 0.5 the origin and size count pixels of the half-size image. The result must equal
    // OpenJPEG decoded with reduce 1 and 2 layers, cropped at (10, 5) to 40 by 30, and
    // GetLastLayers reports the limit 2 passed here.
    ASSERT_TRUE(reader.LoadRegion(10, 5, 40, 30, 2, header, bits).IsSuccess());
    j2ktest::ReferenceDecode half;
    half.reduce = 1;
    half.layers = 2;
    const Rgb reduced = j2ktest::DecodeWithOpenJpeg(bytes, half);
    EXPECT_EQ(DifferingPixels(j2ktest::FromDib(header->bmiHeader, bits),
                              j2ktest::Crop(reduced, 10, 5, 40, 30)),
              0);
    EXPECT_EQ(reader.GetLastLayers(), 2);
}

TEST_F(LoadJpeg2000Test, LoadRendersTheWholeImageAtTheScale) {
    LoadJpeg2000 reader;
    ASSERT_TRUE(reader.Initialize(Write("image.jp2", j2kmodule::LayeredJp2(203, 101))).IsSuccess());
    reader.SetScale(0.25);
    // 203 by 101 at 0.25 is 50.75 by 25.25, and the DIB comes out 51 by 26, so a partial edge
    // pixel still gets an output pixel.
    ASSERT_TRUE(reader.Load(0, header, bits).IsSuccess());
    EXPECT_EQ(header->bmiHeader.biWidth, 51);
    EXPECT_EQ(header->bmiHeader.biHeight, 26);
    // The pixel buffer must hold at least biSizeImage bytes.
    EXPECT_TRUE(bits.Covers(header->bmiHeader.biSizeImage));
}

TEST_F(LoadJpeg2000Test, SmallRegionsAtTinyScalesAreEnlarged) {
    LoadJpeg2000 reader;
    ASSERT_TRUE(reader.Initialize(Write("image.jp2", j2kmodule::LayeredJp2(256, 256))).IsSuccess());
    struct Case {
        unsigned width, height;
        double scale;
        double expectedScale;
    } cases[] = {
        {4, 3, 0.005, 0.02},      // two doublings: 16 by 12
        {2, 2, 0.001, 0.008},     // three doublings: 16 by 16
        {5, 50, 0.0005, 0.0039},  // 10 by 100 at 0.001, then the smallest scale
        {0, 0, 0.5, 0.5},         // loaded as 1 by 1
        {8, 8, 0.5, 0.5},         // no enlargement above scale 0.01
        {100, 100, 0.001, 0.0039} // large enough, but never below the smallest scale
    };
    // Each doubling doubles both sides and the scale: 4 by 3 at 0.005 becomes 8 by 6 at 0.01, then
    // 16 by 12 at 0.02. GetScale reports the scale after enlargement and after the floor of
    // 0.0039, where both the 5 by 50 and the 100 by 100 cases end.
    for (const Case& c : cases) {
        reader.SetScale(c.scale);
        EXPECT_TRUE(reader.LoadRegion(0, 0, c.width, c.height, 0, header, bits).IsSuccess());
        EXPECT_NEAR(reader.GetScale(), c.expectedScale, 1e-12) << c.width << " " << c.scale;
    }
    // At 0.5 nothing is enlarged, so the DIB has the region's own size of 8 by 8. A zero-size
    // region then gives a 1 by 1 DIB.
    reader.SetScale(0.5);
    ASSERT_TRUE(reader.LoadRegion(0, 0, 8, 8, 0, header, bits).IsSuccess());
    EXPECT_EQ(header->bmiHeader.biWidth, 8);
    EXPECT_EQ(header->bmiHeader.biHeight, 8);
    ASSERT_TRUE(reader.LoadRegion(3, 3, 0, 0, 0, header, bits).IsSuccess());
    EXPECT_EQ(header->bmiHeader.biWidth, 1);
    EXPECT_EQ(header->bmiHeader.biHeight, 1);
}

TEST_F(LoadJpeg2000Test, EnlargingAVeryWideRegionEnds) {
    // A 2^29 by 1 image whole at a tiny scale: the width saturates while the height grows.
    struct Case {
        unsigned width, height;
        double scale;
        unsigned expectedWidth, expectedHeight;
        double expectedScale;
    } cases[] = {
        {1u << 29, 1, 1.0 / 1024, UINT_MAX, 16, 1.0 / 64},
        {UINT_MAX, 2, 0.001, UINT_MAX, 16, 0.008},
        {3, UINT_MAX - 1, 0.005, 12, UINT_MAX, 0.02},
        {0, 0, 0.001, 16, 16, 0.016},
    };
    // EnlargeSmallRegion changes its three arguments in place. Four doublings of 1 << 29 would
    // pass UINT_MAX, so the width stops there while the height goes 1, 2, 4, 8, 16 and the scale
    // goes from 1/1024 to 1/64. In the third case the height saturates while 3 becomes 12 in two
    // doublings. Zero sides are taken as 1, so four doublings give 16 by 16 at 0.016.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " @" << c.scale);
        double scale = c.scale;
        unsigned width = c.width;
        unsigned height = c.height;
        LoadJpeg2000::EnlargeSmallRegion(scale, width, height);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
        EXPECT_NEAR(scale, c.expectedScale, 1e-12);
    }
}

TEST_F(LoadJpeg2000Test, RequestOperationsWorkOnTheOpenedImage) {
    const std::string bytes = j2kmodule::LayeredJp2(64, 48);
    LoadJpeg2000 reader;
    ASSERT_TRUE(reader.Initialize(Write("image.jp2", bytes)).IsSuccess());
    // LoadRegion opens the request with layer limit 1. The later calls work on that request and
    // fill only pixels, so their pixels are read with the header this call returned.
    ASSERT_TRUE(reader.LoadRegion(0, 0, 64, 48, 1, header, bits).IsSuccess());
    // Refining the same region with all layers gives the full decode.
    PixelBuffer refined;
    // RefineRegion with limit 0 decodes the same region again into a separate buffer, and the
    // result must equal the full decode.
    ASSERT_TRUE(reader.RefineRegion(0, refined).IsSuccess());
    EXPECT_EQ(DifferingPixels(j2ktest::FromDib(header->bmiHeader, refined),
                              j2ktest::DecodeWithOpenJpeg(bytes)),
              0);
    PixelBuffer current;
    // GetRegion then hands out the refined pixels, not those of the layer-limited first load.
    ASSERT_TRUE(reader.GetRegion(current).IsSuccess());
    EXPECT_EQ(DifferingPixels(j2ktest::FromDib(header->bmiHeader, current),
                              j2ktest::DecodeWithOpenJpeg(bytes)),
              0);
    HBITMAP bitmap = nullptr;
    // The HBITMAP form must succeed and give a non-null handle.
    EXPECT_TRUE(reader.GetRegion(bitmap).IsSuccess());
    EXPECT_NE(bitmap, nullptr);
}

TEST_F(LoadJpeg2000Test, LoadFromStreamReadsFromTheStreamPosition) {
    const std::string bytes = j2kmodule::LayeredJp2(50, 40);
    QuorIO::QuorMemory memory;
    ASSERT_TRUE(memory.Open().IsSuccess());
    // 17 filler bytes come before the JP2 data and the stream is sought to 17. A match with the
    // full decode therefore shows that LoadFromStream starts at the stream's position, not at its
    // first byte.
    const std::string data = std::string(17, 'x') + bytes;
    std::uint32_t count = static_cast<std::uint32_t>(data.size());
    ASSERT_TRUE(memory.WriteValue(data.data(), count).IsSuccess());
    ASSERT_TRUE(memory.Seek(QuorIO::SeekBegin, 17).IsSuccess());
    // LoadFromStream is static and needs no Initialize.
    ASSERT_TRUE(LoadJpeg2000::LoadFromStream(0, memory, header, bits).IsSuccess());
    EXPECT_EQ(DifferingPixels(j2ktest::FromDib(header->bmiHeader, bits),
                              j2ktest::DecodeWithOpenJpeg(bytes)),
              0);
}

// ---------------------------------------------------------------------------------------------
// Damaged code-streams fail with their codes and leave the process running

TEST_F(LoadJpeg2000Test, DamagedFilesFailWithTheirCodes) {
    const std::string bytes = j2kmodule::LayeredJp2(128, 96);
    // Byte i becomes (i * 37) & 0xFF, so byte 12 is 444 & 255 = 188; the first 12 bytes keep their
    // values.
    std::string corrupt = bytes;
    // Everything after the signature box is noise.
    for (std::size_t i = 12; i < corrupt.size(); ++i)
        corrupt[i] = static_cast<char>((i * 37) & 0xFF);
    // The open finds no JP2 header in the first and last; the library fails while rendering
    // the truncated code-stream.
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<std::int32_t> chain;
    } cases[] = {
        {"header-only.jp2", j2kmodule::Truncated(bytes, 40), {OutOfMemory, NotJPEG2000File}},
        {"half.jp2", j2kmodule::Truncated(bytes, bytes.size() / 2), {OutOfMemory, ExceptionCaught}},
        {"corrupt.jp2", corrupt, {OutOfMemory, NotJPEG2000File}},
    };
    // Each case gets a fresh reader, and Initialize succeeds for all three, so the failure shows
    // only when LoadRegion decodes. Every chain has OutOfMemory outermost with the cause inside
    // it.
    for (const Case& c : cases) {
        LoadJpeg2000 reader;
        ASSERT_TRUE(reader.Initialize(Write(c.name, c.bytes)).IsSuccess()) << c.name;
        // Both are emptied first, so the checks after the load show that a failed LoadRegion
        // leaves them empty.
        header.reset();
        bits.reset();
        ReturnStatusPoolPtr status = reader.LoadRegion(0, 0, 128, 96, 0, header, bits);
        EXPECT_EQ(Chain(status), c.chain) << c.name;
        EXPECT_FALSE(header);
        EXPECT_FALSE(bits);
    }
}

} // namespace
