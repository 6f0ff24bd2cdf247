/*
 * Tests how an Image makes its thumbnail, fills its trailers and writes itself to a stream.
 * SavingImage sets the protected loader, kind and world-file facts directly, and GradientLoader
 * supplies a gradient of any size without a file. Other tests attach a real loader through
 * OpenPixelStream over a file that the project's encoder writes into a temporary folder. Each
 * saving test calls PrepareTrailersForSave before Save. The saved bytes are then checked by their
 * 24-byte tail, or reopened with InitializeFromFile or InitializeDefault and compared fact by
 * fact.
 */
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "foundation/text/StringUtils.h"
#include "imagemodel/image/Image.h"
#include "imagemodel/image/ImageFormats.h"
#include "imagemodel/trailers/MetaDataTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/loaders/JPEG2000ImageLoaderFactory.h"
#include "tests/support/ImageFileBuilder.h"
#include "tests/support/StubImageLoader.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

using namespace QVTImaging;
using imagefiletest::Bytes;
using TrailerQuorvantelInternalOnly::ImageTrailer;
using TrailerQuorvantelInternalOnly::MetaDataTrailer;
using TrailerQuorvantelInternalOnly::ThumbnailTrailer;
using TrailerQuorvantelInternalOnly::TrailerCollection;

namespace {

// A plain image whose protected facts the tests set.
class SavingImage : public Image {
public:
    // These setters write Image's protected members directly, with no stream opened, so a test can
    // build states that opening a file would not produce.
    void SetLoader(std::shared_ptr<ImageLoader> value) { loader = std::move(value); }
    void SetKind(ImageKind value) { kind = value; }
    void SetWorldFile(bool flag, int fileKind) {
        worldFile = flag;
        worldFileKind = fileKind;
    }
    void HoldThumbnail(std::shared_ptr<QVTTypes::Thumbnail> value) { thumbnail = std::move(value); }
};

// A loader of a gradient image of a given size that ignores the resolution asked for, as the
// whole-image loaders do, and remembers the scale it was asked for.
class GradientLoader : public loadertest::StubImageLoader {
public:
    // The loader only reports its size until GetBitmap first asks for pixels.
    explicit GradientLoader(XYPair<unsigned> size) : size(size) {}
    // The scale is recorded before delegating, so it is kept even when failLoad makes the load
    // fail.
    ReturnStatusPoolPtr LoadImage(const ImageResolution& resolution) override {
        askedScale = resolution.GetScale();
        return LoadImage();
    }
    // failLoad makes both LoadImage overloads fail, while GetBitmap still succeeds.
    ReturnStatusPoolPtr LoadImage() override {
        if (failLoad)
            return Failure(ImageLoadFailed);
        return SuccessStatus();
    }
    ReturnStatusPoolPtr GetBitmap(ImageBitmap& bitmap, ImageRectangle& rectangle, XYPair<int>&,
                                  ImageResolution&) override {
        // The gradient is built on the first call and then reused, so every caller gets the same
        // pixel buffer.
        if (pixels.Bits() == nullptr)
            pixels = imagefiletest::GradientBitmap(size.x, size.y);
        bitmap.Assign(pixels);
        // The rectangle uses inclusive pixel coordinates, so a 300 by 200 image spans 0..299 by
        // 0..199.
        rectangle =
            ImageRectangle({XYPair<double>(0, 0), XYPair<double>(size.x - 1.0, size.y - 1.0)});
        return SuccessStatus();
    }
    XYPair<unsigned> GetImageSize() override { return size; }

