/*
 * Checks WriteImage, which encodes a bottom-up DIB of 24 or 32 bits into a JP2 file in a
 * QuorMemory stream, with one quality layer for each bit rate given. The helpers walk the JP2
 * boxes to find how long the code-stream is, and parse its COD marker segment to read back the
 * coding choices. OpenJPEG decodes the output so the pixels can be compared. Further tests cover
 * rejected input, SaveToDestination, a stream too small for the file, and the coding defaults
 * taken from the colour description and component sampling.
 */
#include "imaging/jpeg2000/JPEG2000Encoder.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/jpeg2000/JPEG2000ImageTable.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "imaging/jpeg2000/JPEG2000Rendering.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Jpeg2000TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace QVTJPEG2000;
using namespace QVTJPEG2000Internal;

// The bit rates of the four quality levels, largest file first.
const std::vector<double> kAllRates = {0.07, 0.2, 0.5, 1.8, 3.0, 5.5, 10.0};

// Takes the first layers entries of kAllRates, so layers must be between 1 and 7; for example 4
// gives 0.07, 0.2, 0.5 and 1.8.
std::vector<double> RatesOfQuality(int layers) {
    return std::vector<double>(kAllRates.begin(), kAllRates.begin() + layers);
}

// Copies the whole stream, whatever its position. GetSize is not const, hence the const_cast, and
// a size of 0 gives an empty string without touching GetData.
std::string Bytes(const QuorIO::QuorMemory& stream) {
    std::uint32_t size = 0;
    EXPECT_TRUE(const_cast<QuorIO::QuorMemory&>(stream).GetSize(size).IsSuccess());
    return size == 0 ? std::string()
                     : std::string(reinterpret_cast<const char*>(stream.GetData()), size);
}

// A failure is recorded with its status code, but whatever bytes were written are still returned
// to the caller.
std::string Encode(const j2ktest::Dib& dib, const std::vector<double>& rates) {
    QuorIO::QuorMemory stream;
    ReturnStatusPoolPtr status = WriteImage(stream, dib.header, dib.bits, rates);
    EXPECT_TRUE(status.IsSuccess()) << status.Code();
    return Bytes(stream);
}

// Reads four bytes from at, high byte first, so 00 00 00 0C gives 12. The caller must make sure at
// + 4 is within the string.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The length of the code-stream in the "jp2c" box; 0 when there is none.
std::size_t CodestreamLength(const std::string& file) {
    // Each JP2 box starts with a 4-byte length and a 4-byte type, and the loop jumps from box to
    // box by length. It stops while both fields still fit.
    for (std::size_t at = 0; at + 8 <= file.size();) {
        const std::uint32_t length = BigEndian(file, at);
        if (file.compare(at + 4, 4, "jp2c") == 0)
            return (length == 0 ? file.size() - at : length) - 8;
        // A length below 8 (such as 1, the extended-length form) cannot be stepped over, so the
        // search gives up with 0.
        if (length < 8)
            return 0;
        at += length;
    }
    return 0;
}

// The default coding style as the COD marker segment of the code-stream states it.
struct CodingStyle {
    bool found = false;
    int style = 0; // Scod: 1 precincts, 2 SOP, 4 EPH
    // A value of -1 means the field was never read.
    int order = -1;
    int layers = 0;
    int mct = -1;
    int levels = -1;
    // The marker stores each code-block size exponent minus 2, and the reader adds the 2 back, so
    // 5 means 32 samples.
    int blockWidthLog2 = 0;
    int blockHeightLog2 = 0;
    int blockStyle = -1;
    int transform = -1;         // 1: reversible 5/3
    std::vector<int> precincts; // PPx and PPy per resolution, lowest first
};

