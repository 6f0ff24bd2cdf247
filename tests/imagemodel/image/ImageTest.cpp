/*
 * Tests how Image opens files and memory streams, reads trailers, attaches loaders, answers size
 * queries and copies itself, using bytes built by ImageFileBuilder. The fixture registers the BMP,
 * JPEG, JPEG 2000 and TIFF loaders once per suite and writes built bytes into a temporary folder.
 * It also gives each test one coordinate-system interface and an indirect flag that the Initialize
 * calls write into. TestImage owns the ImageData the base points at, so tests can read what an
 * open decoded into it. SizeOnlyLoader and FailingInterface give fixed answers for loads and
 * coordinate-system queries, and several tests open the same bytes both by path and from memory
 * and compare the codes each route returns.
 */
#include "imagemodel/image/Image.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/image/ImageFormats.h"
#include "imagemodel/trailers/StreamTail.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/loaders/JPEG2000ImageLoaderFactory.h"
#include "imaging/tiled/TiledImageLoader.h"
#include "tests/support/ImageFileBuilder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

using namespace QVTImaging;
using imagefiletest::Bytes;
using imagefiletest::ImageFileBuilder;
using QuorvantelInternalUseOnlyTypes::ImageData;
using TrailerQuorvantelInternalOnly::FileCapIndirect;
using TrailerQuorvantelInternalOnly::FileCapTiled;
using TrailerQuorvantelInternalOnly::ImageTrailer;

namespace {

// An image that owns image data, as the oblique and ortho images do.
class TestImage : public Image {
public:
    // Builds the owned data with coordinate system 1 and points the base's imageData at it, so
    // everything Image writes into its image data lands in this member where tests can inspect it.
    TestImage() : data(GeoCoordSys(1)) { imageData = &data; }
    // Sets the caller's flag only when one was given; the destroy-through-base test uses it to see
    // that this destructor ran when the object was deleted through an Image pointer.
    ~TestImage() override {
        if (destroyed != nullptr)
            *destroyed = true;
    }
    // Lets a test replace or clear the loader directly, without any open, to drive the size
    // fallbacks and the wrapping of load failures.
    void SetLoader(std::shared_ptr<ImageLoader> value) { loader = std::move(value); }
    void SetKind(ImageKind value) { kind = value; }

    ImageData data;
    // Optional out flag, null by default so ordinary tests need not set it.
    bool* destroyed = nullptr;
};

// A loader that only knows a size.
class SizeOnlyLoader : public ImageLoader {
public:
    // Every load fails with ImageLoadFailed and GetBitmap with ImageNotLoaded, while GetImageSize
    // returns the given size; this lets tests see when Image prefers the loader's size over its
    // image data.
    explicit SizeOnlyLoader(XYPair<unsigned> size) : size(size) {}
    ImageTypes GetImageType() override { return ImageTypeJPEG; }
    ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase&) override { return SuccessStatus(); }
    ReturnStatusPoolPtr SetFileName(const std::wstring&) override { return SuccessStatus(); }
    ReturnStatusPoolPtr LoadRegion(const ImageRectangle&, const ImageResolution&) override {
        return Failure(ImageLoadFailed);
    }
    ReturnStatusPoolPtr LoadRegionAsync(const ImageRectangle&, const ImageResolution&,
                                        LoadCompletedCallback, void*) override {
        return Failure(ImageLoadFailed);
    }
    ReturnStatusPoolPtr LoadImage(const ImageResolution&) override {
        return Failure(ImageLoadFailed);
    }
    ReturnStatusPoolPtr LoadImage() override { return Failure(ImageLoadFailed); }
    ReturnStatusPoolPtr LoadImageAsync(const ImageResolution&, LoadCompletedCallback,
                                       void*) override {
        return Failure(ImageLoadFailed);
    }
    ReturnStatusPoolPtr LoadImageAsync(LoadCompletedCallback, void*) override {
        return Failure(ImageLoadFailed);
    }
    ReturnStatusPoolPtr GetBitmap(ImageBitmap&, ImageRectangle&, XYPair<int>&,
                                  ImageResolution&) override {
        return Failure(ImageNotLoaded);
    }
    XYPair<unsigned> GetImageSize() override { return size; }
    int GetBitsPerPixel() override { return 24; }

    XYPair<unsigned> size;
};

// A coordinate-system provider whose code query fails or throws.
class FailingInterface : public LatLonGeoCoordSysInterface {
public:
    explicit FailingInterface(bool throws) : throws(throws) {}
    // Constructed with true it throws, otherwise it returns a not-supported status; the two modes
    // drive the 22002 and 22019 tests.
    ReturnStatusPoolPtr GetCoordSysCode(int, int, int, int, int&) override {
        if (throws)
            throw std::runtime_error("provider");
        return MakeStatus(NotSupportedCode, NotSupportedText);
    }
    bool throws;
};