    XYPair<unsigned> size;
    ImageBitmap pixels;
    // Stays 0.0 until LoadImage is called with a resolution, so a test can tell whether the scaled
    // path was taken.
    double askedScale = 0.0;
    bool failLoad = false;
};

// The fields of the short cap at the end of saved bytes.
struct CapTail {
    // The three 32-bit values read from the first 12 bytes of the 24-byte tail.
    std::uint32_t version, imageKind, flags;
    // Eleven characters from offset 12 of the tail; the last byte of the tail is not read.
    std::string magic;
};

CapTail TailOf(const Bytes& bytes) {
    // Expects at least 24 bytes; the tail starts 24 bytes before the end.
    const std::uint8_t* tail = bytes.data() + bytes.size() - 24;
    return {TrailerQuorvantelInternalOnly::LoadUInt32(tail),
            TrailerQuorvantelInternalOnly::LoadUInt32(tail + 4),
            TrailerQuorvantelInternalOnly::LoadUInt32(tail + 8),
            std::string(reinterpret_cast<const char*>(tail + 12), 11)};
}

bool SamePixels(const ImageBitmap& a, const ImageBitmap& b) {
    // Bitmaps that differ in size or depth are unequal before any pixel is read.
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitCount() != b.BitCount())
        return false;
    const auto width = static_cast<std::uint32_t>(a.Width());
    for (std::uint32_t row = 0; row < static_cast<std::uint32_t>(a.Height()); ++row) {
        const BYTE* x = a.PixelSpan(row, 0, width);
        const BYTE* y = b.PixelSpan(row, 0, width);
        // Only width times bytes-per-pixel bytes are compared in each row, so padding past the
        // last pixel is ignored; a null row span counts as a mismatch.
        if (x == nullptr || y == nullptr || std::memcmp(x, y, width * a.BytesPerPixel()) != 0)
            return false;
    }
    return true;
}

// A metadata trailer whose names and values hold every byte value.
std::shared_ptr<MetaDataTrailer> EveryByteMetaData() {
    // Bytes 0 through 255 in order, so the conversion and the round trip meet every byte value,
    // including zero.
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    std::wstring wide;
    EXPECT_TRUE(ToWide(all, wide));
    auto trailer = std::make_shared<MetaDataTrailer>();
    trailer->entries.push_back({3, wide, L"value \u20AC\u0081"});
    // This entry has an empty name and a value starting at wide character 100, to cover an empty
    // field next to a non-ASCII one.
    trailer->entries.push_back({7, L"", wide.substr(100)});
    return trailer;
}

class ImageSavingTest : public ::testing::Test {
protected:
    // The four loaders are registered once for the suite, before any test, so that
    // OpenPixelStream, InitializeDefault and CreateImageLoader can find them by type.
    static void SetUpTestSuite() {
        RegisterBMPImageLoader();
        RegisterJPEGImageLoader();
        RegisterJPEG2000ImageLoader();
        RegisterTIFFImageLoader();
    }

    // A pixel file of a gradient image, written by the project's encoder.
    std::wstring PixelFile(ImageTypes type, std::uint32_t width, std::uint32_t height,
                           const std::string& name = "pixels.img") {
        const Bytes bytes =
            imagefiletest::EncodeBitmap(imagefiletest::GradientBitmap(width, height), type);
        // Files share the default name, so a second call in one test overwrites the first file.
        folder.WriteFile(name, std::string(bytes.begin(), bytes.end()));
        return folder.Wide(name);
    }

    // An image over a pixel file of the format, its loader attached by OpenPixelStream.
    void Attach(SavingImage& image, ImageTypes type, std::uint32_t format, std::uint32_t width,
                std::uint32_t height) {
        // The format code is set before the stream opens; it is passed apart from the encoder type
        // so that a code such as 10 can be paired with the JPEG2000 encoder.
        image.SetFormat(format);
        ASSERT_TRUE(image.OpenPixelStream(PixelFile(type, width, height)).IsSuccess());
    }

    Bytes SaveToBytes(Image& image, bool indirect = false, bool pixelsOnly = false) {
        QuorIO::QuorMemory stream;
        // This is EXPECT rather than ASSERT, so the bytes are still returned after a failed save
        // and later checks report the damage.
        EXPECT_TRUE(image.Save(stream, indirect, pixelsOnly).IsSuccess());
        return imagefiletest::StreamBytes(stream);
    }

    std::wstring WriteBytes(const Bytes& bytes, const std::string& name = "saved.kvq") {
        folder.WriteFile(name, std::string(bytes.begin(), bytes.end()));
        return folder.Wide(name);
    }

