// The extraction tool driven through the headless host on an ortho sample: what the container
// receives (ImageExtracted and the encoded bytes) and what the window shows afterwards.
#include "control/events/ControlEvents.h"
#include "control/object/QuorvantelViewerCtrl.h"
#include "drawing/overlays/BuiltinLogos.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/bmp/BMPDecoder.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "imaging/jpeg2000/LoadJpeg2000.h"
#include "imaging/tiff/TIFFDecoder.h"
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>
#include <openjpeg.h>
#include <tiffio.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

using viewertest::EventValue;
using viewertest::ViewerInHost;

namespace {

// Dispatch ids used with test_support::Put, test_support::Call and viewer.CallI4 to reach the
// control's Tool property and its three extract methods. ExtractTool is the Tool value that turns
// on extraction.
constexpr DISPID ToolId = 5;
constexpr DISPID SetExtractToolOptionsId = 61;
constexpr DISPID GetExtractedJPEGId = 62;
constexpr DISPID GetExtractedImageLengthId = 63;
constexpr DISPID ImageExtractedEvent = ControlEvents::EventId::ImageExtracted;
constexpr int ExtractTool = 9;

// The arguments of SetExtractToolOptions.
struct Options {
    short watermarkLevel = 0;
    short quality = 93;
    short includeOverlays = 0;
    short disableCopyright = 1;
    short disableCompass = 1;
    short imageType = 1; // BMP
};

// A region of the image: the first pixel and the size.
struct Region {
    // width and height count both end pixels, as DraggedRegion builds them.
    int x, y, width, height;
};

// Each test loads a sample into a ViewerInHost, selects the extract tool and sets options. It then
// drags or double-clicks and reads the result back through Length, GetExtracted and the
// ImageExtracted events.
class ExtractToolTest : public ::testing::Test {
protected:
    // ASSERT_EQ inside this void helper only returns from the helper on failure; the calling test
    // goes on. The pump lets the tool change settle, and clearing the events afterwards keeps
    // loading and tool events out of ExtractedEvents.
    void LoadOrtho(std::uint32_t width = 600, std::uint32_t height = 450,
                   sampleimages::PixelFormat format = sampleimages::PixelFormat::Jpeg,
                   sampleimages::Storage storage = sampleimages::Storage::Direct) {
        sampleimages::SampleRequest spec;
        spec.name = L"ortho";
        spec.width = width;
        spec.height = height;
        spec.format = format;
        spec.storage = storage;
        spec.model = sampleimages::OrthoSetup{0.5, {5.0, 5.0}};
        // sample keeps the image path so that tests can decode the source pixels independently of
        // the control.
        sample = viewer.Write(spec);
        ASSERT_EQ(viewer.Load(sample.imagePath), 0);
        EXPECT_EQ(test_support::Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(ExtractTool)),
                  S_OK);
        viewer.host->Pump();
        viewer.ClearEvents();
    }
    // The six fields go out as I2 values in the order the method takes them, and the call must
    // return 0.
    void SetOptions(const Options& options) {
        EXPECT_EQ(
            viewer.CallI4(SetExtractToolOptionsId, {ScopedVariant::I2(options.watermarkLevel),
                                                    ScopedVariant::I2(options.quality),
                                                    ScopedVariant::I2(options.includeOverlays),
                                                    ScopedVariant::I2(options.disableCopyright),
                                                    ScopedVariant::I2(options.disableCompass),
                                                    ScopedVariant::I2(options.imageType)}),
            0);
    }
    // This is 0 while nothing has been extracted, as the test of small drags checks.
    LONG Length() { return viewer.CallI4(GetExtractedImageLengthId); }
    // GetExtractedJPEG with the buffer length: its answer and the bytes handed out.
    LONG GetExtracted(LONG bufferLength, std::vector<std::uint8_t>& bytes) {
        // target is passed by reference as a VARIANT for the method to fill with a byte SAFEARRAY,
        // while result carries the method's own return code.
        ScopedVariant target;
        ScopedVariant result;
        EXPECT_EQ(test_support::Call(
                      viewer.Dispatch(), GetExtractedJPEGId,
                      {ScopedVariant::Ref(VT_VARIANT, &target), ScopedVariant::I4(bufferLength)},
                      &result),
                  S_OK);
        // Cleared first, so a call that hands out no byte array, such as the E_FAIL case, leaves
        // bytes empty rather than holding an earlier image.
        bytes.clear();
        if (target.vt == (VT_ARRAY | VT_UI1)) {
            const auto* data = static_cast<const std::uint8_t*>(target.parray->pvData);
            // Only the first dimension's element count is read, so the array is taken as
            // one-dimensional. The first test shows that a buffer 10 bytes shorter yields exactly
            // that many leading bytes, and a buffer 10 bytes longer yields the whole image with no
            // padding.
            bytes.assign(data, data + target.parray->bound.cElements);
        }
        return result.lVal;
    }
    // Asks for exactly Length() bytes, so the whole encoded image comes back and the call must
    // return 0.
    std::vector<std::uint8_t> Extracted() {
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(GetExtracted(Length(), bytes), 0);
        return bytes;
    }
    // Events are not cleared here, so the result holds every ImageExtracted event since the last
    // ClearEvents. Each event's value is the encoded length.
    std::vector<EventValue> ExtractedEvents() const {
        std::vector<EventValue> events;
        for (const EventValue& event : viewer.Events())
            if (event.id == ImageExtractedEvent)
                events.push_back(event);
        return events;
    }
    // The extracted bytes as a file of the extension in the test's folder.
    std::wstring WriteExtracted(const std::string& name) {
        // The same bytes go to disk so that libtiff and OpenJPEG can open them by path.
        const std::vector<std::uint8_t> bytes = Extracted();
        viewer.folder.WriteFile(name, std::string(bytes.begin(), bytes.end()));
        return viewer.folder.Wide(name);
    }
    // The extract decoded by the project's own reader of the type.
    QVTImaging::ImageBitmap DecodedExtract(short imageType = 1) {
        std::vector<std::uint8_t> bytes = Extracted();
        // The stream points into bytes, which stays alive until the function returns, after the
        // decode.
        QuorIO::QuorMemory stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        std::shared_ptr<BITMAPINFO> header;
        QVTImaging::PixelBuffer bits;
        ReturnStatusPoolPtr status;
        switch (imageType) {
        case 1:
            status = QVTBMP::LoadFromStream(stream, header, bits);
            break;
        case 2:
            status = QVTTIFF::LoadFromStream(stream, header, bits);
            break;
        case 3:
            status = QVTJPEG2000::LoadJpeg2000::LoadFromStream(0, stream, header, bits);
            break;
        default:
            status = QVTJPEG::LoadFromStream(stream, header, bits);
            break;
        }
        QVTImaging::ImageBitmap bitmap;
        // The type is streamed into the failure message. On failure the bitmap is returned
        // unattached, and header is not dereferenced.
        EXPECT_TRUE(status.IsSuccess()) << imageType;
        if (status.IsSuccess()) {
            EXPECT_TRUE(bitmap.AttachWithHeader(header->bmiHeader, bits).IsSuccess());
        }
        return bitmap;
    }
    // The image pixels a window drag from a to b covers, as the tool measures it.
    Region DraggedRegion(POINT a, POINT b) {
        // Both window points go through the control's own view transform, so the region matches
        // whatever zoom and offset are current.
        auto& view = *viewer.Control().GetViewInfo();
        const XYPair<double> p = view.ViewToImage(XYPair<int>(a.x, a.y));
        const XYPair<double> q = view.ViewToImage(XYPair<int>(b.x, b.y));
        // min and max order the corners, so a drag in any direction gives the same region.
        // Truncating to int and adding 1 counts both edge pixels: image x of 10.7 and 40.2 give x0
        // 10, x1 40 and width 31.
        const int x0 = static_cast<int>(std::min(p.x, q.x));
        const int y0 = static_cast<int>(std::min(p.y, q.y));
        const int x1 = static_cast<int>(std::max(p.x, q.x));
        const int y1 = static_cast<int>(std::max(p.y, q.y));
        return Region{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    // A drag well after the last click, so that its press is no double-click.
    // Two drags whose BMP extracts are the source's regions, pixel for pixel.
    void ExpectSourceRegions();
    void Drag(POINT from, POINT to) {
        // Advancing the host clock by 2000 first means a drag right after a click is not taken as
        // its second click. The pump delivers the extraction and its event before the caller reads
        // them.
        viewer.host->Advance(2000);
        viewer.host->Drag(from, to, 4);
        viewer.host->Pump();
    }

    ViewerInHost viewer;
    sampleimages::SampleResult sample;
};

// How many pixels of the bitmap differ from the source's region.
int MismatchesWithSource(const QVTImaging::ImageBitmap& extract,
                         const QVTImaging::ImageBitmap& source, const Region& region) {
    // Extract pixel (x, y) is compared with source pixel (region.x + x, region.y + y), on blue,
    // green and red only. Callers check the extract size against the region first, so reads stay
    // inside the source.
    int mismatches = 0;
    for (int y = 0; y < extract.Height(); ++y)
        for (int x = 0; x < extract.Width(); ++x) {
            const viewertest::Bgr a = viewertest::BitmapBgr(extract, x, y);
            const viewertest::Bgr b = viewertest::BitmapBgr(source, region.x + x, region.y + y);
            if (a.blue != b.blue || a.green != b.green || a.red != b.red)
                ++mismatches;
        }
    return mismatches;
}

// Both bitmaps are read at the same coordinates, comparing the three colour channels only.
bool SamePixel(const QVTImaging::ImageBitmap& a, const QVTImaging::ImageBitmap& b, int x, int y) {
    const viewertest::Bgr p = viewertest::BitmapBgr(a, x, y);
    const viewertest::Bgr q = viewertest::BitmapBgr(b, x, y);
    return p.blue == q.blue && p.green == q.green && p.red == q.red;
}

} // namespace

// Options are never set here, so the type handed out is the control's default. The test checks
// that it is JPEG by the FF D8 start-of-image marker and decodes it as type 4, which falls to the
// JPEG branch.
TEST_F(ExtractToolTest, DragFiresTheLengthAndHandsOutAJpegByDefault) {
    LoadOrtho();
    viewer.HideOverlays();
    viewer.host->Pump();
    // The baseline is taken after hiding overlays and pumping, so later comparisons see only the
    // focus rectangle appear and go.
    const platform::WindowPixels before = viewer.Pixels();
    const POINT from{60, 50};
    const POINT to{260, 200};
    const Region region = DraggedRegion(from, to);

    // Press, move and release are sent one by one instead of through Drag, so the window can be
    // sampled while the button is still down.
    viewer.host->MouseDown(from);
    viewer.host->MouseMove({160, 120});
    // The focus rectangle shows while the button is held.
    EXPECT_NE(viewer.Pixels().pixels, before.pixels);
    viewer.host->MouseMove(to);
    viewer.host->MouseUp(to);
    viewer.host->Pump();

    const std::vector<EventValue> events = ExtractedEvents();
    ASSERT_EQ(events.size(), 1u);
    const LONG length = Length();
    EXPECT_GT(length, 1000);
    // The event's value must equal the length reported afterwards.
    EXPECT_EQ(events[0].value, static_cast<double>(length));
    // The rectangle is gone again.
    EXPECT_EQ(viewer.Pixels().pixels, before.pixels);

    std::vector<std::uint8_t> bytes;
    // Three reads follow: the exact length, 10 bytes short and 10 bytes over. The short read must
    // be a prefix of the full image, and the long read must be the full image and no more.
    ASSERT_EQ(GetExtracted(length, bytes), 0);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(length));
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    std::vector<std::uint8_t> part;
    ASSERT_EQ(GetExtracted(length - 10, part), 0);
    EXPECT_EQ(part.size(), static_cast<std::size_t>(length - 10));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), bytes.begin()));
    ASSERT_EQ(GetExtracted(length + 10, part), 0);
    EXPECT_EQ(part, bytes);

    const QVTImaging::ImageBitmap decoded = DecodedExtract(4);
    EXPECT_EQ(decoded.Width(), region.width);
    EXPECT_EQ(decoded.Height(), region.height);
}