class ImageTest : public ::testing::Test {
protected:
    // Runs once for the suite so every test can open BMP, JPEG, JPEG 2000 and TIFF pixels through
    // the loader factory.
    static void SetUpTestSuite() {
        RegisterBMPImageLoader();
        RegisterJPEGImageLoader();
        RegisterJPEG2000ImageLoader();
        RegisterTIFFImageLoader();
    }

    // A file with pixels of the format, image facts, a raw camera-model block and a thumbnail.
    static ImageFileBuilder Photo(ImageTypes pixels, std::uint32_t storedFormat,
                                  std::uint32_t width = 64, std::uint32_t height = 48) {
        // Chains pixels, a facts trailer holding the stored format and size, a raw block, a 32 by
        // 24 thumbnail and a short cap; the open tests count three trailers from this chain.
        ImageFileBuilder builder;
        builder.Pixels(pixels, width, height)
            .Add(*imagefiletest::MakeFacts(storedFormat, width, height))
            .RawBlock(4, 140, 3)
            .Add(*imagefiletest::MakeThumbnailTrailer(32, 24))
            .ShortCap(0, 191, 101);
        return builder;
    }

    // Writes through the native path but returns the wide path that Image's open methods take;
    // writing a second builder under the same name replaces the first file.
    std::wstring WriteFile(const ImageFileBuilder& builder, const std::string& name = "photo.kvq") {
        builder.WriteTo(folder.Native(name));
        return folder.Wide(name);
    }

    // ASSERT_TRUE in a void helper returns only from the helper, so a failed GetLoadedBitmap marks
    // the test failed but the caller's loop still goes on.
    static void ExpectWholeImage(TestImage& image, std::uint32_t width, std::uint32_t height) {
        ImageBitmap bitmap;
        ImageRectangle rectangle;
        XYPair<int> offset;
        ImageResolution resolution;
        ASSERT_TRUE(image.GetLoadedBitmap(bitmap, rectangle, offset, resolution).IsSuccess());
        EXPECT_EQ(bitmap.Width(), static_cast<LONG>(width));
        EXPECT_EQ(bitmap.Height(), static_cast<LONG>(height));
    }

    // Deleted with the fixture, so every test gets its own empty folder.
    TempFolder folder;
    LatLonGeoCoordSysInterface coordSysInterface;
    // Out parameter of every Initialize call; it starts false per test, so a test only sees what
    // its own opens wrote.
    bool indirect = false;
};

} // namespace

// LoadWhole with no loader fails with 22009, the same code the trailers-only and indirect opens
// return when they attach no loader.
TEST_F(ImageTest, NewImageHoldsTheInitialValues) {
    Image image;
    EXPECT_EQ(image.GetKind(), ImageKindPlain);
    EXPECT_EQ(image.GetQuality(), 100);
    EXPECT_EQ(image.GetFormat(), 0u);
    EXPECT_EQ(image.GetLoader(), nullptr);
    EXPECT_EQ(image.GetImageData(), nullptr);
    EXPECT_EQ(image.GetTiledLoaderCreator(), &CreateTiledImageLoader);
    EXPECT_EQ(image.GetSize(), XYPair<unsigned>(0, 0));
    EXPECT_EQ(image.GetWidth(), 0u);
    EXPECT_EQ(image.LoadWhole().Code(), 22009);
}