    // Both helpers return the first trailer of the identity, or null if there is none.
    static std::shared_ptr<ImageTrailer> FirstFacts(const Image& image) {
        return image.GetTrailers().FindFirstOf<ImageTrailer>(
            QVTTrailer::Types::ImageTrailerIdentity);
    }
    static std::shared_ptr<ThumbnailTrailer> ThumbnailHolder(const Image& image) {
        return image.GetTrailers().FindFirstOf<ThumbnailTrailer>(
            QVTTrailer::Types::ThumbnailTrailerIdentity);
    }

    TempFolder folder;
    LatLonGeoCoordSysInterface coordSysInterface;
    // InitializeFromFile and InitializeDefault write the indirect finding back into this field; it
    // starts false.
    bool indirect = false;
};

} // namespace

// With no loader, every operation is expected to return 22009 and leave no thumbnail or trailer
// behind.
TEST_F(ImageSavingTest, WithoutALoaderEveryOperationFailsWith22009) {
    SavingImage image;
    QuorIO::QuorMemory stream;
    EXPECT_EQ(image.MakeThumbnail().Code(), 22009);
    EXPECT_EQ(image.SetThumbnail(std::make_shared<QVTTypes::Thumbnail>()).Code(), 22009);
    EXPECT_EQ(image.Save(stream, false, false).Code(), 22009);
    EXPECT_EQ(image.Save(stream, true, false).Code(), 22009);
    EXPECT_EQ(image.SaveDefault(stream).Code(), 22009);
    EXPECT_EQ(image.GetThumbnail(), nullptr);
    EXPECT_EQ(image.GetTrailers().Count(), 0u);
}

TEST_F(ImageSavingTest, ThumbnailScaleAndShrinkTargetFollowTheImageSize) {
    const struct {
        unsigned width, height;
        double scale;
        LONG thumbWidth, thumbHeight;
    } cases[] = {
        {1000, 800, 0.111235, 111, 88},
        {4008, 2672, 0.030955, 124, 82}, // target 124.07 x 82.71
        {1, 1, 1.0, 1, 1},               // fits: not shrunk
        {128, 100, 0.501961, 128, 100},  // fits the bounds exactly: not shrunk
        {100, 1000, 0.090992, 9, 90},    // tall
        {2000, 50, 0.060179, 120, 3},    // wide
        {129, 10, 0.500000, 64, 5},      // one column too wide
    };
    // Each case uses a fresh image and loader, so a thumbnail or trailer from an earlier size
    // cannot carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SavingImage image;
        auto loader = std::make_shared<GradientLoader>(XYPair<unsigned>(c.width, c.height));
        image.SetLoader(loader);
        ASSERT_TRUE(image.MakeThumbnail().IsSuccess());
        // The expected scales are given to six decimals, so the tolerance is half a unit in the
        // last place.
        EXPECT_NEAR(loader->askedScale, c.scale, 5e-7);
        ASSERT_NE(image.GetThumbnail(), nullptr);
        // Sizes are truncated, not rounded: 1000 × 0.111235 = 111.2 gives 111, and 800 × 0.111235
        // = 88.99 gives 88.
        EXPECT_EQ(image.GetThumbnail()->Width(), c.thumbWidth);
        EXPECT_EQ(image.GetThumbnail()->Height(), c.thumbHeight);
        EXPECT_EQ(image.GetThumbnail()->BitCount(), 24);
        auto holder = ThumbnailHolder(image);
        ASSERT_NE(holder, nullptr);
        // The thumbnail trailer must share the image thumbnail's pixel buffer rather than hold a
        // copy.
        EXPECT_EQ(holder->GetThumbnail()->Bits(), image.GetThumbnail()->Bits());
    }
}

