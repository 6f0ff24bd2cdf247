/*
 * Tests OpenImageFile and ProbeIndirectImage with files that ImageFileBuilder writes into a
 * temporary folder. The tests cover choosing the class from the extension, refusing names with
 * 22003, wrapping inner failures in 22005, trailers-only opening, finding the sibling pixel file
 * of an indirect image, and passing tiled loader creators through. Open passes the fixture's
 * coordinate-system interface, writes into the fixture's image and returns the status.
 * RecordingCreator stores its arguments in file-scope variables, so a test can check what the
 * tiled path asked for and still get a real tiled loader.
 */
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/image/QuorvImage.h"
#include "imagemodel/open/ImageOpening.h"
#include "imaging/tiled/TiledImageLoader.h"
#include "tests/imagemodel/open/OpeningFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QVTImaging;
using namespace openingtest;
using TrailerQuorvantelInternalOnly::FileCapIndirect;
using TrailerQuorvantelInternalOnly::FileCapTiled;

namespace {

// A provider that has no code for the lat/lon parameters.
class NoCodeInterface : public LatLonGeoCoordSysInterface {
public:
    // Because this fails, OpenImageFile stops before it builds an image, as the coordinate-system
    // test checks.
    ReturnStatusPoolPtr GetCoordSysCode(int, int, int, int, int&) override {
        return MakeStatus(NotSupportedCode, NotSupportedText);
    }
};

class OpenImageFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterLoaders(); }

    // The file is written through the native path and opened through the wide path, which both
    // name the same file in the folder.
    std::wstring Write(const ImageFileBuilder& builder, const std::string& name) {
        builder.WriteTo(folder.Native(name));
        return folder.Wide(name);
    }

    // The creator defaults to null; the last test shows that a null creator leaves the image with
    // CreateTiledImageLoader.
    ReturnStatusPoolPtr Open(const std::wstring& path, bool trailersOnly = false,
                             TiledLoaderCreator creator = nullptr) {
        return OpenImageFile(path, coordSysInterface, trailersOnly, image, creator);
    }

    // The ASSERTs here return from this helper only; the calling test goes on with its later
    // checks.
    static void ExpectPixels(Image& image) {
        ImageBitmap bitmap;
        ImageRectangle rectangle;
        XYPair<int> offset;
        ImageResolution resolution;
        ASSERT_TRUE(image.LoadWhole().IsSuccess());
        ASSERT_TRUE(image.GetLoadedBitmap(bitmap, rectangle, offset, resolution).IsSuccess());
        EXPECT_EQ(bitmap.Width(), static_cast<LONG>(PhotoWidth));
        EXPECT_EQ(bitmap.Height(), static_cast<LONG>(PhotoHeight));
    }

    TempFolder folder;
    LatLonGeoCoordSysInterface coordSysInterface;
    std::shared_ptr<Image> image;
};

// They are file-scope because RecordingCreator is a plain function that fits TiledLoaderCreator
// and cannot capture state; a test resets createdTileType before it relies on them.
ImageTypes createdTileType = ImageTypeNone;
XYPair<unsigned> createdSize;

std::shared_ptr<ImageLoader> RecordingCreator(ImageTypes tileType, XYPair<unsigned> size) {
    createdTileType = tileType;
    createdSize = size;
    // It hands the call on to the default creator, so the image still gets a working
    // TiledImageLoader.
    return CreateTiledImageLoader(tileType, size);
}

} // namespace

// Upper, lower and mixed case all choose the class from the extension; the image keeps the path as
// given, and with the default interface its coordinate-system code is 1.
TEST_F(OpenImageFileTest, ExtensionChoosesTheClassWithoutRegardToCase) {
    const struct {
        const char* name;
        ImageKind kind;
    } cases[] = {
        {"photo.kvq", ImageKindOblique},
        {"PHOTO.KVO", ImageKindOrtho},
        {"Photo.Kvq", ImageKindOblique},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = Write(Photo(), c.name);
        image.reset();
        ASSERT_TRUE(Open(path).IsSuccess());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetKind(), c.kind);
        EXPECT_EQ(image->GetFileName(), path);
        EXPECT_EQ(image->GetCoordSys().GetCode(), 1);
        ASSERT_NE(image->GetLoader(), nullptr);
        EXPECT_EQ(image->GetLoader()->GetImageType(), ImageTypeJPEG);
        ExpectPixels(*image);
    }
}

