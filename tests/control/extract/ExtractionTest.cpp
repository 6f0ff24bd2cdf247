// The extraction on its own, without a control: it draws a cut with the sources it is given,
// keeps the encoded bytes, and reports through its host; a failed extraction keeps the
// previous bytes and answers that no ImageExtracted is due.
#include "control/extract/Extraction.h"
#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/bmp/BMPDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using ViewerExtract::Extraction;
using ViewerExtract::ExtractSources;

constexpr int Width = 40;
constexpr int Height = 30;

class RecordingHost : public ViewerExtract::ExtractHost {
public:
    bool RenderCompassPicture(QVTImaging::ImageBitmap&) override {
        ++compassRequests;
        return false;
    }
    void ReportFailure(const std::wstring& text) override { failures.push_back(text); }
    void ReportFailure(const std::wstring& text, ReturnStatusPoolPtr&) override {
        failures.push_back(text);
    }

    int compassRequests = 0;
    std::vector<std::wstring> failures;
};

// A marked pixel of the cut, blue green red.
constexpr int MarkX = 7;
constexpr int MarkY = 5;
constexpr BYTE Mark[3] = {0x20, 0x80, 0xC0};

// A white cut with the marked pixel.
std::shared_ptr<QVTImaging::ImageBitmap> MarkedCut() {
    auto cut = std::make_shared<QVTImaging::ImageBitmap>();
    EXPECT_TRUE(cut->Create(Width, Height, 1).IsSuccess());
    BYTE* pixel = cut->PixelAddress(MarkY, MarkX);
    std::copy(std::begin(Mark), std::end(Mark), pixel);
    return cut;
}

// The BMP bytes decoded by the project's reader.
QVTImaging::ImageBitmap DecodedBmp(std::vector<std::uint8_t> bytes) {
    QuorIO::QuorMemory stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    QVTImaging::ImageBitmap bitmap;
    EXPECT_TRUE(QVTBMP::LoadFromStream(stream, header, bits).IsSuccess());
    if (header) {
        EXPECT_TRUE(bitmap.AttachWithHeader(header->bmiHeader, bits).IsSuccess());
    }
    return bitmap;
}

// A view and image data of the cut's size, nothing drawn over it.
ExtractSources PlainSources() {
    ExtractSources sources;
    static const QuorvantelInternalUseOnlyTypes::ImageViewInfo view(XYPair<unsigned>(Width, Height),
                                                                    XYPair<int>(Width, Height));
    sources.view = &view;
    sources.imageData =
        std::make_shared<QuorvantelInternalUseOnlyTypes::ImageData>(GlobalCoordSys());
    return sources;
}

// BMP, no overlays, copyright or compass, no watermark.
void PlainBmp(Extraction& extraction) {
    ASSERT_EQ(extraction.SetExtractToolOptions(0, 93, 0, 1, 1, 1), 0);
}

struct BuildCase {
    const char* name;
    std::function<void(ExtractSources&, std::shared_ptr<QVTImaging::ImageBitmap>&, XYPair<double>&)>
        change;
    bool extracted;
    std::vector<std::wstring> failures;
};

const std::vector<BuildCase>& BuildCases() {
    static const std::vector<BuildCase> cases = {
        {"AWholeCutIsEncoded", [](auto&, auto&, auto&) {}, true, {}},
        {"AnEmptySizeIsReported",
         [](auto&, auto&, XYPair<double>& size) { size.y = 0.0; },
         false,
         {L"Invalid image extraction size."}},
        {"AnEmptyCutStopsSilently",
         [](auto&, auto& cut, auto&) { cut = std::make_shared<QVTImaging::ImageBitmap>(); },
         false,
         {}},
        {"NoViewIsReported",
         [](ExtractSources& s, auto&, auto&) { s.view = nullptr; },
         false,
         {L"Source image view does not exist for extract image."}},
        {"NoImageDataIsReported",
         [](ExtractSources& s, auto&, auto&) { s.imageData.reset(); },
         false,
         {L"Source image data does not exist for extract image."}},
    };
    return cases;
}

class ExtractionBuild : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ExtractionBuild, KeepsANewImageOrThePreviousOne) {
    const BuildCase& test = BuildCases()[GetParam()];
    Extraction extraction;
    PlainBmp(extraction);
    const std::vector<std::uint8_t> previous{1, 2, 3};
    ASSERT_TRUE(extraction.StoreExtractedImage(previous));
    ExtractSources sources = PlainSources();
    std::shared_ptr<QVTImaging::ImageBitmap> cut = MarkedCut();
    XYPair<double> size(Width, Height);
    test.change(sources, cut, size);
    RecordingHost host;

    EXPECT_EQ(extraction.BuildExtractImage(host, sources, cut, XYPair<double>(0, 0), size),
              test.extracted);
    EXPECT_EQ(host.failures, test.failures);
    std::vector<std::uint8_t> kept(extraction.GetExtractedImageLength());
    ASSERT_EQ(extraction.GetExtractedJPEG(kept), 0);
    if (!test.extracted) {
        EXPECT_EQ(kept, previous);
        return;
    }
    // The cut's pixels, the mark where it was.
    const QVTImaging::ImageBitmap decoded = DecodedBmp(kept);
    ASSERT_EQ(decoded.Width(), Width);
    ASSERT_EQ(decoded.Height(), Height);
    const BYTE* mark = decoded.PixelAddress(MarkY, MarkX);
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(std::equal(std::begin(Mark), std::end(Mark), mark));
    EXPECT_EQ(decoded.PixelAddress(MarkY, MarkX + 1)[0], 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractionBuild,
                         ::testing::Range<std::size_t>(0, BuildCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(BuildCases()[info.param].name);
                         });

// A compass without its picture is rendered through the host only when the options ask for
// the compass; without a rose the extract is made without one.
TEST(ExtractionCompass, IsAskedOfTheHostOnlyWhenWanted) {
    for (const short disableCompass : {0, 1}) {
        SCOPED_TRACE(disableCompass);
        Extraction extraction;
        ASSERT_EQ(extraction.SetExtractToolOptions(0, 93, 0, 1, disableCompass, 1), 0);
        const QVTDrawing::WatermarkDrawingObject compass;
        ExtractSources sources = PlainSources();
        sources.compass = &compass;
        RecordingHost host;
        EXPECT_TRUE(extraction.BuildExtractImage(host, sources, MarkedCut(), XYPair<double>(0, 0),
                                                 XYPair<double>(Width, Height)));
        EXPECT_EQ(host.compassRequests, disableCompass == 0 ? 1 : 0);
        EXPECT_TRUE(host.failures.empty());
        EXPECT_GT(extraction.GetExtractedImageLength(), 0u);
    }
}

} // namespace