TEST_F(ImageSavingTest, ThumbnailOfAFileFitsTheBoundsAt24BitsForEveryFormat) {
    // TIFF decodes to 32 bits per pixel; the thumbnail is still 24-bit, so its record reads back.
    const struct {
        ImageTypes type;
        std::uint32_t format;
    } cases[] = {
        {ImageTypeJPEG, 3}, {ImageTypeTIFF, 1}, {ImageTypeBMP, 6}, {ImageTypeJPEG2000, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        SavingImage image;
        Attach(image, c.type, c.format, 300, 200);
        ASSERT_TRUE(image.MakeThumbnail().IsSuccess());
        const auto& thumbnail = *image.GetThumbnail();
        // s = 128 / 427: target 89.93 x 59.95
        EXPECT_EQ(thumbnail.Width(), 89);
        EXPECT_EQ(thumbnail.Height(), 59);
        EXPECT_EQ(thumbnail.BitCount(), 24);
    }
}

TEST_F(ImageSavingTest, ThumbnailLoadFailureIsWrappedIn22018) {
    SavingImage image;
    auto loader = std::make_shared<GradientLoader>(XYPair<unsigned>(300, 200));
    loader->failLoad = true;
    image.SetLoader(loader);
    ReturnStatusPoolPtr status = image.MakeThumbnail();
    // The outer status is 22018, and the loader's own failure stays reachable through inner as
    // 22005.
    EXPECT_EQ(status.Code(), 22018);
    ASSERT_NE(status.get(), nullptr);
    EXPECT_EQ(status->inner.Code(), 22005);
    // A failed make does not leave a partial thumbnail on the image.
    EXPECT_EQ(image.GetThumbnail(), nullptr);
}

TEST_F(ImageSavingTest, SetThumbnailFillsTheTrailerWhichSharesItsPixels) {
    SavingImage image;
    image.SetLoader(std::make_shared<GradientLoader>(XYPair<unsigned>(64, 48)));
    auto given = std::make_shared<QVTTypes::Thumbnail>();
    given->Assign(imagefiletest::GradientBitmap(20, 10));
    ASSERT_TRUE(image.SetThumbnail(given).IsSuccess());
    EXPECT_EQ(image.GetThumbnail(), given);
    auto holder = ThumbnailHolder(image);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->GetThumbnail(), nullptr);
    // The trailer holds a distinct Thumbnail object that points at the same pixel buffer.
    EXPECT_NE(holder->GetThumbnail(), given); // the trailer keeps its own object
    EXPECT_EQ(holder->GetThumbnail()->Bits(), given->Bits());
    // A second thumbnail goes into the same trailer.
    auto other = std::make_shared<QVTTypes::Thumbnail>();
    other->Assign(imagefiletest::GradientBitmap(8, 8));
    ASSERT_TRUE(image.SetThumbnail(other).IsSuccess());
    // Setting a thumbnail a second time reuses the existing trailer instead of adding another one.
    EXPECT_EQ(image.GetTrailers().Count(), 1u);
    EXPECT_EQ(ThumbnailHolder(image)->GetThumbnail()->Width(), 8);
}

TEST_F(ImageSavingTest, PreparingFillsTheFactsFromTheImage) {
    SavingImage image;
    Attach(image, ImageTypeBMP, 6, 40, 30);
    image.SetCreatedTime(1167652800);
    image.SetModifiedTime(1167739200);
    image.SetWorldFile(true, 2);
    // A passed-over trailer is left alone; a new one takes the facts.
    auto passedOver = std::make_shared<ImageTrailer>();
    // The passed-over trailer starts with flags 0x1200 and format 77, and both are expected
    // unchanged after preparing.
    passedOver->flags = 0x200 | 0x1000;
    passedOver->format = 77;
    image.GetTrailers().Add(passedOver);
    EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());

    // Three trailers: the passed-over one, the new facts trailer and the thumbnail trailer that
    // preparing adds.
    ASSERT_EQ(image.GetTrailers().Count(), 3u);
    EXPECT_EQ(passedOver->format, 77u);
    EXPECT_EQ(passedOver->flags, 0x1200u);
    std::shared_ptr<ImageTrailer> facts;
    for (const auto& trailer : image.GetTrailers().GetTrailers())
        if (trailer->GetIdentity() == 1 && trailer != passedOver)
            facts = std::dynamic_pointer_cast<ImageTrailer>(trailer);
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->createdTime, 1167652800u);
    EXPECT_EQ(facts->modifiedTime, 1167739200u);
    EXPECT_EQ(facts->format, 6u);
    EXPECT_EQ(facts->bands, 3u);
    // A world file that is on with kind 2 gives 0x102: bit 0x100 for the flag and the kind in the
    // low bits.
    EXPECT_EQ(facts->flags, 0x102u);
    // The collection's image type follows the format code that was written into the facts.
    EXPECT_EQ(image.GetTrailers().GetImageType(), 6u);
}