CodingStyle ReadCodingStyle(const std::string& file) {
    CodingStyle cod;
    const std::size_t start = file.find("jp2c");
    // When start is npos, find also answers npos, and the check below catches both cases.
    const std::size_t at = file.find("\xFF\x52", start, 2);
    // The COD marker segment is laid out as: FF 52, then a 2-byte length, then at offset 4 Scod,
    // at 5 the progression order, at 6 and 7 the layer count, at 8 MCT, at 9 the decomposition
    // levels, at 10 and 11 the code-block sizes, at 12 the code-block style and at 13 the
    // transform. Offset 13 must therefore exist.
    if (start == std::string::npos || at == std::string::npos || at + 14 > file.size())
        return cod;
    auto byte = [&file](std::size_t i) {
        return static_cast<int>(static_cast<unsigned char>(file[i]));
    };
    cod.found = true;
    cod.style = byte(at + 4);
    cod.order = byte(at + 5);
    cod.layers = byte(at + 6) * 256 + byte(at + 7);
    cod.mct = byte(at + 8);
    cod.levels = byte(at + 9);
    cod.blockWidthLog2 = byte(at + 10) + 2;
    cod.blockHeightLog2 = byte(at + 11) + 2;
    cod.blockStyle = byte(at + 12);
    cod.transform = byte(at + 13);
    // When Scod bit 0 is set, one precinct byte follows for each resolution, which is levels + 1
    // bytes; the reading stops early at the end of the file.
    for (int r = 0; (cod.style & 1) && r <= cod.levels && at + 14 + r < file.size(); ++r)
        cod.precincts.push_back(byte(at + 14 + r));
    return cod;
}

// Averages the squared difference over the three 8-bit channels of every pixel. One channel off by
// 2 in a 1 x 1 image gives 4 / 3.
double MeanSquaredError(const j2ktest::Rgb& decoded, int width, int height,
                        std::uint32_t (*colour)(int, int)) {
    double total = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = decoded.At(x, y);
            const std::uint32_t b = colour(x, y);
            for (int shift = 0; shift <= 16; shift += 8) {
                const double d = static_cast<double>((a >> shift) & 0xFF) -
                                 static_cast<double>((b >> shift) & 0xFF);
                total += d * d;
            }
        }
    }
    return total / (3.0 * width * height);
}

// A smooth picture with a little texture, as photographs have.
std::uint32_t TexturedColour(int x, int y) {
    // A hash of x and y picks a grain from 0 to 40. The same grain is added to all three channels
    // of SmoothColour, and each channel is capped at 255.
    const std::uint32_t smooth = j2ktest::SmoothColour(x, y);
    std::uint32_t hash =
        static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    hash *= 2654435761u;
    const int grain = static_cast<int>((hash >> 24) % 41);
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int value = std::min(255, static_cast<int>((smooth >> shift) & 0xFF) + grain);
        result |= static_cast<std::uint32_t>(value) << shift;
    }
    return result;
}

TEST(JPEG2000Encoder, EncodesAtEachQualityWithinItsByteBudgets) {
    const j2ktest::Dib dib = j2ktest::MakeDib(300, 200, 24, TexturedColour);
    std::size_t previousLength = 0;
    double previousError = 1e9;
    // 4 to 7 layers end at rates of 1.8, 3.0, 5.5 and 10.0 bits a pixel.
    for (int layers : {4, 5, 6, 7}) { // qualities 3, 2, 1 and 0
        SCOPED_TRACE(layers);
        const std::vector<double> rates = RatesOfQuality(layers);
        const std::string file = Encode(dib, rates);
        const std::size_t length = CodestreamLength(file);
        ASSERT_GT(length, 0u);
        // The budget is the pixel count times the last rate over 8 bits; with 7 layers that is 300
        // * 200 * 10 / 8 = 75000 bytes.
        EXPECT_LE(length, static_cast<std::size_t>(300 * 200 * rates.back() / 8));
        // Each step up in layers must give a longer code-stream and a smaller error than the step
        // before.
        EXPECT_GT(length, previousLength);
        EXPECT_EQ(ReadCodingStyle(file).layers, layers);
        const j2ktest::Rgb decoded = j2ktest::DecodeWithOpenJpeg(file);
        ASSERT_EQ(decoded.width, 300);
        ASSERT_EQ(decoded.height, 200);
        const double error = MeanSquaredError(decoded, 300, 200, TexturedColour);
        EXPECT_LT(error, previousError);
        // An error of 60 means PSNR = 10 log10(255² / 60), which is about 30.35 dB.
        EXPECT_LT(error, 60.0); // above 30 dB
        previousLength = length;
        previousError = error;
    }
}

