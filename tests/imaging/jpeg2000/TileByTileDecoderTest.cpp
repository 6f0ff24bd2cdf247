// The whole-image decode tile after tile against the compositor's rendering of the same image,
// which decodes it piece by piece through the library's own whole-area decode.
#include "imaging/jpeg2000/internal/TileByTileDecoder.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/jpeg2000/JPEG2000ImageTable.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "imaging/jpeg2000/JPEG2000Rendering.h"
#include "imaging/jpeg2000/internal/JP2HeaderBoxes.h"
#include "tests/support/J2KModuleTestSupport.h"
#include "tests/support/Jpeg2000TestImages.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace QVTJPEG2000;
using j2ktest::Rgb;
using QVTImaging::PixelBuffer;
using QVTJPEG2000Internal::CompressedSource;
using QVTJPEG2000Internal::JP2Source;
using QVTJPEG2000Internal::TileByTileDecoder;

// Bytes in one row of a 24-bit DIB: three per pixel, rounded up to a multiple of four. Width 77
// gives 231 rounded to 232, and width 50 gives 150 rounded to 152. The 64-bit type keeps stride
// times height from overflowing int.
std::uint64_t Stride24(int width) {
    return (std::uint64_t{3} * width + 3) & ~std::uint64_t{3};
}

// Side length at 1 / 2^reduction, rounded up so that a partial edge pixel counts: (77 + 3) >> 2 =
// 20 and (53 + 1) >> 1 = 27.
int Reduced(int side, int reduction) {
    return (side + (1 << reduction) - 1) >> reduction;
}

// Fixture that runs three decodes of the same stored file: the compositor's RenderRegionToDib as
// the reference, TileByTileDecoder called directly, and LoadFromStream over the file's bytes.
class TileByTileDecode : public ::testing::Test {
protected:
    // Closes every handle that Rendered recorded, so image records opened by a test that failed
    // midway are closed too.
    ~TileByTileDecode() override {
        for (ImageHandle handle : opened)
            CloseImage(handle);
    }

    std::string Store(const std::string& bytes) {
        // A counter gives each stored file its own name, so one test can keep several files in the
        // same folder.
        const std::string name = "image" + std::to_string(stored++) + ".jp2";
        folder.WriteFile(name, bytes);
        return name;
    }

    // The compositor's rendering of the whole image at 1 / 2^reduction; status receives its code.
    Rgb Rendered(const std::string& name, int reduction, int layers, int width, int height,
                 std::int32_t* code = nullptr) {
        ImageHandle handle = nullptr;
        EXPECT_TRUE(OpenImageRecord(folder.Wide(name), handle).IsSuccess());
        // The handle is recorded before rendering, so the destructor closes it whatever the render
        // does.
        opened.push_back(handle);
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        // The region is the whole reduced image from (0, 0) at scale 1 / 2^reduction; reduction 2
        // on 77 by 53 asks for 20 by 14 at 0.25.
        const ReturnStatusPoolPtr status =
            RenderRegionToDib(handle, 0, 0, Reduced(width, reduction), Reduced(height, reduction),
                              layers, 1.0 / (1 << reduction), header, bits);
        if (code != nullptr)
            *code = status.Code();
        // A failed render gives an empty Rgb, and the tests read its width of 0 as the sign of
        // failure.
        if (!status.IsSuccess())
            return Rgb();
        return j2ktest::FromDib(header->bmiHeader, bits);
    }

    // The tile-by-tile decode at the reduction into a DIB whose padding bytes start as 0xEE.
    Rgb Decoded(const std::string& name, int reduction, int layers, int width, int height) {
        CompressedSource source;
        JP2Source image;
        EXPECT_TRUE(source.OpenFile(folder.Wide(name)));
        EXPECT_EQ(image.Open(source), 1);
        // Decode is run only on images that Suits accepts, and every kind in kKinds is expected to
        // suit.
        EXPECT_TRUE(TileByTileDecoder::Suits(image.Facts()));
        const int w = Reduced(width, reduction);
        const int h = Reduced(height, reduction);
        PixelBuffer bits = PixelBuffer::Allocate(Stride24(w) * h);
        // Every byte starts as 0xEE, so any byte that Decode leaves unwritten keeps that value.
        std::memset(bits.get(), 0xEE, bits.size());
        EXPECT_NO_THROW(
            TileByTileDecoder::Decode(image, reduction, layers, bits.get(), w, h, Stride24(w)));
        BITMAPINFOHEADER header =
            QVTImaging::MakeBitmapHeader(static_cast<std::uint32_t>(w), h, 24);
        return j2ktest::FromDib(header, bits);
    }