TEST_F(ImageSavingTest, PreparingRewritesTheWorldFileBitsAndKeepsTheOthers) {
    SavingImage image;
    Attach(image, ImageTypeJPEG, 3, 16, 16);
    // Format 0 is set after the file is open, so only the stored format changes while the JPEG
    // loader stays.
    image.SetFormat(0);
    auto facts = std::make_shared<ImageTrailer>();
    facts->flags = 0x4000 | 0x100 | 0x07;
    image.GetTrailers().Add(facts);
    image.SetWorldFile(false, 1);
    EXPECT_TRUE(image.PrepareTrailersForSave(false).IsSuccess());
    // With the world file off and kind 1, 0x4107 becomes 0x4001: bit 0x100 is cleared, the low
    // bits become 1 and 0x4000 is kept.
    EXPECT_EQ(facts->flags, 0x4001u);
    EXPECT_EQ(facts->format, 3u); // format 0 is stored as JPEG
}

TEST_F(ImageSavingTest, PreparingLeavesATrailersOwnThumbnailUntouched) {
    SavingImage image;
    Attach(image, ImageTypeJPEG, 3, 64, 48);
    EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());
    const Bytes saved = SaveToBytes(image);
    SavingImage reopened;
    ASSERT_TRUE(
        reopened.InitializeFromFile(WriteBytes(saved), coordSysInterface, 0, indirect).IsSuccess());
    auto holder = ThumbnailHolder(reopened);
    ASSERT_NE(holder, nullptr);
    const auto own = holder->GetThumbnail();
    // After reopening, the image and its trailer hold the very same Thumbnail object, not two
    // objects sharing pixels.
    ASSERT_EQ(reopened.GetThumbnail(), own);
    const BYTE* pixels = own->Bits();
    EXPECT_TRUE(reopened.PrepareTrailersForSave(true).IsSuccess());
    EXPECT_EQ(ThumbnailHolder(reopened), holder);
    EXPECT_EQ(holder->GetThumbnail(), own);
    EXPECT_EQ(reopened.GetThumbnail(), own);
    // Preparing again keeps the trailer, the object and its pixel buffer, so nothing is remade or
    // copied.
    EXPECT_EQ(own->Bits(), pixels);
}

TEST_F(ImageSavingTest, PreparingGivesTheImageTheTrailersThumbnail) {
    SavingImage image;
    Attach(image, ImageTypeJPEG, 3, 64, 48);
    auto holder = imagefiletest::MakeThumbnailTrailer(20, 12);
    image.GetTrailers().Add(holder);
    EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());
    ASSERT_NE(image.GetThumbnail(), nullptr);
    // The image gets its own Thumbnail object over the trailer's pixels, the reverse of
    // SetThumbnail.
    EXPECT_NE(image.GetThumbnail(), holder->GetThumbnail());
    EXPECT_EQ(image.GetThumbnail()->Bits(), holder->GetThumbnail()->Bits());
    EXPECT_EQ(image.GetThumbnail()->Width(), 20);
}

TEST_F(ImageSavingTest, PreparingPutsTheImagesThumbnailIntoTheTrailer) {
    SavingImage image;
    Attach(image, ImageTypeJPEG, 3, 64, 48);
    auto held = std::make_shared<QVTTypes::Thumbnail>();
    held->Assign(imagefiletest::GradientBitmap(30, 20));
    image.HoldThumbnail(held);
    image.GetTrailers().Add(imagefiletest::MakeThumbnailTrailer(5, 5));
    EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());
    auto holder = ThumbnailHolder(image);
    // The image's thumbnail replaces the 5 by 5 one already in the trailer.
    EXPECT_EQ(holder->GetThumbnail()->Width(), 30);
    EXPECT_EQ(holder->GetThumbnail()->Bits(), held->Bits());
    EXPECT_EQ(image.GetThumbnail(), held);
}

