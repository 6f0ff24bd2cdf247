// The thumbnail of an image file without trailers is decoded from its JPEG pixels row by row,
// keeping only the rows and columns the shrink keeps: at most a sixteenth of the bytes of the
// whole decode, nothing of it kept by the loader, and the pixels of the thumbnail shrunk from
// the whole decode.
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "foundation/registry/SmartMap.h"
#include "imagemodel/image/QuorvImage.h"
#include "imagemodel/trailers/ImageFileFormat.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imaging/core/BitmapRegion.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/ImageFileBuilder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

using namespace QVTImaging;
namespace tr = TrailerQuorvantelInternalOnly;

// The JPEG loader, counting the bytes allocated while a thumbnail is decoded (its own decode,
// or a load at a resolution) apart from those of the whole image's load.
class ThumbnailCountingLoader : public ImageLoader {
public:
    // Forwards every call unchanged to the real JPEG loader. Only LoadImage with a resolution and
    // DecodeShrunkToFit add their allocated bytes to the shared count.
    explicit ThumbnailCountingLoader(std::shared_ptr<ImageLoader> real) : real(std::move(real)) {}

    // Shared by all instances, since CountingJpegLoader makes a new loader per call; the test
    // zeroes it before each open.
    static std::uint64_t& ThumbnailBytes() {
        static std::uint64_t bytes = 0;
        return bytes;
    }

    ImageTypes GetImageType() override { return real->GetImageType(); }
    ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase& stream) override {
        return real->Initialize(stream);
    }
    ReturnStatusPoolPtr SetFileName(const std::wstring& path) override {
        return real->SetFileName(path);
    }
    ReturnStatusPoolPtr LoadRegion(const ImageRectangle& region,
                                   const ImageResolution& resolution) override {
        return real->LoadRegion(region, resolution);
    }
    ReturnStatusPoolPtr LoadRegionAsync(const ImageRectangle& region,
                                        const ImageResolution& resolution,
                                        LoadCompletedCallback callback, void* userData) override {
        return real->LoadRegionAsync(region, resolution, callback, userData);
    }
    ReturnStatusPoolPtr LoadImage(const ImageResolution& resolution) override {
        // Counts the bytes allocated while counted is alive, which covers the whole forwarded
        // load.
        allocationcount::CountedAllocations counted;
        ReturnStatusPoolPtr status = real->LoadImage(resolution);
        ThumbnailBytes() += counted.Bytes();
        return status;
    }
    // A load without a resolution is the whole image's load, so its bytes are kept out of the
    // thumbnail count.
    ReturnStatusPoolPtr LoadImage() override { return real->LoadImage(); }
    ReturnStatusPoolPtr LoadImageAsync(const ImageResolution& resolution,
                                       LoadCompletedCallback callback, void* userData) override {
        return real->LoadImageAsync(resolution, callback, userData);
    }
    ReturnStatusPoolPtr LoadImageAsync(LoadCompletedCallback callback, void* userData) override {
        return real->LoadImageAsync(callback, userData);
    }
    ReturnStatusPoolPtr GetBitmap(ImageBitmap& bitmap, ImageRectangle& rectangle,
                                  XYPair<int>& offset, ImageResolution& resolution) override {
        return real->GetBitmap(bitmap, rectangle, offset, resolution);
    }
    ReturnStatusPoolPtr DecodeShrunkToFit(const XYPair<double>& maximumSize,
                                          ImageBitmap& bitmap) override {
        allocationcount::CountedAllocations counted;
        ReturnStatusPoolPtr status = real->DecodeShrunkToFit(maximumSize, bitmap);
        ThumbnailBytes() += counted.Bytes();
        return status;
    }
    XYPair<unsigned int> GetImageSize() override { return real->GetImageSize(); }
    int GetBitsPerPixel() override { return real->GetBitsPerPixel(); }

private:
    std::shared_ptr<ImageLoader> real;
};

// Registered as the JPEG creator in the test, so each JPEG loader made during it counts.
std::shared_ptr<ImageLoader> CountingJpegLoader() {
    return std::make_shared<ThumbnailCountingLoader>(CreateJPEGImageLoader());
}

// Generated pictures: a smooth gradient, lines 3 pixels wide every 40 over it, and grain of up
// to 12 levels over it.
using Shade = std::function<int(std::uint32_t x, std::uint32_t y, int channel, int base)>;

// Starts from the gradient and passes each channel value to shade as base. Results are clamped to
// 0..255, so a grain of +12 on a base of 250 stores 255.
ImageBitmap Picture(std::uint32_t width, std::uint32_t height, const Shade& shade) {
    ImageBitmap bitmap = imagefiletest::GradientBitmap(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Three bytes per pixel, with channel c at pixel[c].
        BYTE* pixel = bitmap.PixelSpan(y, 0, width);
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3)
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<BYTE>(std::clamp(shade(x, y, c, pixel[c]), 0, 255));
    }
    return bitmap;
}