    // LoadFromStream over the bytes; code receives its code.
    Rgb Loaded(const std::string& bytes, std::int32_t& code, bool& paddingZero) {
        QuorIO::QuorMemory stream;
        std::uint32_t count = static_cast<std::uint32_t>(bytes.size());
        EXPECT_TRUE(stream.WriteValue(bytes.data(), count).IsSuccess());
        // The stream is rewound to 0 after the write so that LoadFromStream, which reads from the
        // stream's position, starts at the first byte.
        EXPECT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        const ReturnStatusPoolPtr status = LoadFromStream(0, stream, header, bits);
        code = status.Code();
        // The flag starts true and stays true on failure, so callers must look at the code first.
        paddingZero = true;
        if (!status.IsSuccess())
            return Rgb();
        const int width = header->bmiHeader.biWidth;
        // Bytes from 3 × width up to the stride are row padding and must all be zero; for width 50
        // that means bytes 150 and 151 of every row.
        for (int row = 0; row < header->bmiHeader.biHeight; ++row)
            for (std::uint64_t b = 3 * std::uint64_t(width); b < Stride24(width); ++b)
                paddingZero = paddingZero && bits.get()[row * Stride24(width) + b] == 0;
        return j2ktest::FromDib(header->bmiHeader, bits);
    }

    TempFolder folder;
    int stored = 0;
    std::vector<ImageHandle> opened;
};

void ExpectSame(const Rgb& actual, const Rgb& expected) {
    EXPECT_EQ(j2kmodule::DifferingPixels(actual, expected), 0);
}

// One kind of test image: its size, tile side, component count, bits per sample, signedness and
// OpenJPEG colour space.
struct Kind {
    const char* what;
    int width, height, tileSize, components, precision;
    bool isSigned;
    OPJ_COLOR_SPACE space;
};

j2ktest::Planes MakeKind(const Kind& kind) {
    j2ktest::Planes planes =
        j2ktest::MakePlanes(kind.width, kind.height, kind.components, [&kind](int c, int x, int y) {
            const int pattern = j2ktest::PatternSample(c, x, y);
            // Above 8 bits, the 8-bit pattern moves to the top bits and x & 15 fills the low ones.
            // At 12 bits, pattern 200 at x = 5 gives (200 << 4) | 5 = 3205.
            const int full =
                kind.precision > 8 ? pattern << (kind.precision - 8) | (x & 15) : pattern;
            // Signed kinds shift down by half the range; at 8 bits, 200 becomes 200 - 128 = 72.
            return kind.isSigned ? full - (1 << (kind.precision - 1)) : full;
        });
    planes.precision = kind.precision;
    planes.isSigned = kind.isSigned;
    planes.space = kind.space;
    return planes;
}

// The sizes are not multiples of their tile sides, so edge tiles are partial. 77 by 53 in 16-pixel
// tiles is 5 by 4 tiles, with the last column 13 wide and the last row 5 high.
const Kind kKinds[] = {
    {"RGB, odd edge tiles", 77, 53, 16, 3, 8, false, OPJ_CLRSPC_SRGB},
    {"RGB untiled", 50, 40, 0, 3, 8, false, OPJ_CLRSPC_SRGB},
    {"grey, odd tile size", 45, 37, 10, 1, 8, false, OPJ_CLRSPC_GRAY},
    {"12-bit RGB", 40, 36, 32, 3, 12, false, OPJ_CLRSPC_SRGB},
    {"signed 8-bit RGB", 33, 29, 8, 3, 8, true, OPJ_CLRSPC_SRGB},
    {"sYCC", 30, 21, 7, 3, 8, false, OPJ_CLRSPC_SYCC},
    {"four components", 24, 20, 16, 4, 8, false, OPJ_CLRSPC_SRGB},
};