TEST(JPEG2000Encoder, SmallBitmapKeepsItsSevenLayersWithinTheLargestBudget) {
    // 5000 pixels: budgets of 43, 125, 312, 1125, 1875, 3437 and 6250 bytes.
    const std::string file =
        Encode(j2ktest::MakeDib(100, 50, 24, j2ktest::PatternColour), kAllRates);
    // Even with seven layers, the code-stream keeps within the budget of the last rate.
    EXPECT_LE(CodestreamLength(file), 6250u);
    const CodingStyle cod = ReadCodingStyle(file);
    EXPECT_EQ(cod.layers, 7);
    EXPECT_EQ(cod.levels, 5); // 32 <= 50 < 64
}

TEST(JPEG2000Encoder, WritesTheChosenCodingParameters) {
    const CodingStyle cod =
        ReadCodingStyle(Encode(j2ktest::MakeDib(256, 256, 24, j2ktest::SmoothColour), {1.0}));
    ASSERT_TRUE(cod.found);
    EXPECT_EQ(cod.style, 0x01); // precincts, no SOP, no EPH
    // The COD marker must state progression order RPCL, one layer and MCT on.
    EXPECT_EQ(cod.order, OPJ_RPCL);
    EXPECT_EQ(cod.layers, 1);
    EXPECT_EQ(cod.mct, 1);
    // 256 is 2 to the 8th. The sizes tested here fit the rule floor(log2) of the smaller side: 5
    // for 50, 3 for 12, 0 for 1.
    EXPECT_EQ(cod.levels, 8);
    // Code-blocks are 32 x 32.
    EXPECT_EQ(cod.blockWidthLog2, 5);
    EXPECT_EQ(cod.blockHeightLog2, 5);
    EXPECT_EQ(cod.blockStyle, 0);
    EXPECT_EQ(cod.transform, 1);
    // 128 by 128 (0x77) up to 256 by 256 (0x88) for the two highest resolutions.
    const std::vector<int> precincts = {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x88, 0x88};
    // Eight levels give nine resolutions, so there are nine precinct bytes.
    EXPECT_EQ(cod.precincts, precincts);

    // Fewer levels for small bitmaps.
    EXPECT_EQ(
        ReadCodingStyle(Encode(j2ktest::MakeDib(20, 12, 24, j2ktest::SmoothColour), {1.0})).levels,
        3); // 8 <= 12 < 16
    EXPECT_EQ(
        ReadCodingStyle(Encode(j2ktest::MakeDib(1, 1, 24, j2ktest::SmoothColour), {1.0})).levels,
        0);
}