TEST_F(ImageTest, OpensFromAPathWithFactsThumbnailImageDataAndPixels) {
    // stored is the value written into the facts trailer and format what GetFormat must return;
    // here they match, unlike format 0, which the next tests show becomes 3.
    const struct {
        const char* name;
        ImageTypes pixels;
        std::uint32_t stored;
        std::uint32_t format;
        ImageTypes loaderType;
    } cases[] = {
        {"JPEG", ImageTypeJPEG, 3, 3, ImageTypeJPEG},
        {"TIFF", ImageTypeTIFF, 1, 1, ImageTypeTIFF},
        {"BMP", ImageTypeBMP, 6, 6, ImageTypeBMP},
        {"JPEG 2000 stays 8", ImageTypeJPEG2000, 8, 8, ImageTypeJPEG2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = WriteFile(Photo(c.pixels, c.stored));
        TestImage image;
        ASSERT_TRUE(image.InitializeFromFileDefault(path, coordSysInterface, indirect).IsSuccess());
        EXPECT_FALSE(indirect);
        EXPECT_EQ(image.GetFormat(), c.format);
        ASSERT_NE(image.GetLoader(), nullptr);
        EXPECT_EQ(image.GetLoader()->GetImageType(), c.loaderType);
        EXPECT_EQ(image.GetFileName(), path);
        EXPECT_TRUE(image.IsOpenedByName());
        // The created and modified times, coordinate-system code and footprint vertex are fixed
        // values the test expects after the open decoded the facts.
        EXPECT_EQ(image.GetCreatedTime(), 1167652800);
        EXPECT_EQ(image.GetModifiedTime(), 1167739200);
        EXPECT_EQ(image.GetCoordSys().GetCode(), 1);
        ASSERT_NE(image.GetThumbnail(), nullptr);
        EXPECT_EQ(image.GetThumbnail()->Width(), 32);
        // Reachable only because TestImage owns the data; the facts' 64 by 48 size must also be
        // what GetSize reports through the loader.
        EXPECT_EQ(image.data.GetImageSize(), XYPair<double>(64, 48));
        EXPECT_EQ(image.data.GetFootprint().GetVertexRef(0), Location(-1.3, 0.70));
        EXPECT_EQ(image.GetSize(), XYPair<unsigned>(64, 48));
        EXPECT_EQ(image.GetTrailers().Count(), 3u);
        // Mapping the format back must give the stored value, so for these four formats the
        // mapping round-trips.
        EXPECT_EQ(ImageFormatToStoredFormat(image.GetFormat()), c.stored);
        ExpectWholeImage(image, 64, 48);
    }
}

TEST_F(ImageTest, OpensFromAMemoryStreamAndDecodesThere) {
    for (ImageTypes pixels : {ImageTypeJPEG, ImageTypeTIFF, ImageTypeBMP, ImageTypeJPEG2000}) {
        SCOPED_TRACE(pixels);
        // Same stored values as the path cases: JPEG 2000 gives 8, TIFF 1, BMP 6 and JPEG falls to
        // 3.
        const std::uint32_t stored = pixels == ImageTypeJPEG2000 ? 8
                                     : pixels == ImageTypeTIFF   ? 1
                                     : pixels == ImageTypeBMP    ? 6
                                                                 : 3;
        Bytes bytes = Photo(pixels, stored, 40, 30).Build();
        auto stream = imagefiletest::ReadStreamOver(bytes);
        TestImage image;
        // From a stream there is no file name and IsOpenedByName is false, yet the thumbnail is
        // still read and LoadWhole decodes from that same stream.
        ASSERT_TRUE(image.InitializeDefault(*stream, coordSysInterface, indirect).IsSuccess());
        EXPECT_FALSE(image.IsOpenedByName());
        EXPECT_EQ(image.GetFileName(), L"");
        ASSERT_NE(image.GetThumbnail(), nullptr);
        ASSERT_TRUE(image.LoadWhole().IsSuccess());
        ExpectWholeImage(image, 40, 30);
    }
}

TEST_F(ImageTest, LoadsARegion) {
    const std::wstring path = WriteFile(Photo(ImageTypeJPEG2000, 8, 128, 96));
    TestImage image;
    ASSERT_TRUE(image.InitializeFromFileDefault(path, coordSysInterface, indirect).IsSuccess());
    // Box from (16,8) to (79,55); the checks use greater-or-equal, so a loader that returns a
    // larger area than the one asked for still passes.
    ImageRectangle region(XYBox<XYPair<double>>(XYPair<double>(16, 8), XYPair<double>(79, 55)));
    ImageResolution resolution;
    ASSERT_TRUE(image.LoadRegion(region, resolution).IsSuccess());
    ImageBitmap bitmap;
    // Preset to the asked region before GetLoadedBitmap writes back the area it actually holds.
    ImageRectangle rectangle = region;
    XYPair<int> offset;
    ASSERT_TRUE(image.GetLoadedBitmap(bitmap, rectangle, offset, resolution).IsSuccess());
    EXPECT_GE(rectangle.Size().x, 64.0);
    EXPECT_GE(rectangle.Size().y, 48.0);
    EXPECT_GE(bitmap.Width(), 64);
}

// A stored format of 0 opens as JPEG, and the facts trailer kept in the image also reads 3
// afterwards, not 0.
TEST_F(ImageTest, Format0OpensAsJpegAndTheTrailerHolds3) {
    const std::wstring path = WriteFile(Photo(ImageTypeJPEG, 0));
    TestImage image;
    ASSERT_TRUE(image.InitializeFromFileDefault(path, coordSysInterface, indirect).IsSuccess());
    EXPECT_EQ(image.GetFormat(), 3u);
    auto facts =
        image.GetTrailers().FindFirstOf<ImageTrailer>(QVTTrailer::Types::ImageTrailerIdentity);
    EXPECT_EQ(facts->format, 3u);
}

TEST_F(ImageTest, PassedOverFactsLeaveTheFormatUnknownUnlessOverridden) {
    auto facts = imagefiletest::MakeFacts(3, 64, 48);
    // With the facts flagged as passed over, the default open fails with 22016, leaving the format
    // 0 and the data width 0; passing format 3 explicitly lets the same file open.
    facts->flags = TrailerQuorvantelInternalOnly::ImageTrailerPassedOver;
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, 64, 48).Add(*facts).ShortCap();
    const std::wstring path = WriteFile(builder);
    TestImage image;
    EXPECT_EQ(image.InitializeFromFileDefault(path, coordSysInterface, indirect).Code(), 22016);
    EXPECT_EQ(image.GetFormat(), 0u);
    EXPECT_EQ(image.data.GetWidth(), 0.0);
    TestImage overridden;
    ASSERT_TRUE(overridden.InitializeFromFile(path, coordSysInterface, 3, indirect).IsSuccess());
    EXPECT_EQ(overridden.GetFormat(), 3u);
}