TEST_F(OpenImageFileTest, NamesWithoutAnImageExtensionFailWith22003AndMakeNoImage) {
    // photo.kvq.bak exists, so its refusal comes from the name alone; a missing file with an image
    // extension gives 22005 instead, as the next test shows.
    Write(Photo(), "photo.kvq.bak");
    Write(Photo(), "a.b");
    const std::wstring names[] = {
        folder.Wide("photo.kvq.bak"), // its extension is bak
        folder.Wide("photo.jpg"),
        folder.Wide("photo.kvq") + L"\\inside", // the '.' lies before the last separator
        L"a.b",                                 // shorter than 4 characters
        L"kvq",
        L"",
    };
    // Every name is refused with 22003 and no image is made, whether its last '.' is followed by
    // another extension, lies before a separator, or is absent, and whether the name is shorter
    // than four characters or empty.
    for (const std::wstring& name : names) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        image.reset();
        ReturnStatusPoolPtr status = Open(name);
        EXPECT_EQ(status.Code(), 22003);
        EXPECT_EQ(image, nullptr);
    }
}

// The class is chosen and the image made before the file is opened, so a missing file leaves an
// oblique image and 22005 around the open failure 22013.
TEST_F(OpenImageFileTest, MissingFileFailsWith22005AroundTheOpenFailureAndKeepsTheImage) {
    ReturnStatusPoolPtr status = Open(folder.Wide("missing.kvq"));
    ASSERT_EQ(status.Code(), 22005);
    EXPECT_EQ(status->inner.Code(), 22013);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetKind(), ImageKindOblique);
}

TEST_F(OpenImageFileTest, InitializeFailureOtherThan22009IsWrappedIn22005) {
    auto facts = imagefiletest::MakeFacts(3, PhotoWidth, PhotoHeight);
    facts->flags = TrailerQuorvantelInternalOnly::ImageTrailerPassedOver; // no format then
    ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, PhotoWidth, PhotoHeight).Add(*facts).ShortCap();
    ReturnStatusPoolPtr status = Open(Write(builder, "photo.kvq"));
    ASSERT_EQ(status.Code(), 22005);
    // Any initialize code other than 22009 is wrapped, here 22016; the image made before
    // initializing is kept.
    EXPECT_EQ(status->inner.Code(), 22016);
    EXPECT_NE(image, nullptr);
}

TEST_F(OpenImageFileTest, CoordinateSystemFailureIsWrappedIn22005BeforeAnImageIsMade) {
    NoCodeInterface noCode;
    ReturnStatusPoolPtr status =
        OpenImageFile(Write(Photo(), "photo.kvq"), noCode, false, image, nullptr);
    ASSERT_EQ(status.Code(), 22005);
    EXPECT_EQ(status->inner.Code(), NotSupportedCode);
    EXPECT_EQ(image, nullptr);
}

TEST_F(OpenImageFileTest, TrailersOnlyOpensWithoutALoader) {
    // Both direct and indirect files take the format and size from the trailers alone; the
    // indirect file's sibling is never searched for, so IsIndirectFound stays false.
    for (const auto& builder : {Photo(), IndirectFile(3)}) {
        image.reset();
        ASSERT_TRUE(Open(Write(builder, "photo.kvq"), true).IsSuccess()); // 22009 is success
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->GetTrailersOnly());
        EXPECT_EQ(image->GetLoader(), nullptr);
        EXPECT_FALSE(image->IsIndirectFound());
        EXPECT_EQ(image->GetFormat(), 3u);
        EXPECT_EQ(image->GetSize(), XYPair<unsigned>(PhotoWidth, PhotoHeight));
    }
}