TEST_F(ImageSavingTest, PreparingMakesAThumbnailWhenThereIsNone) {
    SavingImage image;
    Attach(image, ImageTypeJPEG, 3, 1000, 800);
    EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());
    ASSERT_NE(image.GetThumbnail(), nullptr);
    EXPECT_EQ(image.GetThumbnail()->Width(), 111);
    EXPECT_EQ(image.GetThumbnail()->Height(), 88);
    auto holder = ThumbnailHolder(image);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetThumbnail()->Bits(), image.GetThumbnail()->Bits());
    // Two trailers: the new facts and the thumbnail made by preparing.
    EXPECT_EQ(image.GetTrailers().Count(), 2u);
}

TEST_F(ImageSavingTest, SavedFileReopensWithTheSameFactsThumbnailAndMetaData) {
    const struct {
        ImageTypes type;
        std::uint32_t format, stored;
        std::uint32_t width, height;
    } cases[] = {
        {ImageTypeJPEG, 3, 3, 96, 64}, {ImageTypeTIFF, 1, 1, 96, 64},
        {ImageTypeBMP, 6, 6, 96, 64},  {ImageTypeJPEG2000, 10, 8, 96, 64},
        {ImageTypeBMP, 6, 6, 4, 4}, // a thumbnail of 48 bytes
        {ImageTypeBMP, 6, 6, 1, 1}, // a thumbnail of 4 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.width));
        SavingImage image;
        Attach(image, c.type, c.format, c.width, c.height);
        image.SetCreatedTime(1167652800);
        // A negative modified time is used to check that signed times survive the round trip.
        image.SetModifiedTime(-5);
        image.SetWorldFile(true, 1);
        image.SetKind(ImageKindOblique);
        auto metaData = EveryByteMetaData();
        image.GetTrailers().Add(metaData);
        EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());
        const Bytes saved = SaveToBytes(image);

        const CapTail cap = TailOf(saved);
        EXPECT_EQ(cap.version, 191u);
        // The image kind for oblique is expected as 101, and 100 for ortho in the indirect test
        // below.
        EXPECT_EQ(cap.imageKind, 101u);
        EXPECT_EQ(cap.flags, 0u);
        EXPECT_EQ(cap.magic, "QUORVANTEL!");

        SavingImage reopened;
        ReturnStatusPoolPtr opened =
            reopened.InitializeFromFile(WriteBytes(saved), coordSysInterface, 0, indirect);
        ASSERT_TRUE(opened.IsSuccess()) << opened.Code();
        // A direct save must reopen as not indirect.
        EXPECT_FALSE(indirect);
        EXPECT_EQ(reopened.GetCreatedTime(), 1167652800);
        EXPECT_EQ(reopened.GetModifiedTime(), -5);
        // Format 10 is expected back as 8, the stored code, while the others come back unchanged.
        EXPECT_EQ(reopened.GetFormat(), c.stored);
        EXPECT_TRUE(reopened.HasWorldFile());
        EXPECT_EQ(reopened.GetWorldFileKind(), 1);
        EXPECT_EQ(reopened.GetSize(), XYPair<unsigned>(c.width, c.height));
        ASSERT_NE(reopened.GetThumbnail(), nullptr);
        EXPECT_TRUE(SamePixels(*reopened.GetThumbnail(), *image.GetThumbnail()));
        // Same trailer count, so reopening neither drops nor adds a trailer.
        EXPECT_EQ(reopened.GetTrailers().Count(), image.GetTrailers().Count());
        auto readMetaData = reopened.GetTrailers().FindFirstOf<MetaDataTrailer>(
            QVTTrailer::Types::MetaDataTrailerIdentity);
        ASSERT_NE(readMetaData, nullptr);
        EXPECT_EQ(imagefiletest::TrailerData(*readMetaData), imagefiletest::TrailerData(*metaData));
        // The decoded names are compared as well as the serialized bytes, so the wide-string
        // conversion must also round-trip.
        EXPECT_EQ(readMetaData->entries[0].name, metaData->entries[0].name);
    }
}