// Depends only on x, y and channel, so every run encodes the same picture. h % 25 is 0..24, so the
// result lies in -12..12.
int Grain(std::uint32_t x, std::uint32_t y, int channel) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 17u * channel) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<int>(h % 25u) - 12;
}

// The thumbnail as the full decode gave it: every kept row and column of the whole image.
ImageBitmap ThumbnailOfFullDecode(const std::wstring& path, XYPair<std::uint32_t> size) {
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    // Decodes the whole file with QVTJPEG directly, outside the image loader, so none of these
    // bytes are counted.
    EXPECT_TRUE(QVTJPEG::LoadFromFile(path, header, bits).IsSuccess());
    ImageBitmap full;
    EXPECT_TRUE(full.AttachWithHeader(header->bmiHeader, bits).IsSuccess());
    // Fits the thumbnail in 128 x 100. For 3000 x 2000, min(128/3127, 100/2099) = min(0.0409,
    // 0.0476) = 0.0409, giving a target of about 122.8 x 81.9.
    const double scale =
        std::min(128.0 / (size.x + 127.0), 100.0 / (size.y + 99.0)); // the thumbnail's scale
    ImageBitmap thumbnail;
    EXPECT_TRUE(ShrinkBitmapToFit(XYPair<double>(size.x * scale, size.y * scale), full, thumbnail)
                    .IsSuccess());
    return thumbnail;
}

// The largest difference of a channel between two bitmaps of one size.
int LargestDifference(const ImageBitmap& a, const ImageBitmap& b) {
    // Compares all 3 * width bytes of each row; callers assert equal sizes first.
    int most = 0;
    const auto width = static_cast<std::uint32_t>(a.Width());
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(a.Height()); ++y) {
        const BYTE* p = a.PixelSpan(y, 0, width);
        const BYTE* q = b.PixelSpan(y, 0, width);
        for (std::uint32_t i = 0; i < 3 * width; ++i)
            most = std::max(most, std::abs(int{p[i]} - int{q[i]}));
    }
    return most;
}

// Three 3000 x 2000 pictures, saved without trailers, are opened as JPEG. The thumbnail's decode
// must allocate something, but at most a sixteenth of a full 24-bit decode. Its pixels must equal
// exactly the shrink of the full decode.
TEST(ThumbnailDecode, ALargeJpegWithoutTrailersIsThumbnailedFromItsKeptPixelsAlone) {
    tr::RegisterImageTrailer();
    tr::RegisterThumbnailTrailer();
    RenewSmartMapRegistration<ImageTypes, ImageLoaderCreator, ImageLoaderFactoryMap>(
        ImageTypeJPEG, &CountingJpegLoader);
    const XYPair<std::uint32_t> size(3000, 2000);
    // 3000 * 3 * 2000 = 18,000,000 bytes, so the bound is 1,125,000.
    const std::uint64_t fullDecodeBytes = std::uint64_t{size.x} * 3 * size.y;
    const struct {
        const char* name;
        Shade shade;
    } cases[] = {
        {"gradient", [](std::uint32_t, std::uint32_t, int, int base) { return base; }},
        {"lines", [](std::uint32_t x, std::uint32_t y, int,
                     int base) { return x % 40 < 3 || y % 40 < 3 ? 255 - base : base; }},
        {"grain",
         [](std::uint32_t x, std::uint32_t y, int c, int base) { return base + Grain(x, y, c); }},
    };
    TempFolder folder;
    LatLonGeoCoordSysInterface coordSys;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".kvq";
        const imagefiletest::Bytes jpeg =
            imagefiletest::EncodeBitmap(Picture(size.x, size.y, c.shade), ImageTypeJPEG);
        folder.WriteFile(name, std::string(jpeg.begin(), jpeg.end()));

        // Zeroed per case so the count holds this open's thumbnail alone.
        ThumbnailCountingLoader::ThumbnailBytes() = 0;
        QuorvImage image(GeoCoordSys(1));
        bool indirect = false;
        const ReturnStatusPoolPtr opened =
            image.InitializeFromFile(folder.Wide(name), coordSys, ImageFormatJPEG, indirect);
        ASSERT_TRUE(opened.IsSuccess()) << opened.Code() << " " << opened->inner.Code();
        EXPECT_GT(ThumbnailCountingLoader::ThumbnailBytes(), 0u);
        EXPECT_LE(ThumbnailCountingLoader::ThumbnailBytes(), fullDecodeBytes / 16);

        ASSERT_NE(image.GetThumbnail(), nullptr);
        const ImageBitmap expected = ThumbnailOfFullDecode(folder.Wide(name), size);
        ASSERT_EQ(image.GetThumbnail()->Width(), expected.Width());
        ASSERT_EQ(image.GetThumbnail()->Height(), expected.Height());
        // Zero difference: the row-by-row decode must match the shrunk full decode exactly.
        EXPECT_EQ(LargestDifference(*image.GetThumbnail(), expected), 0);
    }
    // Registers the JPEG loader again once the cases are done, in place of the counting creator
    // installed above.
    RegisterJPEGImageLoader();
}

} // namespace