TEST(JPEG2000Encoder, StartsWithTheJp2SignatureAndAnSrgbColourBox) {
    const std::string file = Encode(j2ktest::MakeDib(8, 8, 24, j2ktest::SmoothColour), {2.0});
    ASSERT_GE(file.size(), 12u);
    // This is the 12-byte JP2 signature box, which must come first.
    EXPECT_EQ(file.substr(0, 12),
              std::string("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12));
    const std::size_t colr = file.find("colr");
    ASSERT_NE(colr, std::string::npos);
    // After the 4-byte box type comes the method byte (1, enumerated), then precedence and
    // approximation. That puts the 4-byte enumerated colour space at colr + 7, and JP2 gives sRGB
    // the value 16.
    EXPECT_EQ(file[colr + 4], 1); // enumerated colour space
    EXPECT_EQ(BigEndian(file, colr + 7), 16u);
}

TEST(JPEG2000Encoder, LosslessRatesRoundTripEveryLayout) {
    // 24 bits per pixel or more is lossless; widths whose rows need padding included.
    for (int bitCount : {24, 32}) {
        for (int width : {5, 7, 64}) {
            SCOPED_TRACE(testing::Message() << bitCount << " bits, width " << width);
            // Widths 5 and 7 at 24 bits make rows of 15 and 21 bytes, padded to 16 and 24; 32-bit
            // rows need no padding.
            const j2ktest::Dib dib = j2ktest::MakeDib(width, 9, bitCount, j2ktest::PatternColour);
            // A rate of 24.0 bits a pixel is the full size of the 24-bit data.
            const j2ktest::Rgb decoded = j2ktest::DecodeWithOpenJpeg(Encode(dib, {24.0}));
            ASSERT_EQ(decoded.width, width);
            ASSERT_EQ(decoded.height, 9);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(decoded.At(x, y), j2ktest::PatternColour(x, y)) << x << "," << y;
        }
    }
}

TEST(JPEG2000Encoder, WritesFromTheStreamPositionAndOurReaderOpensIt) {
    const j2ktest::Dib dib = j2ktest::MakeDib(70, 45, 24, j2ktest::PatternColour);
    QuorIO::QuorMemory stream;
    std::uint32_t count = 6;
    // Six bytes are written first, so the image must start at stream position 6, not at 0.
    ASSERT_TRUE(stream.WriteValue("prefix", count).IsSuccess());
    ASSERT_TRUE(WriteImage(stream, dib.header, dib.bits, {0.5, 4.0}).IsSuccess());
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    ASSERT_TRUE(stream.GetPosition(position).IsSuccess());
    ASSERT_TRUE(stream.GetSize(size).IsSuccess());
    // Once the image is written, the position must be at the last byte the writer put in.
    EXPECT_EQ(position, size); // after the last byte of the file
    // The prefix is taken off so that the file on disk starts with the JP2 signature.
    const std::string file = Bytes(stream).substr(6);
    EXPECT_EQ(Bytes(stream).substr(0, 6), "prefix");

    TempFolder folder;
    folder.WriteFile("out.jp2", file);
    ImageHandle handle = nullptr;
    ASSERT_TRUE(OpenImageRecord(folder.Wide("out.jp2"), handle).IsSuccess());
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    ASSERT_TRUE(RenderRegionToDib(handle, 0, 0, 70, 45, 0, 1.0, header, bits).IsSuccess());
    // The image table's reader opens the encoder's output, and its render must equal OpenJPEG's
    // decode of the same bytes.
    EXPECT_EQ(j2ktest::FromDib(header->bmiHeader, bits).pixels,
              j2ktest::DecodeWithOpenJpeg(file).pixels);
    CloseImage(handle);
}

TEST(JPEG2000Encoder, RefusesUnusableBitmaps15019) {
    const j2ktest::Dib good = j2ktest::MakeDib(10, 10, 24, j2ktest::SmoothColour);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(j2ktest::Dib&, std::vector<double>&)> spoil;
    };
    // Each case breaks one thing in a copy of a good 10 x 10 image with rate 1.0. Every case must
    // give InvalidImageParameter and write no bytes.
    const Case cases[] = {
        {"8 bits",
         [](j2ktest::Dib& d, std::vector<double>&) { d.header->bmiHeader.biBitCount = 8; }},
        {"48 bits",
         [](j2ktest::Dib& d, std::vector<double>&) { d.header->bmiHeader.biBitCount = 48; }},
        {"top-down",
         [](j2ktest::Dib& d, std::vector<double>&) { d.header->bmiHeader.biHeight = -10; }},
        {"no width",
         [](j2ktest::Dib& d, std::vector<double>&) { d.header->bmiHeader.biWidth = 0; }},
        {"short bits",
         [](j2ktest::Dib& d, std::vector<double>&) { d.header->bmiHeader.biHeight = 11; }},
        {"no header", [](j2ktest::Dib& d, std::vector<double>&) { d.header.reset(); }},
        {"no bits", [](j2ktest::Dib& d, std::vector<double>&) { d.bits.reset(); }},
        {"no rates", [](j2ktest::Dib&, std::vector<double>& r) { r.clear(); }},
        {"zero rate", [](j2ktest::Dib&, std::vector<double>& r) { r = {0.0}; }},
        {"NaN rate",
         [nan](j2ktest::Dib&, std::vector<double>& r) {
             // The first rate is valid, so the NaN is found only if every rate is checked.
             r = {1.0, nan};
         }},
    };
    for (const Case& c : cases) {
        j2ktest::Dib dib = good;
        // The header is copied deeply, so changing it does not alter good. The bits stay shared,
        // and the no bits case drops only this copy's pointer.
        dib.header = std::make_shared<BITMAPINFO>(*good.header);
        std::vector<double> rates = {1.0};
        c.spoil(dib, rates);
        QuorIO::QuorMemory stream;
        EXPECT_EQ(WriteImage(stream, dib.header, dib.bits, rates).Code(), InvalidImageParameter)
            << c.what;
        EXPECT_TRUE(Bytes(stream).empty()) << c.what;
    }
}

TEST(JPEG2000Encoder, DestinationRefusesShallowBitmaps15020) {
    BITMAPINFOHEADER header{};
    header.biBitCount = 16;
    QuorIO::QuorMemory stream;
    EncoderInput input;
    SizParameters siz;
    // Called on its own, SaveToDestination reports a 16-bit header as SaveDepthTooLow, not as
    // InvalidImageParameter.
    EXPECT_EQ(SaveToDestination(header, stream, {1.0}, input, siz).Code(), SaveDepthTooLow);
}

TEST(JPEG2000Encoder, AStreamThatFillsUpFails15002) {
    const j2ktest::Dib dib = j2ktest::MakeDib(64, 64, 24, j2ktest::PatternColour);
    std::vector<BYTE> room(200);
    // The memory stream gets a fixed 200 bytes of room. At 8 bits a pixel, 64 x 64 pixels may use
    // up to 4096 bytes, and the write that no longer fits is reported as ExceptionCaught.
    QuorIO::QuorMemory stream(room.data(), static_cast<std::uint32_t>(room.size()));
    EXPECT_EQ(WriteImage(stream, dib.header, dib.bits, {8.0}).Code(), ExceptionCaught);
}

TEST(JPEG2000Encoder, CodingDefaultsFollowTheColourDescription) {
    CodingParameters untouched;
    // Empty palette and colour descriptions leave ycc and reversible unset.
    SetJp2CodingDefaults(Jp2Palette{}, Jp2Colour{}, untouched);
    EXPECT_FALSE(untouched.ycc.set);
    EXPECT_FALSE(untouched.reversible.set);

    CodingParameters opponent;
    // With this colour description, ycc is set, but to false, and levels stay unset.
    SetJp2CodingDefaults(Jp2Palette{}, Jp2Colour{3, true, 18}, opponent);
    EXPECT_TRUE(opponent.ycc.set);
    EXPECT_FALSE(opponent.ycc.value);
    EXPECT_FALSE(opponent.levels.set);

    CodingParameters palette;
    palette.levels.Set(4);
    // A palette forces the reversible transform on, while the levels value already set is kept at
    // 4.
    SetJp2CodingDefaults(Jp2Palette{1}, Jp2Colour{}, palette);
    EXPECT_TRUE(palette.reversible.set && palette.reversible.value);
    EXPECT_EQ(palette.levels.value, 4); // already set: kept
}

TEST(JPEG2000Encoder, ColourWeightsApplyWhenTheComponentsAgree) {
    SizParameters siz;
    // Three 8-bit components left at their default sampling count as agreeing.
    for (int c = 0; c < 3; ++c)
        siz.At(c).precision = 8;
    CodingParameters parameters;
    SetDefaultColourWeights(siz, parameters, true);
    // The weights turn ycc on and add one band-weights string for each component; the first must
    // start with the C0 weight shown.
    EXPECT_TRUE(parameters.ycc.set && parameters.ycc.value);
    ASSERT_EQ(parameters.bandWeights.size(), 3u);
    EXPECT_EQ(parameters.bandWeights[0].rfind("Cband_weights:C0={0.0901},", 0), 0u);

    CodingParameters noYcc;
    noYcc.ycc.Set(false);
    // When ycc has been set to false beforehand, no weights are added.
    SetDefaultColourWeights(siz, noYcc, true);
    EXPECT_TRUE(noYcc.bandWeights.empty());

    // Blue is sampled every second column, so the components no longer agree, and neither ycc nor
    // weights are set.
    siz.At(2).samplingX = 2;
    CodingParameters differing;
    SetDefaultColourWeights(siz, differing, true);
    EXPECT_FALSE(differing.ycc.set);
    EXPECT_TRUE(differing.bandWeights.empty());
}

} // namespace