TEST_F(ImageSavingTest, JpegTwoThousandIsStoredAs8AndEncodedAsJpegTwoThousand) {
    for (std::uint32_t format : {10u, 8u}) {
        SCOPED_TRACE(format);
        SavingImage image;
        Attach(image, ImageTypeJPEG2000, format, 48, 32);
        EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());
        EXPECT_EQ(FirstFacts(image)->format, 8u);
        Bytes saved = SaveToBytes(image);
        SavingImage reopened;
        auto stream = imagefiletest::ReadStreamOver(saved);
        // InitializeDefault over an in-memory stream picks the loader from the stored format, so a
        // stored 8 must still load as JPEG2000.
        ASSERT_TRUE(reopened.InitializeDefault(*stream, coordSysInterface, indirect).IsSuccess());
        EXPECT_EQ(reopened.GetFormat(), 8u);
        ASSERT_NE(reopened.GetLoader(), nullptr);
        EXPECT_EQ(reopened.GetLoader()->GetImageType(), ImageTypeJPEG2000);
        ASSERT_TRUE(reopened.LoadWhole().IsSuccess());
        EXPECT_EQ(reopened.GetSize(), XYPair<unsigned>(48, 32));
    }
}

TEST_F(ImageSavingTest, PixelsOnlyWritesTheEncodedImageAlone) {
    SavingImage image;
    Attach(image, ImageTypeBMP, 6, 20, 10);
    EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());
    Bytes saved = SaveToBytes(image, false, true);
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved[0], 'B');
    EXPECT_EQ(saved[1], 'M');
    const std::string text(saved.begin(), saved.end());
    // A pixels-only save carries no cap, so the magic text appears nowhere in the bytes.
    EXPECT_EQ(text.find("QUORVANTEL!"), std::string::npos);
    auto loader = CreateImageLoader(ImageTypeBMP);
    auto stream = imagefiletest::ReadStreamOver(saved);
    // The bytes must be readable by the plain BMP loader with no trailer handling.
    ASSERT_TRUE(loader->Initialize(*stream).IsSuccess());
    EXPECT_EQ(loader->GetImageSize(), XYPair<unsigned>(20, 10));
}

TEST_F(ImageSavingTest, IndirectSaveWritesNoPixelsAndKeepsTheIndirectMark) {
    SavingImage image;
    Attach(image, ImageTypeJPEG, 3, 64, 48);
    image.SetKind(ImageKindOrtho);
    image.GetTrailers().GetFileCap().flags = 0x8; // a tiled mark does not survive
    EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());
    Bytes saved = SaveToBytes(image, true, false);
    ASSERT_GE(saved.size(), 8u);
    // With no pixels written, the stream starts with eight zero bytes.
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 8), Bytes(8, 0)); // the terminator first
    const CapTail cap = TailOf(saved);
    // Flags of exactly 1 show that the indirect mark is set and the 0x8 set before saving is
    // dropped.
    EXPECT_EQ(cap.flags, 1u);
    EXPECT_EQ(cap.imageKind, 100u);

    SavingImage reopened;
    auto stream = imagefiletest::ReadStreamOver(saved);
    ASSERT_TRUE(reopened.InitializeDefault(*stream, coordSysInterface, indirect).IsSuccess());
    EXPECT_TRUE(indirect);
    EXPECT_TRUE(reopened.IsIndirectFound());
    // An indirect file reopens with no loader and a chain start of 0, yet its trailers still give
    // format 3.
    EXPECT_EQ(reopened.GetLoader(), nullptr);
    EXPECT_EQ(reopened.GetTrailers().GetFileCap().chainStart, 0u);
    EXPECT_EQ(reopened.GetFormat(), 3u);
}