TEST_F(ImageTest, IndirectImageAttachesNoLoaderUntilItsPixelFileIsOpened) {
    ImageFileBuilder builder;
    // Facts and an indirect cap but no pixels: the open returns 22009, sets indirect and keeps the
    // cap file's path as the file name.
    builder.Add(*imagefiletest::MakeFacts(3, 64, 48)).ShortCap(FileCapIndirect);
    const std::wstring path = WriteFile(builder);
    TestImage image;
    EXPECT_EQ(image.InitializeFromFileDefault(path, coordSysInterface, indirect).Code(), 22009);
    EXPECT_TRUE(indirect);
    EXPECT_TRUE(image.IsIndirectFound());
    EXPECT_EQ(image.GetLoader(), nullptr);
    EXPECT_EQ(image.GetFileName(), path);

    // A missing pixel file gives 22013, as a missing image file does; the later successful open
    // replaces the file name with the sibling's path.
    EXPECT_EQ(image.OpenPixelStream(folder.Wide("missing.jpg")).Code(), 22013);
    ImageFileBuilder pixels;
    // NoCap and WithoutTerminator leave a bare pixel file with no trailer chain behind it.
    pixels.Pixels(ImageTypeJPEG, 64, 48).NoCap().WithoutTerminator();
    const std::wstring sibling = WriteFile(pixels, "photo.jpg");
    ASSERT_TRUE(image.OpenPixelStream(sibling).IsSuccess());
    EXPECT_EQ(image.GetFileName(), sibling);
    ASSERT_TRUE(image.LoadWhole().IsSuccess());
    ExpectWholeImage(image, 64, 48);
}

TEST_F(ImageTest, PixelFileByNameIsOpenedByTheLoader) {
    ImageFileBuilder pixels;
    pixels.Pixels(ImageTypeTIFF, 20, 10).NoCap().WithoutTerminator();
    const std::wstring sibling = WriteFile(pixels, "photo.tif");
    TestImage image;
    // Set before the open because no facts trailer supplies the format; 1 is the TIFF value used
    // in the cases above.
    image.SetFormat(1);
    ASSERT_TRUE(image.OpenPixelFileByName(sibling).IsSuccess());
    ASSERT_TRUE(image.LoadWhole().IsSuccess());
    EXPECT_EQ(image.GetSize(), XYPair<unsigned>(20, 10));
}

TEST_F(ImageTest, TrailersOnlyReadsFactsAndThumbnailWithoutALoader) {
    const std::wstring path = WriteFile(Photo(ImageTypeJPEG, 3));
    TestImage image;
    // Must be set before the open; the image then holds format, size, thumbnail and file name from
    // the trailers but no loader, hence 22009.
    image.SetTrailersOnly(true);
    EXPECT_EQ(image.InitializeFromFileDefault(path, coordSysInterface, indirect).Code(), 22009);
    EXPECT_EQ(image.GetLoader(), nullptr);
    EXPECT_EQ(image.GetFormat(), 3u);
    ASSERT_NE(image.GetThumbnail(), nullptr);
    EXPECT_EQ(image.GetSize(), XYPair<unsigned>(64, 48));
    EXPECT_EQ(image.GetFileName(), path);
}