TEST_F(ExtractToolTest, EveryTypeDecodesWithOurReadersAndTheReferenceLibraries) {
    LoadOrtho();
    const POINT from{300, 40};
    const POINT to{100, 250}; // dragged up and to the left
    const Region region = DraggedRegion(from, to);
    struct Case {
        short imageType;
        const char* name;
    };
    for (const Case c : {Case{1, "e.bmp"}, Case{2, "e.tif"}, Case{3, "e.jp2"}}) {
        SCOPED_TRACE(c.name);
        Options options;
        options.imageType = c.imageType;
        options.watermarkLevel = 2;
        options.includeOverlays = 1;
        options.disableCompass = 0;
        options.disableCopyright = 0;
        SetOptions(options);
        // Events are cleared each time round, so the assert counts only this iteration's
        // extraction.
        viewer.ClearEvents();
        Drag(from, to);
        ASSERT_EQ(ExtractedEvents().size(), 1u);
        (void)WriteExtracted(c.name);
        const QVTImaging::ImageBitmap decoded = DecodedExtract(c.imageType);
        EXPECT_EQ(decoded.Width(), region.width);
        EXPECT_EQ(decoded.Height(), region.height);
        const std::string file = viewer.folder.Native(c.name);
        if (c.imageType == 2) {
            TIFF* tiff = TIFFOpen(file.c_str(), "r");
            ASSERT_NE(tiff, nullptr);
            std::uint32_t width = 0, height = 0;
            TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
            TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
            // TIFFReadRGBAImage fills a caller-owned raster of width times height 32-bit pixels.
            // The size_t operand keeps that product from overflowing in 32 bits, and the call
            // returns 1 on success.
            std::vector<std::uint32_t> raster(std::size_t{width} * height);
            EXPECT_EQ(TIFFReadRGBAImage(tiff, width, height, raster.data(), 0), 1);
            TIFFClose(tiff);
            EXPECT_EQ(width, static_cast<std::uint32_t>(region.width));
            EXPECT_EQ(height, static_cast<std::uint32_t>(region.height));
        }
        if (c.imageType == 3) {
            const std::vector<std::uint8_t> bytes = Extracted();
            // Offsets 4 and 5 hold the start of the first box type in a JP2 file. When they read
            // "jP", the JP2 decoder is used, otherwise the raw J2K codestream decoder.
            const bool jp2 = bytes.size() > 8 && bytes[4] == 'j' && bytes[5] == 'P';
            opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
            opj_dparameters_t parameters;
            opj_set_default_decoder_parameters(&parameters);
            ASSERT_TRUE(opj_setup_decoder(codec, &parameters));
            // The stream reads the file written above. Extracted() was fetched again only for the
            // signature check.
            opj_stream_t* stream = opj_stream_create_default_file_stream(file.c_str(), OPJ_TRUE);
            opj_image_t* image = nullptr;
            ASSERT_TRUE(opj_read_header(stream, codec, &image));
            EXPECT_TRUE(opj_decode(codec, stream, image));
            // x1 - x0 and y1 - y0 give the image size on the reference grid, and three components
            // means an RGB extract.
            EXPECT_EQ(static_cast<int>(image->x1 - image->x0), region.width);
            EXPECT_EQ(static_cast<int>(image->y1 - image->y0), region.height);
            EXPECT_EQ(image->numcomps, 3u);
            opj_image_destroy(image);
            opj_stream_destroy(stream);
            opj_destroy_codec(codec);
        }
    }
}