// With format 0 the probe tries JPG, TIF, BMP and JP2 in that order, and the first sibling found
// decides both the format (3, 1, 6 or 8 in the table) and the loader type.
TEST_F(OpenImageFileTest, IndirectImageOfUnknownFormatProbesJpgTifBmpJp2InOrder) {
    const struct {
        const char* name;
        std::vector<const char*> siblings; // written in lower case, probed in upper case
        const char* opened;
        std::uint32_t format;
        ImageTypes loaderType;
    } cases[] = {
        {"JPG before TIF", {"x.jpg", "x.tif"}, "x.JPG", 3, ImageTypeJPEG},
        {"TIF before BMP", {"x.tif", "x.bmp", "x.jp2"}, "x.TIF", 1, ImageTypeTIFF},
        {"BMP alone", {"x.bmp"}, "x.BMP", 6, ImageTypeBMP},
        {"JP2 alone", {"x.jp2"}, "x.JP2", 8, ImageTypeJPEG2000},
    };
    // The last three characters choose the pixel type; anything other than jpg, tif or bmp is
    // written as JPEG 2000.
    const auto typeOf = [](const std::string& name) {
        const std::string extension = name.substr(name.size() - 3);
        return extension == "jpg"   ? ImageTypeJPEG
               : extension == "tif" ? ImageTypeTIFF
               : extension == "bmp" ? ImageTypeBMP
                                    : ImageTypeJPEG2000;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps siblings from earlier cases from answering the probe.
        TempFolder caseFolder;
        // Without image facts an indirect file leaves the format 0.
        ImageFileBuilder indirectFile;
        // Only a thumbnail trailer and a short cap flagged indirect are written.
        indirectFile.Add(*imagefiletest::MakeThumbnailTrailer(16, 12)).ShortCap(FileCapIndirect);
        indirectFile.WriteTo(caseFolder.Native("x.KVQ"));
        for (const char* sibling : c.siblings)
            PixelFile(typeOf(sibling)).WriteTo(caseFolder.Native(sibling));

        image.reset();
        ASSERT_TRUE(Open(caseFolder.Wide("x.KVQ")).IsSuccess());
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->IsIndirectFound());
        EXPECT_EQ(image->GetFormat(), c.format);
        // The file name becomes the sibling's path with the probed upper-case extension, for
        // example x.JPG, even though x.jpg was written.
        EXPECT_EQ(image->GetFileName(), caseFolder.Wide(c.opened));
        ASSERT_NE(image->GetLoader(), nullptr);
        EXPECT_EQ(image->GetLoader()->GetImageType(), c.loaderType);
        ExpectPixels(*image);
    }
}

TEST_F(OpenImageFileTest, IndirectImageWithoutAnySiblingFailsWith22022) {
    ImageFileBuilder indirectFile;
    indirectFile.Add(*imagefiletest::MakeThumbnailTrailer(16, 12)).ShortCap(FileCapIndirect);
    const std::wstring path = Write(indirectFile, "x.KVQ");
    // y.jpg shows that the probe looks only for siblings with the indirect file's own stem x.
    Write(PixelFile(ImageTypeJPEG), "y.jpg"); // another name's sibling

    ReturnStatusPoolPtr status = Open(path);
    EXPECT_EQ(status.Code(), 22022);
    EXPECT_TRUE(status->inner.IsSuccess()); // no inner result
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetLoader(), nullptr);

    // Probing again gives the same code and leaves the format at 0, because no sibling matched.
    ReturnStatusPoolPtr probed = ProbeIndirectImage(image);
    EXPECT_EQ(probed.Code(), 22022);
    EXPECT_EQ(image->GetFormat(), 0u);
}

TEST_F(OpenImageFileTest, KnownFormatNamesItsSiblingWithoutTestingThatItExists) {
    // Format 1 names x.tif directly, without checking that it exists, so the x.jpg next to it is
    // never used.
    const std::wstring path = Write(IndirectFile(1), "x.KVQ");
    Write(PixelFile(ImageTypeJPEG), "x.jpg"); // not looked at: the format says TIFF

    ReturnStatusPoolPtr status = Open(path);
    // OpenImageFile reports only 22022 when the named sibling cannot be opened, while a separate
    // probe gives the open failure as well.
    EXPECT_EQ(status.Code(), 22022);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetFormat(), 1u);
    EXPECT_EQ(image->GetLoader(), nullptr);

    // The probe alone reports the open failure of the TIFF sibling.
    ReturnStatusPoolPtr probed = ProbeIndirectImage(image);
    ASSERT_EQ(probed.Code(), 22005);
    EXPECT_EQ(probed->inner.Code(), 22013);

    Write(PixelFile(ImageTypeTIFF), "x.tif");
    // Opening the same path again after x.tif exists succeeds. The name has the lower-case
    // extension, unlike the upper-case ones the unknown-format probe uses.
    ASSERT_TRUE(Open(path).IsSuccess());
    EXPECT_EQ(image->GetFileName(), folder.Wide("x.tif"));
    ASSERT_NE(image->GetLoader(), nullptr);
    EXPECT_EQ(image->GetLoader()->GetImageType(), ImageTypeTIFF);
    ExpectPixels(*image);
}