TEST_F(ImageSavingTest, DirectSaveOfAnIndirectImageClearsTheMark) {
    SavingImage image;
    Attach(image, ImageTypeJPEG, 3, 32, 32);
    image.GetTrailers().SetIndirect(true);
    EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());
    // A direct save writes flags 0 even though the collection was marked indirect.
    EXPECT_EQ(TailOf(SaveToBytes(image)).flags, 0u);
    // Pixels only and indirect writes the pixels, then the chain without the mark.
    image.GetTrailers().SetIndirect(true);
    const Bytes both = SaveToBytes(image, true, true);
    EXPECT_EQ(TailOf(both).flags, 0u);
    // Asking for pixels only and indirect writes the pixels first, so the stream opens with the
    // JPEG marker.
    EXPECT_EQ(both[0], 0xFF); // JPEG start of image
    EXPECT_EQ(both[1], 0xD8);
}

// Whatever the stream held behind its position is gone after a save, with or without the
// chain; the TIFF encoder, which ends inside what it wrote, is followed by the chain all the
// same.
TEST_F(ImageSavingTest, StreamEndsRightAfterWhatWasSaved) {
    // Both encoders are run with and without the chain; TIFF is the case whose encoder ends inside
    // what it wrote.
    for (bool pixelsOnly : {false, true}) {
        for (auto [type, format] : {std::pair{ImageTypeBMP, 6u}, std::pair{ImageTypeTIFF, 1u}}) {
            SCOPED_TRACE(std::to_string(format) + (pixelsOnly ? " pixels only" : ""));
            SavingImage image;
            Attach(image, type, format, 16, 8);
            EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());
            const Bytes expected = SaveToBytes(image, false, pixelsOnly);

            QuorIO::QuorMemory stream;
            // The junk is 5000 bytes longer than the save, so any byte left past the new end would
            // show up in the comparison.
            const Bytes junk(expected.size() + 5000, 0x5A);
            std::uint32_t count = static_cast<std::uint32_t>(junk.size());
            ASSERT_TRUE(stream.WriteValue(junk.data(), count).IsSuccess());
            // The save starts at position 0 over the junk, so the stream must be cut to what was
            // written.
            ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
            ASSERT_TRUE(image.Save(stream, false, pixelsOnly).IsSuccess());
            EXPECT_EQ(imagefiletest::StreamBytes(stream), expected);
            // Only a full save ends in the cap, so the magic is checked only then.
            if (!pixelsOnly) {
                EXPECT_EQ(TailOf(expected).magic, "QUORVANTEL!");
            }
        }
    }
}

TEST_F(ImageSavingTest, FailingWritesAreWrappedIn22006) {
    SavingImage image;
    Attach(image, ImageTypeJPEG, 3, 16, 16);
    EXPECT_TRUE(image.PrepareTrailersForSave(true).IsSuccess());
    Bytes storage(64, 0);
    for (bool indirectSave : {false, true}) {
        SCOPED_TRACE(indirectSave);
        // A read-only stream over 64 bytes makes the first write fail in both modes.
        auto readOnly = imagefiletest::ReadStreamOver(storage);
        ReturnStatusPoolPtr status = image.Save(*readOnly, indirectSave, false);
        EXPECT_EQ(status.Code(), 22006);
        ASSERT_NE(status.get(), nullptr);
        EXPECT_FALSE(status->inner.IsSuccess());
        if (indirectSave) {
            // The indirect path is expected to report 22015 as its inner failure.
            EXPECT_EQ(status->inner.Code(), 22015);
        }
    }
    // A fixed buffer that the chain does not fit.
    Bytes room(40, 0);
    // A fixed 40-byte buffer accepts some writes but cannot hold the chain, so the failure comes
    // part way through.
    QuorIO::QuorMemory small(room.data(), static_cast<std::uint32_t>(room.size()));
    EXPECT_EQ(image.Save(small, true, false).Code(), 22006);
}

TEST_F(ImageSavingTest, SaveReturnsTheLoadersFailureUnchanged) {
    SavingImage image;
    auto loader = std::make_shared<GradientLoader>(XYPair<unsigned>(8, 8));
    loader->failLoad = true;
    image.SetLoader(loader);
    QuorIO::QuorMemory stream;
    // The loader's failure is expected as 22019 straight from Save, not wrapped in the 22006 that
    // write failures get.
    EXPECT_EQ(image.Save(stream, false, false).Code(), 22019);
}