// The file's tail is read in place by the size its open saw; the answers are those of the
// same bytes read from memory: a chain reaching further back than the first read of the tail,
// a file shorter than that read, a chain that starts at the first byte, and no chain at all.
TEST_F(ImageTest, TrailersOnlyOpenOfAFileAnswersAsTheSameBytesInMemory) {
    using TrailerQuorvantelInternalOnly::StreamTail;
    struct Case {
        const char* name;
        ImageFileBuilder builder;
    } cases[] = {
        {"long chain", ImageFileBuilder()
                           .PixelBytes(Bytes(StreamTail::ReadLength, 0x44))
                           .Add(*imagefiletest::MakeFacts(3, 64, 48))
                           .RawBlock(0x7001, StreamTail::ReadLength / 2, 1)
                           .RawBlock(0x7002, StreamTail::ReadLength, 2)
                           .Add(*imagefiletest::MakeThumbnailTrailer(32, 24))
                           .ShortCap()},
        {"short file", Photo(ImageTypeJPEG, 3, 8, 8)},
        {"chain at 0", ImageFileBuilder()
                           .Add(*imagefiletest::MakeFacts(3, 64, 48))
                           .Add(*imagefiletest::MakeThumbnailTrailer(32, 24))
                           .ShortCap()},
        {"no chain", ImageFileBuilder().PixelBytes(Bytes(100, 0x55)).NoCap()},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = WriteFile(c.builder);
        TestImage fromFile;
        fromFile.SetTrailersOnly(true);
        const ReturnStatusPoolPtr opened =
            fromFile.InitializeFromFileDefault(path, coordSysInterface, indirect);
        Bytes bytes = c.builder.Build();
        auto stream = imagefiletest::ReadStreamOver(bytes);
        TestImage fromMemory;
        fromMemory.SetTrailersOnly(true);
        const ReturnStatusPoolPtr read =
            fromMemory.InitializeDefault(*stream, coordSysInterface, indirect);
        // Where the memory read succeeds, the file open must report 22009, as in the trailers-only
        // test above; any failure must carry the same code on both routes.
        EXPECT_EQ(opened.Code(), read.IsSuccess() ? 22009 : read.Code());
        EXPECT_EQ(fromFile.GetFormat(), fromMemory.GetFormat());
        EXPECT_EQ(fromFile.GetSize(), fromMemory.GetSize());
        EXPECT_EQ(fromFile.GetThumbnail() != nullptr, fromMemory.GetThumbnail() != nullptr);
        const auto& fileTrailers = fromFile.GetTrailers();
        const auto& memoryTrailers = fromMemory.GetTrailers();
        ASSERT_EQ(fileTrailers.Count(), memoryTrailers.Count());
        // Walks the memory trailers in step with the file ones; safe to advance because the counts
        // were asserted equal just before.
        auto other = memoryTrailers.GetTrailers().begin();
        for (const auto& trailer : fileTrailers.GetTrailers()) {
            EXPECT_EQ(trailer->GetIdentity(), (*other)->GetIdentity());
            EXPECT_EQ(trailer->GetSize(), (*other)->GetSize());
            ++other;
        }
        // Both reads must find the chain starting at the same offset, including the case where it
        // starts at byte 0.
        EXPECT_EQ(fileTrailers.GetFileCap().chainStart, memoryTrailers.GetFileCap().chainStart);
    }
}

TEST_F(ImageTest, StreamShorterThanTheFooterFailsWith22014) {
    // Ten bytes, fewer than a footer needs: both the file and the memory route fail with 22014.
    const std::wstring path =
        WriteFile(ImageFileBuilder().PixelBytes(Bytes(10, 1)).NoCap().WithoutTerminator());
    TestImage fromFile;
    EXPECT_EQ(fromFile.InitializeFromFileDefault(path, coordSysInterface, indirect).Code(), 22014);
    Bytes bytes(10, 1);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    TestImage fromMemory;
    EXPECT_EQ(fromMemory.InitializeDefault(*stream, coordSysInterface, indirect).Code(), 22014);
}

TEST_F(ImageTest, FileWithoutCapOrFooterFailsWith22016) {
    // Pixels and a raw block but no cap: the default open cannot find a chain and fails with
    // 22016.
    const std::wstring path =
        WriteFile(ImageFileBuilder().Pixels(ImageTypeJPEG, 16, 16).RawBlock(7, 20).NoCap());
    TestImage image;
    EXPECT_EQ(image.InitializeFromFileDefault(path, coordSysInterface, indirect).Code(), 22016);
}