// Each known format gives one lower-case sibling extension: 1 gives tif, 3 jpg, 6 bmp and 8 jp2.
TEST_F(OpenImageFileTest, KnownFormatGivesItsSiblingExtension) {
    const struct {
        std::uint32_t format;
        const char* sibling;
        ImageTypes type;
    } cases[] = {
        {1, "x.tif", ImageTypeTIFF},
        {3, "x.jpg", ImageTypeJPEG},
        {6, "x.bmp", ImageTypeBMP},
        {8, "x.jp2", ImageTypeJPEG2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sibling);
        TempFolder caseFolder;
        IndirectFile(c.format).WriteTo(caseFolder.Native("x.kvq"));
        PixelFile(c.type).WriteTo(caseFolder.Native(c.sibling));
        image.reset();
        ASSERT_TRUE(
            OpenImageFile(caseFolder.Wide("x.kvq"), coordSysInterface, false, image, nullptr)
                .IsSuccess());
        EXPECT_EQ(image->GetFormat(), c.format);
        EXPECT_EQ(image->GetFileName(), caseFolder.Wide(c.sibling));
        ASSERT_NE(image->GetLoader(), nullptr);
        EXPECT_EQ(image->GetLoader()->GetImageType(), c.type);
    }
}

TEST_F(OpenImageFileTest, FileNameThatAlreadyHasTheSiblingExtensionIsKept) {
    // An indirect file named like its pixel file: the probe takes the name as it is.
    const std::wstring path = Write(IndirectFile(1), "x.TIF");
    bool indirect = false;
    // The image is built directly because OpenImageFile would choose the class from the .TIF
    // extension; GeoCoordSys(1) matches the code the default interface gives.
    auto shared = std::make_shared<QuorvImage>(GeoCoordSys(1));
    // Initializing an indirect file returns 22009 and sets the indirect flag; the probe then runs
    // on its own.
    ASSERT_EQ(shared->InitializeFromFileDefault(path, coordSysInterface, indirect).Code(), 22009);
    ASSERT_TRUE(indirect);
    (void)ProbeIndirectImage(shared);
    EXPECT_EQ(shared->GetFileName(), path); // not rewritten as x.tif
}

TEST_F(OpenImageFileTest, ProbeWithoutAnImageFailsAndWithALoaderDoesNothing) {
    // A null image gives 22003; an image that already has a loader is returned as a success with
    // its loader and name unchanged.
    EXPECT_EQ(ProbeIndirectImage(nullptr).Code(), 22003);

    const std::wstring path = Write(Photo(), "photo.kvq");
    ASSERT_TRUE(Open(path).IsSuccess());
    const auto loader = image->GetLoader();
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(ProbeIndirectImage(image).IsSuccess());
    EXPECT_EQ(image->GetLoader(), loader);
    EXPECT_EQ(image->GetFileName(), path);
}

// The creator receives the JPEG tile type from format 3 and the 5000 by 4000 size from the facts.
// The loader takes level 2 from the cap's tileLevel, and the image keeps the .kvq path as its
// name.
TEST_F(OpenImageFileTest, TiledIndirectImageGetsTheGivenCreator) {
    TrailerQuorvantelInternalOnly::FileCap cap;
    cap.version = 191;
    cap.imageKind = 101;
    cap.tileLevel = 2;
    cap.flags = FileCapIndirect | FileCapTiled;
    ImageFileBuilder builder;
    builder.Add(*imagefiletest::MakeFacts(3, 5000, 4000)).LongCap(cap);
    const std::wstring path = Write(builder, "photo.kvq");

    // The reset shows that this Open is what called the creator.
    createdTileType = ImageTypeNone;
    (void)Open(path, false, &RecordingCreator); // the tile folder does not exist
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetTiledLoaderCreator(), &RecordingCreator);
    EXPECT_EQ(image->GetFormat(), 3u);
    EXPECT_EQ(createdTileType, ImageTypeJPEG);
    EXPECT_EQ(createdSize, XYPair<unsigned>(5000, 4000));
    auto* tiled = dynamic_cast<TiledImageLoader*>(image->GetLoader().get());
    ASSERT_NE(tiled, nullptr);
    EXPECT_EQ(tiled->GetLevel(), 2);
    EXPECT_EQ(image->GetFileName(), path);

    // Without a creator the image keeps its default one.
    image.reset();
    (void)Open(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetTiledLoaderCreator(), &CreateTiledImageLoader);
    EXPECT_NE(dynamic_cast<TiledImageLoader*>(image->GetLoader().get()), nullptr);
}