TEST_F(TileByTileDecode, GivesTheCompositorsPixelsAtEveryReductionAndLayerLimit) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        j2ktest::EncodeOptions options;
        options.tileSize = kind.tileSize;
        // Three compression ratios give three quality layers, and four resolutions leave room for
        // reductions 0 to 2. Both the layer limit and the reduction therefore change which data is
        // decoded.
        options.ratios = {30.f, 8.f, 1.f};
        options.resolutions = 4;
        const std::string name = Store(j2ktest::EncodeWithOpenJpeg(MakeKind(kind), options));
        for (int reduction = 0; reduction <= 2; ++reduction) {
            for (int layers : {0, 1}) {
                SCOPED_TRACE(testing::Message()
                             << "reduction " << reduction << " layers " << layers);
                const Rgb expected = Rendered(name, reduction, layers, kind.width, kind.height);
                // The compositor must have produced an image, since a comparison with an empty Rgb
                // would prove nothing.
                ASSERT_GT(expected.width, 0);
                ExpectSame(Decoded(name, reduction, layers, kind.width, kind.height), expected);
            }
        }
    }
}

TEST_F(TileByTileDecode, LoadFromStreamGivesTheCompositorsPixelsWithZeroedPadding) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        j2ktest::EncodeOptions options;
        options.tileSize = kind.tileSize;
        // Two ratios give two layers. LoadFromStream decodes at full size, so the reference is the
        // rendering at reduction 0 with limit 0.
        options.ratios = {12.f, 1.f};
        const std::string bytes = j2ktest::EncodeWithOpenJpeg(MakeKind(kind), options);
        std::int32_t code = 0;
        bool paddingZero = false;
        const Rgb loaded = Loaded(bytes, code, paddingZero);
        EXPECT_EQ(code, 0);
        // LoadFromStream must leave every padding byte zero.
        EXPECT_TRUE(paddingZero);
        ExpectSame(loaded, Rendered(Store(bytes), 0, 0, kind.width, kind.height));
    }
}

// A channel definition box that swaps the first and third channels, appended to the header box.
std::string WithSwappedChannels(const std::string& bytes) {
    // Takes the first occurrence of the characters jp2h as the header box type, with the four
    // bytes before it as the box length. Returns an empty string when the type is not found or
    // lies within the first four bytes.
    const std::size_t type = bytes.find("jp2h");
    if (type == std::string::npos || type < 4)
        return std::string();
    const std::size_t start = type - 4;
    std::uint32_t length = 0;
    // The length is read big-endian, so bytes 0, 0, 0, 45 give 45.
    for (int i = 0; i < 4; ++i)
        length = (length << 8) | static_cast<unsigned char>(bytes[start + i]);
    static const char kBox[] = "\x00\x00\x00\x1C"
                               "cdef"
                               "\x00\x03"
                               "\x00\x00\x00\x00\x00\x03"
                               "\x00\x01\x00\x00\x00\x02"
                               "\x00\x02\x00\x00\x00\x01";
    // sizeof counts the terminating NUL that the literal adds, so 1 is taken off. The
    // pointer-and-length constructor keeps the embedded zero bytes.
    const std::string box(kBox, sizeof kBox - 1);
    std::string changed = bytes;
    // The new box goes right after the header box's last byte, at start + length, so it becomes
    // the header box's last child.
    changed.insert(start + length, box);
    length += static_cast<std::uint32_t>(box.size());
    // The grown length is written back over the old one, lowest byte into the last of the four
    // positions, so the header box spans its new child.
    for (int i = 3; i >= 0; --i, length >>= 8)
        changed[start + i] = static_cast<char>(length & 0xFF);
    return changed;
}