// With every option off, the BMP extract is compared with the source region pixel by pixel.
TEST_F(ExtractToolTest, WithoutOverlaysTheBmpIsTheSourceRegionPixelForPixel) {
    LoadOrtho();
    SetOptions(Options{});
    ExpectSourceRegions();
}

void ExtractToolTest::ExpectSourceRegions() {
    // The source is decoded straight from the sample file, independently of the control.
    const QVTImaging::ImageBitmap source = viewertest::DecodedPixels(sample.imagePath);
    for (const auto& [from, to] : {std::pair<POINT, POINT>{{37, 41}, {251, 190}},
                                   std::pair<POINT, POINT>{{390, 290}, {200, 150}}}) {
        // The region is computed before the drag from the same view transform the tool uses.
        const Region region = DraggedRegion(from, to);
        Drag(from, to);
        const QVTImaging::ImageBitmap extract = DecodedExtract();
        // ASSERT rather than EXPECT, so a size mismatch stops here before MismatchesWithSource
        // reads past the source.
        ASSERT_EQ(extract.Width(), region.width);
        ASSERT_EQ(extract.Height(), region.height);
        EXPECT_EQ(MismatchesWithSource(extract, source, region), 0);
    }
}

// A plain extract and a level-4 watermarked extract of the same drag are compared. Every pixel
// that differs must lie where the tiled logo is not the neutral grey 128.
TEST_F(ExtractToolTest, TheWatermarkChangesOnlyThePixelsUnderItsLogo) {
    LoadOrtho();
    const POINT from{50, 50};
    const POINT to{300, 220};
    SetOptions(Options{});
    Drag(from, to);
    const QVTImaging::ImageBitmap plain = DecodedExtract();
    Options marked;
    marked.watermarkLevel = 4;
    SetOptions(marked);
    Drag(from, to);
    const QVTImaging::ImageBitmap watermarked = DecodedExtract();
    ASSERT_EQ(watermarked.Width(), plain.Width());
    ASSERT_EQ(watermarked.Height(), plain.Height());

    // The logo is tiled from the top-left corner; at level 100 a logo byte of 128 is neutral.
    QVTImaging::ImageBitmap logo;
    // The logo is chosen for a size one pixel larger than the extract in each direction. The test
    // then requires that logo to be no wider than the extract.
    ASSERT_TRUE(QVTDrawing::SelectWatermarkLogo(static_cast<unsigned>(plain.Width()) + 1,
                                                static_cast<unsigned>(plain.Height()) + 1, logo)
                    .IsSuccess());
    ASSERT_LE(logo.Width(), plain.Width());
    int changed = 0;
    int outside = 0;
    for (int y = 0; y < plain.Height(); ++y)
        for (int x = 0; x < plain.Width(); ++x) {
            if (SamePixel(plain, watermarked, x, y))
                continue;
            ++changed;
            // PixelAddress takes the row first. Tiling from the top-left means logo column x mod
            // width: with a 64-pixel-wide logo, extract column 130 falls on logo column 2.
            const BYTE* under = logo.PixelAddress(y % logo.Height(), x % logo.Width());
            if (under[0] == 128 && under[1] == 128 && under[2] == 128)
                ++outside;
        }
    // More than 100 changed pixels shows the watermark was actually applied, and zero outside
    // shows it touched nothing under neutral logo bytes.
    EXPECT_GT(changed, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(ExtractToolTest, DoubleClickExtractsTheVisiblePart) {
    // A 900 by 700 image is larger than the window, so the visible part fills the window and the
    // extract should have the window's size.
    LoadOrtho(900, 700);
    viewer.HideOverlays();
    SetOptions(Options{});
    viewer.host->Pump();
    const platform::WindowPixels window = viewer.Pixels();
    // Two clicks with no clock advance between them form the double-click that extracts the
    // visible part.
    viewer.host->Click({120, 100});
    viewer.host->Click({120, 100});
    viewer.host->Pump();
    ASSERT_EQ(ExtractedEvents().size(), 1u);
    // At zoom 1 the extract is what the window shows.
    const QVTImaging::ImageBitmap extract = DecodedExtract();
    ASSERT_EQ(extract.Width(), static_cast<LONG>(window.width));
    ASSERT_EQ(extract.Height(), static_cast<LONG>(window.height));
    int mismatches = 0;
    for (int y = 0; y < extract.Height(); ++y)
        for (int x = 0; x < extract.Width(); ++x) {
            const viewertest::Bgr a = viewertest::BitmapBgr(extract, x, y);
            const viewertest::Bgr b = viewertest::WindowBgr(window, x, y);
            if (a.blue != b.blue || a.green != b.green || a.red != b.red)
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
}

// Each kind of loader: the whole file decoded, a JPEG 2000 region, tiles.
class ExtractAtTheEdgeTest : public ExtractToolTest,
                             public ::testing::WithParamInterface<
                                 std::pair<sampleimages::PixelFormat, sampleimages::Storage>> {};

// A 300 by 200 image sits in a larger window. A drag that ends past the last pixel must be clipped
// to column 299 and row 199, and a drag that stays inside must be exact.
TEST_P(ExtractAtTheEdgeTest, ARectanglePastTheEdgeEndsAtTheLastColumnAndRow) {
    LoadOrtho(300, 200, GetParam().first, GetParam().second);
    SetOptions(Options{});
    const QVTImaging::ImageBitmap source = viewertest::DecodedPixels(sample.imagePath);
    // The window is larger than the image: drags from inside past its corner, then inside it.
    const XYPair<int> last = viewer.Control().GetViewInfo()->ImageToView(XYPair<double>(299, 199));
    ASSERT_LT(last.x, 390);
    ASSERT_LT(last.y, 280);
    const POINT from{last.x - 100, last.y - 60};
    Drag(from, {395, 290});
    // Dragging from a point to itself gives just the image pixel under the start, whose x and y
    // are the extract's origin. If dragged.x is 180, the expected width is 300 - 180 = 120.
    const Region dragged = DraggedRegion(from, from);
    QVTImaging::ImageBitmap extract = DecodedExtract();
    EXPECT_EQ(extract.Width(), 300 - dragged.x);
    EXPECT_EQ(extract.Height(), 200 - dragged.y);
    EXPECT_EQ(MismatchesWithSource(extract, source,
                                   Region{dragged.x, dragged.y, extract.Width(), extract.Height()}),
              0);

    const POINT to{last.x - 20, last.y - 10};
    const Region inside = DraggedRegion(from, to);
    Drag(from, to);
    extract = DecodedExtract();
    ASSERT_EQ(extract.Width(), inside.width);
    ASSERT_EQ(extract.Height(), inside.height);
    EXPECT_EQ(MismatchesWithSource(extract, source, inside), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Loaders, ExtractAtTheEdgeTest,
    ::testing::Values(std::pair{sampleimages::PixelFormat::Jpeg, sampleimages::Storage::Direct},
                      std::pair{sampleimages::PixelFormat::Jpeg2000, sampleimages::Storage::Direct},
                      std::pair{sampleimages::PixelFormat::Jpeg, sampleimages::Storage::Tiled}));

// None of the three drags may extract: one is 3 pixels wide, one is 2 pixels tall, and one lies
// wholly left of the image. No event fires, the length stays 0 and GetExtracted returns E_FAIL.
TEST_F(ExtractToolTest, SmallDragsAndRectanglesOffTheImageExtractNothing) {
    LoadOrtho(300, 200);
    const XYPair<int> first = viewer.Control().GetViewInfo()->ImageToView(XYPair<double>(0, 0));
    // The image must start more than 20 pixels in, so the third drag, from first.x - 15 to first.x
    // - 2, stays inside the window yet left of the image.
    ASSERT_GT(first.x, 20);
    Drag({150, 150}, {153, 190}); // 3 pixels across
    Drag({150, 150}, {190, 152});
    Drag({first.x - 15, 20}, {first.x - 2, 280}); // left of the image
    EXPECT_TRUE(ExtractedEvents().empty());
    EXPECT_EQ(Length(), 0);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(GetExtracted(100, bytes), E_FAIL);
}

// After each kind of extraction, a later click must leave the window just as a forced redraw
// paints it, so no focus rectangle or extraction drawing may linger.
TEST_F(ExtractToolTest, AfterAnExtractionTheNextPressAndReleaseLeaveAFreshRender) {
    LoadOrtho(900, 700);
    Options options;
    options.watermarkLevel = 3;
    options.includeOverlays = 1;
    options.disableCopyright = 0;
    options.disableCompass = 0;
    SetOptions(options);
    // A drag, then a double-click: each extraction followed by a press and release.
    const auto extractByDrag = [this] { Drag({40, 40}, {380, 280}); };
    const auto extractByDoubleClick = [this] {
        // The clock advance keeps the first click from pairing with the release of the previous
        // action.
        viewer.host->Advance(2000);
        viewer.host->Click({200, 150});
        viewer.host->Click({200, 150});
    };
    std::size_t extractions = 0;
    for (const auto& extract :
         {std::function<void()>(extractByDrag), std::function<void()>(extractByDoubleClick)}) {
        extract();
        // Events are not cleared between iterations, so the expected count is 1 after the drag and
        // 2 after the double-click.
        ASSERT_EQ(ExtractedEvents().size(), ++extractions);
        viewer.host->Advance(2000);
        viewer.host->Click({100, 120});
        viewer.host->Pump();
        const platform::WindowPixels afterClick = viewer.Pixels();
        // The forced redraw repaints the whole control. Any difference from the capture taken
        // after the click means the click left stale pixels.
        viewer.CallVoid(viewertest::RedrawControlId);
        viewer.host->Pump();
        EXPECT_EQ(afterClick.pixels, viewer.Pixels().pixels) << extractions;
    }
}

TEST_F(ExtractToolTest, TheCompassShowsInTheExtractWhileTheWindowKeepsItOff) {
    LoadOrtho();
    viewer.HideOverlays();
    viewer.host->Pump();
    const platform::WindowPixels before = viewer.Pixels();
    const bool compassHidden = viewer.Control().GetCompassOverlay()->hidden;
    const bool copyrightHidden = viewer.Control().GetCopyrightOverlay()->hidden;
    Options options;
    options.disableCompass = 0;
    options.disableCopyright = 0;
    SetOptions(options);
    const POINT from{20, 20};
    const POINT to{380, 280};
    const Region region = DraggedRegion(from, to);
    Drag(from, to);
    const QVTImaging::ImageBitmap extract = DecodedExtract();
    const QVTImaging::ImageBitmap source = viewertest::DecodedPixels(sample.imagePath);
    EXPECT_GT(MismatchesWithSource(extract, source, region), 200);
    EXPECT_EQ(viewer.Control().GetCompassOverlay()->hidden, compassHidden);
    EXPECT_EQ(viewer.Control().GetCopyrightOverlay()->hidden, copyrightHidden);
    EXPECT_EQ(viewer.Pixels().pixels, before.pixels);
}

// Whatever the window showed before, an extract with the compass shows the rose of the image
// it was cut from: the same as one cut while the window shows that image's compass.
TEST_F(ExtractToolTest, TheExtractShowsTheCompassOfItsOwnImage) {
    // Writes an oblique 900 by 700 sample whose camera has the given bearing and returns its path.
    const auto facing = [this](const std::wstring& name, double bearing) {
        sampleimages::SampleRequest spec = viewertest::ObliqueSample(name, 900, 700);
        sampleimages::CameraSetup camera;
        camera.bearing = bearing;
        spec.model = camera;
        return viewer.Write(spec).imagePath;
    };
    const std::wstring earlier = facing(L"earlier", 0.0);
    const std::wstring turned = facing(L"turned", 30.0);
    const auto showCompass = [this](bool on) {
        EXPECT_EQ(test_support::Put(viewer.Dispatch(), viewertest::DisplayCompassId,
                                    ScopedVariant::Bool(on)),
                  S_OK);
    };
    const auto load = [this](const std::wstring& path) {
        // Each load unloads the current image first, and the unload must return 0.
        EXPECT_EQ(viewer.CallI4(viewertest::UnloadId), 0);
        ASSERT_EQ(viewer.Load(path), 0);
    };
    // The tool is set by hand because LoadOrtho is not used here.
    EXPECT_EQ(test_support::Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(ExtractTool)), S_OK);
    Options options;
    options.disableCompass = 0;
    SetOptions(options);
    const auto extract = [this] {
        Drag({20, 20}, {380, 280});
        return Extracted();
    };

    // The reference extract is cut while the window shows the turned image's own compass.
    showCompass(true);
    load(turned);
    const std::vector<std::uint8_t> reference = extract();
    ASSERT_FALSE(reference.empty());

    struct Case {
        const char* name;
        std::function<void()> before; // what happens before the turned image is loaded
    };
    const Case cases[] = {
        {"an earlier image's compass shown", [&] { load(earlier); }},
        {"no compass rendered since", [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In each case the compass is switched off before the turned image loads, so the window
        // never draws that image's rose, and the extract must still match the reference.
        showCompass(true);
        c.before();
        showCompass(false);
        load(turned);
        EXPECT_EQ(extract(), reference);
    }
}

// BuildExtractImage is called directly with bad input. Neither call may fire an event or replace
// the image stored by the earlier drag.
TEST_F(ExtractToolTest, AFailedExtractionKeepsThePreviousImageAndFiresNothing) {
    LoadOrtho();
    SetOptions(Options{});
    Drag({40, 40}, {200, 200});
    const LONG length = Length();
    ASSERT_GT(length, 0);
    viewer.ClearEvents();
    CQuorvantelViewerCtrl& control = viewer.Control();
    auto cut = std::make_shared<QVTImaging::ImageBitmap>();
    ASSERT_TRUE(cut->Create(10, 10, 1).IsSuccess());
    // The corners (0, 0) and (0, 10) span zero width, which must set the size error.
    control.BuildExtractImage(cut, XYPair<double>(0, 0), XYPair<double>(0, 10));
    EXPECT_EQ(control.GetLastErrorString(), L"Invalid image extraction size.");
    // An empty cut stops without a message.
    control.ClearLastError();
    control.BuildExtractImage(std::make_shared<QVTImaging::ImageBitmap>(), XYPair<double>(0, 0),
                              XYPair<double>(10, 10));
    EXPECT_EQ(control.GetLastErrorString(), L"");
    EXPECT_TRUE(ExtractedEvents().empty());
    EXPECT_EQ(Length(), length);
}

// The event comes once the new image is kept: a container that reads it inside ImageExtracted
// gets the image the event announces, not the one before.
TEST_F(ExtractToolTest, InsideImageExtractedTheContainerReadsTheNewImage) {
    LoadOrtho();
    SetOptions(Options{});
    Drag({40, 40}, {120, 100});
    const std::vector<std::uint8_t> first = Extracted();
    ASSERT_FALSE(first.empty());
    std::vector<std::uint8_t> inside;
    // The sink calls reaction with each event id as it fires, so Extracted() runs inside the
    // ImageExtracted handler.
    viewer.sink.reaction = [&](DISPID id) {
        if (id == ImageExtractedEvent)
            inside = Extracted();
    };
    Drag({40, 40}, {300, 250});
    // Reset so later events run no handler.
    viewer.sink.reaction = nullptr;
    const std::vector<EventValue> events = ExtractedEvents();
    ASSERT_FALSE(events.empty());
    // The bytes read inside the handler must match the event's length, differ from the first
    // extract and equal a read made afterwards.
    EXPECT_EQ(events.back().value, static_cast<double>(inside.size()));
    EXPECT_NE(inside, first);
    EXPECT_EQ(inside, Extracted());
}

// Drawn in bands of a few rows, the extract equals the one drawn in a single band: layers (a
// wide line, a polygon with a dashed outline and a hatch, round dots), the compass, the
// watermark's tiles and the copyright line all cross band borders.
TEST_F(ExtractToolTest, TheExtractDrawnInBandsEqualsTheOneDrawnWhole) {
    LoadOrtho();
    const POINT from{20, 20};
    const POINT to{380, 280};
    const Region region = DraggedRegion(from, to);
    CQuorvantelViewerCtrl& control = viewer.Control();
    QVTImaging::Image& image = *control.GetImage();
    // Fractions of the region map to image pixels, then to ground through PixelToGround, with y
    // passed as latitude and x as longitude. A fraction of (0.5, 0.5) lands on the region's
    // centre.
    const auto addLayer = [&](const std::vector<XYPair<double>>& fractions, short width,
                              short type) {
        std::vector<double> latitudes;
        std::vector<double> longitudes;
        for (const XYPair<double>& f : fractions) {
            const Location ground = image.PixelToGround(
                XYPair<double>(region.x + f.x * region.width, region.y + f.y * region.height));
            latitudes.push_back(ground.y);
            longitudes.push_back(ground.x);
        }
        const int id = control.CreateLayerPoints(
            0x2040C0, width, static_cast<int>(latitudes.size()), latitudes, longitudes);
        EXPECT_EQ(control.SetLayerType(id, type), 0);
        EXPECT_EQ(control.SetLayerVisible(id, true), 0);
        return id;
    };
    addLayer({{0.05, 0.02}, {0.9, 0.97}, {0.3, 0.61}, {0.71, 0.13}}, 5, QVTDrawing::LayerLine);
    const int polygon =
        addLayer({{0.1, 0.3}, {0.8, 0.1}, {0.95, 0.7}, {0.2, 0.9}}, 1, QVTDrawing::LayerPolygon);
    EXPECT_EQ(control.SetLayerLineStyle(polygon, PS_DASH, false), 0);
    EXPECT_EQ(control.SetLayerFillStyle(polygon, HS_DIAGCROSS, false), 0);
    addLayer({{0.5, 0.5}, {0.25, 0.123}, {0.6, 0.377}}, 7, QVTDrawing::LayerPoints);

    Options options;
    // The first extract uses the defaults, with no overlays, as the baseline that the overlay
    // extracts must differ from.
    SetOptions(options);
    Drag(from, to);
    const std::vector<std::uint8_t> plain = Extracted();
    options.watermarkLevel = 4;
    options.includeOverlays = 1;
    options.disableCompass = 0;
    options.disableCopyright = 0;
    SetOptions(options);
    std::vector<std::uint8_t> whole;
    // The first pass uses the region's full height, so the extract is drawn as one band and kept
    // as whole. The passes with 8, 24 and 13 rows must give the same bytes.
    for (const int rows : {region.height, 8, 24, 13}) {
        SCOPED_TRACE(rows);
        control.SetExtractBandRows(rows);
        Drag(from, to);
        const std::vector<std::uint8_t> banded = Extracted();
        if (whole.empty()) {
            whole = banded;
            // Both are BMPs of the same region, so their sizes must agree.
            ASSERT_EQ(whole.size(), plain.size());
            // inner_product with plus and not_equal_to counts positions where the bytes differ:
            // {1, 2, 3} against {1, 5, 6} gives 2. More than a quarter differing shows the layers
            // and overlays really reach the banded extract.
            const auto differing =
                std::inner_product(whole.begin(), whole.end(), plain.begin(), std::size_t{0},
                                   std::plus<>(), std::not_equal_to<>());
            EXPECT_GT(differing, whole.size() / 4);
            continue;
        }
        EXPECT_EQ(banded, whole);
    }
}