// A forged block makes the chain unusable, so the default open fails with 22016 as with
// passed-over facts, while an explicit format 3 still opens and decodes all 16 by 16 pixels.
TEST_F(ImageTest, ForgedChainFallsBackToTheLegacyReading) {
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, 16, 16)
        .Add(*imagefiletest::MakeFacts(3, 16, 16))
        .ForgedBlock(7, Bytes(8, 0), 0)
        .ShortCap();
    const std::wstring path = WriteFile(builder);
    TestImage image;
    EXPECT_EQ(image.InitializeFromFileDefault(path, coordSysInterface, indirect).Code(), 22016);
    TestImage overridden;
    ASSERT_TRUE(overridden.InitializeFromFile(path, coordSysInterface, 3, indirect).IsSuccess());
    ExpectWholeImage(overridden, 16, 16);
}

TEST_F(ImageTest, FormatsWithoutLoaderFailWith22017) {
    // Each of these stored formats has no loader and fails with 22017; streaming the format names
    // the failing value.
    for (std::uint32_t format : {2u, 4u, 5u, 7u, 11u}) {
        const std::wstring path = WriteFile(Photo(ImageTypeJPEG, format));
        TestImage image;
        EXPECT_EQ(image.InitializeFromFileDefault(path, coordSysInterface, indirect).Code(), 22017)
            << format;
    }
}

TEST_F(ImageTest, PixelsTheLoaderCannotTakeFail) {
    // The memory route fails with 22014 but keeps the loader it attached, while opening the same
    // bytes from a file fails with 22019.
    Bytes bytes = Photo(ImageTypeBMP, 3).Build(); // BMP pixels said to be JPEG
    auto stream = imagefiletest::ReadStreamOver(bytes);
    TestImage fromMemory;
    const ReturnStatusPoolPtr status =
        fromMemory.InitializeDefault(*stream, coordSysInterface, indirect);
    EXPECT_EQ(status.Code(), 22014);
    EXPECT_NE(fromMemory.GetLoader(), nullptr); // the loader stays attached
    const std::wstring path = WriteFile(Photo(ImageTypeBMP, 3));
    TestImage fromFile;
    EXPECT_EQ(fromFile.InitializeFromFileDefault(path, coordSysInterface, indirect).Code(), 22019);
}

TEST_F(ImageTest, MissingFileFailsWith22013) {
    TestImage image;
    EXPECT_EQ(image.InitializeFromFileDefault(folder.Wide("none.kvq"), coordSysInterface, indirect)
                  .Code(),
              22013);
}

TEST_F(ImageTest, CoordinateSystemFailureGives22019) {
    Bytes bytes = Photo(ImageTypeJPEG, 3).Build();
    auto stream = imagefiletest::ReadStreamOver(bytes);
    // Built with false, so the code query returns a not-supported status instead of throwing.
    FailingInterface failing(false);
    TestImage image;
    const ReturnStatusPoolPtr status = image.InitializeDefault(*stream, failing, indirect);
    ASSERT_EQ(status.Code(), 22019);
    // The 22019 status keeps the provider's own status as its inner one.
    EXPECT_EQ(status->inner.Code(), NotSupportedCode);
}

TEST_F(ImageTest, ExceptionIsAnsweredWith22002CarryingTheStep) {
    Bytes bytes = Photo(ImageTypeJPEG, 3).Build();
    auto stream = imagefiletest::ReadStreamOver(bytes);
    FailingInterface throwing(true);
    TestImage image;
    // The thrown exception is caught and returned as 22002, with the first argument naming the
    // step that was running.
    const ReturnStatusPoolPtr status = image.InitializeDefault(*stream, throwing, indirect);
    ASSERT_EQ(status.Code(), 22002);
    ASSERT_NE(status->argument1.text, nullptr);
    EXPECT_EQ(std::wstring(status->argument1.text),
              L"Image::Initialize: Processing loaded trailers");
}

namespace {

// File-scope recorders survive across tests; only the tiled test reads them, after it installs
// RecordingCreator.
ImageTypes createdTileType = ImageTypeNone;
XYPair<unsigned> createdSize;

// Records its arguments, then delegates to the default creator so the image still gets a real
// TiledImageLoader.
std::shared_ptr<ImageLoader> RecordingCreator(ImageTypes tileType, XYPair<unsigned> size) {
    createdTileType = tileType;
    createdSize = size;
    return CreateTiledImageLoader(tileType, size);
}

} // namespace