TEST_F(TileByTileDecode, SubSamplingAndChannelDefinitionsKeepTheCompositor) {
    j2ktest::EncodeOptions options;
    options.tileSize = 16;
    const std::string plain = j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(40, 30), options);
    const std::string swapped = WithSwappedChannels(plain);
    // These are 40 by 30 planes with dx = 2. Components 1 and 2 are cut to 20 × 30 samples, half
    // the width, while component 0 keeps 40 × 30.
    j2ktest::Planes subSampled = j2ktest::MakePlanes(40, 30);
    subSampled.dx = 2;
    subSampled.components[1].resize(20 * 30);
    subSampled.components[2].resize(20 * 30);
    const std::string sampled = j2ktest::EncodeWithOpenJpeg(subSampled, options);
    ASSERT_FALSE(sampled.empty());

    struct Case {
        const char* what;
        const std::string& bytes;
        bool suits;
    };
    // Only the plain file suits the tile-by-tile decoder. The other two must still load through
    // LoadFromStream with code 0 and give the compositor's pixels.
    const Case cases[] = {{"plain", plain, true},
                          {"channel definitions", swapped, false},
                          {"sub-sampled", sampled, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = Store(c.bytes);
        CompressedSource source;
        JP2Source image;
        ASSERT_TRUE(source.OpenFile(folder.Wide(name)));
        ASSERT_EQ(image.Open(source), 1);
        EXPECT_EQ(TileByTileDecoder::Suits(image.Facts()), c.suits);
        std::int32_t code = 0;
        bool paddingZero = false;
        const Rgb loaded = Loaded(c.bytes, code, paddingZero);
        EXPECT_EQ(code, 0);
        ExpectSame(loaded, Rendered(name, 0, 0, 40, 30));
    }
    // The channel definitions do swap red and blue.
    std::int32_t code = 0;
    bool paddingZero = false;
    const Rgb straight = Loaded(plain, code, paddingZero);
    const Rgb turned = Loaded(swapped, code, paddingZero);
    ASSERT_EQ(turned.pixels.size(), straight.pixels.size());
    // Pixel 5 of the first row has its low and high bytes swapped, so 0x102030 would become
    // 0x302010 while the middle byte stays.
    const std::uint32_t pixel = straight.pixels[5];
    EXPECT_EQ(turned.pixels[5], ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF));
}

TEST_F(TileByTileDecode, HeaderBoxesTellChannelDefinitionsAndWhatCannotBeRead) {
    const std::string plain = j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(20, 20));
    std::string cut = plain.substr(0, 40); // the header box overruns the data
    std::string noHeader = plain;
    // Renaming the type leaves no header box to find.
    noHeader.replace(noHeader.find("jp2h"), 4, "xxxx");
    struct Case {
        const char* what;
        std::string bytes;
        bool transforming;
    };
    const Case cases[] = {{"plain", plain, false},
                          {"cut", cut, true},
                          {"no header box", noHeader, true},
                          {"channel definitions", WithSwappedChannels(plain), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuorIO::QuorMemory stream;
        std::uint32_t count = static_cast<std::uint32_t>(c.bytes.size());
        ASSERT_TRUE(stream.WriteValue(c.bytes.data(), count).IsSuccess());
        ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
        CompressedSource source;
        ASSERT_TRUE(source.AttachStream(&stream));
        const QVTJPEG2000Internal::HeaderBoxes boxes = QVTJPEG2000Internal::ReadHeaderBoxes(source);
        // An image counts as transforming when its header boxes could not be read, or when they
        // hold a palette or channel definitions; only the plain file is not transforming.
        EXPECT_EQ(!boxes.read || boxes.palette || boxes.channelDefinitions, c.transforming);
    }
}

TEST_F(TileByTileDecode, DamagedTilesFailWithTheCompositorsCode) {
    j2ktest::EncodeOptions options;
    options.tileSize = 16;
    options.ratios = {10.f, 2.f};
    // 16-pixel tiles on a 50 by 40 image give several tiles, so the two-byte sequence searched for
    // below occurs at least twice.
    const std::string bytes = j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(50, 40), options);
    std::string corrupt = bytes;
    const std::size_t first = corrupt.find("\xFF\x90", 0, 2);
    ASSERT_NE(first, std::string::npos);
    const std::size_t second = corrupt.find("\xFF\x90", first + 2, 2);
    ASSERT_NE(second, std::string::npos);
    // Only one byte changes, six past the second occurrence; the rest of the file stays as
    // encoded.
    corrupt[second + 6] = '\x7F'; // the second tile-part's length far beyond the data
    // The truncated copy keeps the first two thirds of the bytes.
    const std::string truncated = bytes.substr(0, bytes.size() * 2 / 3);
    for (const std::string& damaged : {corrupt, truncated}) {
        std::int32_t rendered = 0;
        (void)Rendered(Store(damaged), 0, 0, 50, 40, &rendered);
        // The compositor must fail with ExceptionCaught, and LoadFromStream must give that same
        // code for the same bytes.
        EXPECT_EQ(rendered, ExceptionCaught);
        std::int32_t loaded = 0;
        bool paddingZero = false;
        (void)Loaded(damaged, loaded, paddingZero);
        EXPECT_EQ(loaded, rendered);
    }
}

} // namespace