TEST_F(ImageTest, TiledImageGetsATiledLoaderAtTheCapsLevel) {
    TrailerQuorvantelInternalOnly::FileCap cap;
    cap.version = 191;
    // The cap's tile level must reach the loader unchanged, as GetLevel shows below.
    cap.tileLevel = 2;
    cap.flags = FileCapTiled;
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, 16, 16)
        .Add(*imagefiletest::MakeFacts(3, 5000, 4000))
        .LongCap(cap);
    const std::wstring path = WriteFile(builder);
    TestImage image;
    image.SetTiledLoaderCreator(&RecordingCreator);
    (void)image.InitializeFromFileDefault(path, coordSysInterface, indirect);
    auto* tiled = dynamic_cast<TiledImageLoader*>(image.GetLoader().get());
    ASSERT_NE(tiled, nullptr);
    EXPECT_EQ(tiled->GetLevel(), 2);
    EXPECT_EQ(createdTileType, ImageTypeJPEG);
    EXPECT_EQ(createdSize, XYPair<unsigned>(5000, 4000));
    const std::wstring& tileFolder = image.GetTileFolder();
    ASSERT_GE(tileFolder.size(), 10u);
    // The folder ends in the image file's own name after a backslash, so at least 10 characters
    // must exist before the suffix is taken.
    EXPECT_EQ(tileFolder.substr(tileFolder.size() - 10), L"\\photo.kvq");

    // Passing null restores the default creator rather than leaving none.
    image.SetTiledLoaderCreator(nullptr);
    EXPECT_EQ(image.GetTiledLoaderCreator(), &CreateTiledImageLoader);
}

TEST_F(ImageTest, TiledImageWithoutFactsFailsWith22017) {
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, 16, 16).ShortCap(FileCapTiled);
    Bytes bytes = builder.Build();
    auto stream = imagefiletest::ReadStreamOver(bytes);
    TestImage image;
    // A tiled cap without facts fails with 22017 even though format 3 is given explicitly.
    EXPECT_EQ(image.Initialize(*stream, coordSysInterface, 3, indirect).Code(), 22017);
}

TEST_F(ImageTest, LegacyFooterGivesTheFormatAndKeepsTheHeaderBlock) {
    // Bytes 1 to 40 rather than zeros, so a block read from the wrong offset would fail the
    // memcmp.
    Bytes header(40);
    for (std::size_t i = 0; i < header.size(); ++i)
        header[i] = static_cast<std::uint8_t>(i + 1);
    // A 16-byte footer: byte 0 holds the header length, byte 2 the format, and from byte 4 the
    // marker text with its terminating zero, 11 bytes in all.
    Bytes footer(16, 0);
    footer[0] = static_cast<std::uint8_t>(header.size());
    footer[2] = 3;
    std::memcpy(footer.data() + 4, "QUORVANTEL", 11);
    // The header and footer follow the encoded pixels directly, with no trailer chain or cap.
    Bytes bytes = imagefiletest::EncodeBitmap(imagefiletest::GradientBitmap(24, 16), ImageTypeJPEG);
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), footer.begin(), footer.end());
    auto stream = imagefiletest::ReadStreamOver(bytes);
    TestImage image;
    ASSERT_TRUE(image.InitializeDefault(*stream, coordSysInterface, indirect).IsSuccess());
    EXPECT_EQ(image.GetFormat(), 3u);
    EXPECT_EQ(image.GetLegacyHeaderLength(), 40u);
    ASSERT_NE(image.GetLegacyHeaderBlock(), nullptr);
    // The kept block must be the 40 header bytes exactly, copied out of the stream.
    EXPECT_EQ(std::memcmp(image.GetLegacyHeaderBlock().get(), header.data(), 40), 0);
    EXPECT_EQ(image.GetSize(), XYPair<unsigned>(24, 16));
}

TEST_F(ImageTest, SizeQueriesFallBackToTheImageData) {
    TestImage image;
    // With no loader, the size comes from the image data, truncated to whole pixels.
    image.data.SetImageSize(XYPair<double>(801, 601));
    EXPECT_EQ(image.GetSize(), XYPair<unsigned>(801, 601));
    // Half size is integer division: 801 / 2 = 400 and 601 / 2 = 300.
    EXPECT_EQ(image.GetHalfSize(), XYPair<unsigned>(400, 300));
    EXPECT_EQ(image.GetWidth(), 801u);
    image.SetLoader(std::make_shared<SizeOnlyLoader>(XYPair<unsigned>(0, 0)));
    // Width and height come from the loader even when it reports 0, but GetSize falls back to the
    // image data when the loader's size is 0 by 0.
    EXPECT_EQ(image.GetWidth(), 0u);
    EXPECT_EQ(image.GetHeight(), 0u);
    EXPECT_EQ(image.GetSize(), XYPair<unsigned>(801, 601));
    image.SetLoader(std::make_shared<SizeOnlyLoader>(XYPair<unsigned>(1001, 7)));
    EXPECT_EQ(image.GetSize(), XYPair<unsigned>(1001, 7));
    // A nonzero loader size wins: 1001 / 2 = 500 and 7 / 2 = 3.
    EXPECT_EQ(image.GetHalfSize(), XYPair<unsigned>(500, 3));
    // Negative and NaN sizes in the data, with no loader, must come out as 0 by 0.
    image.data.SetImageSize(XYPair<double>(-5, std::numeric_limits<double>::quiet_NaN()));
    image.SetLoader(nullptr);
    EXPECT_EQ(image.GetSize(), XYPair<unsigned>(0, 0));
}

TEST_F(ImageTest, LoaderFailuresAreWrappedIn22019) {
    TestImage image;
    image.SetLoader(std::make_shared<SizeOnlyLoader>(XYPair<unsigned>(4, 4)));
    // LoadWhole wraps the loader's failure in 22019 and keeps the loader's status, 22005, as the
    // inner one; LoadRegion wraps the same way.
    ReturnStatusPoolPtr status = image.LoadWhole();
    ASSERT_EQ(status.Code(), 22019);
    EXPECT_EQ(status->inner.Code(), 22005);
    EXPECT_EQ(image.LoadRegion(ImageRectangle(), ImageResolution()).Code(), 22019);
}

TEST_F(ImageTest, AssignCopiesFactsLoaderAndThumbnailPixels) {
    const std::wstring path = WriteFile(Photo(ImageTypeJPEG, 3));
    TestImage source;
    source.SetKind(ImageKindOblique);
    ASSERT_TRUE(source.InitializeFromFileDefault(path, coordSysInterface, indirect).IsSuccess());
    TestImage target;
    // Assign returns the target and shares the source's loader pointer, while the thumbnail
    // becomes a separate bitmap with equal bits.
    EXPECT_EQ(target.Assign(source), &target);
    EXPECT_EQ(target.GetFileName(), path);
    EXPECT_EQ(target.GetLoader(), source.GetLoader());
    EXPECT_EQ(target.GetCreatedTime(), source.GetCreatedTime());
    EXPECT_EQ(target.GetFormat(), 3u);
    EXPECT_EQ(target.GetKind(), ImageKindOblique);
    EXPECT_EQ(target.GetCoordSys().GetCode(), 1);
    ASSERT_NE(target.GetThumbnail(), nullptr);
    EXPECT_NE(target.GetThumbnail(), source.GetThumbnail());
    EXPECT_EQ(target.GetThumbnail()->Bits(), source.GetThumbnail()->Bits());
    // Trailers and image data are not copied: the target keeps no trailers and a width of 0.
    EXPECT_EQ(target.GetTrailers().Count(), 0u);
    EXPECT_EQ(target.data.GetWidth(), 0.0);
    // Assigning an image to itself returns the same object.
    EXPECT_EQ(target.Assign(target), &target);
}

TEST_F(ImageTest, BaseConversionsAnswerTheOrigin) {
    Image image;
    bool notVisible = true;
    // Base Image conversions answer the origin and leave notVisible false.
    EXPECT_EQ(image.GroundToPixelChecked(Location(1, 2), notVisible), XYPair<double>(0, 0));
    EXPECT_FALSE(notVisible);
    EXPECT_EQ(image.PixelToGround(XYPair<double>(3, 4)), Location(0, 0));
    // GetDirectory keeps the trailing backslash and drops the file name.
    EXPECT_EQ(image.GetDirectory(L"C:\\images\\photo.kvq"), L"C:\\images\\");
}

TEST_F(ImageTest, DestroyingThroughTheBaseRunsTheSubclassDestructor) {
    bool destroyed = false;
    auto* image = new TestImage();
    image->destroyed = &destroyed;
    // Owning through an Image pointer checks that deleting through the base runs TestImage's
    // destructor.
    std::unique_ptr<Image> owner(image);
    owner.reset();
    EXPECT_TRUE(destroyed);
}

TEST_F(ImageTest, TrailerDataConvertsBothWays) {
    ImageData data{GeoCoordSys(1)};
    auto facts = imagefiletest::MakeFacts(3, 300, 200);
    ImageTrailerToImageData(*facts, data);
    EXPECT_EQ(data.GetImageSize(), XYPair<double>(300, 200));
    data.SetImageSize(XYPair<double>(120.9, 80.2));
    ImageTrailer written;
    // Writing back truncates 120.9 to 120 and 80.2 to 80, sets the canvas to the same size and
    // keeps the polygon that came from the facts.
    ImageDataToImageTrailer(data, written);
    EXPECT_EQ(written.numberOfColumns, 120u);
    EXPECT_EQ(written.numberOfRows, 80u);
    EXPECT_EQ(written.canvasColumns, 120u);
    EXPECT_EQ(written.canvasRows, 80u);
    EXPECT_EQ(written.polygon.GetVertexRef(2), facts->polygon.GetVertexRef(2));
}
