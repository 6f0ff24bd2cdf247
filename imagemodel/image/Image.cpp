/*
 * Initialises an image from a stream or a named file, and wraps the pixel loader that serves its
 * pixels and sizes. The last bytes of the stream are read as a legacy footer, and then the trailer
 * chain is loaded. If the chain fails, the old trailer is processed; otherwise facts are taken
 * from the loaded image trailers and an indirect file ends the work early. After that the stream
 * is rewound and a loader chosen from the format is attached. Initialize records the current step
 * text so that a caught exception can report where it happened. The openedFile slot, set only
 * inside InitializeFromFile, marks the stream as the file opened here.
 */
#include "imagemodel/image/Image.h"
#include "foundation/io/QuorFile.h"
#include "foundation/numeric/SaturatingCast.h"
#include "foundation/text/PathUtils.h"
#include "imagemodel/image/ImageFormats.h"
#include "imagemodel/legacy/OldTrailer.h"
#include "imagemodel/trailers/StreamTail.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/frame/FormatImageData.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/tiled/TiledImageLoader.h"

#include <cstring>
#include <new>

namespace QVTImaging {

using TrailerQuorvantelInternalOnly::ImageTrailer;
using TrailerQuorvantelInternalOnly::ThumbnailTrailer;

namespace {

// The step texts of Initialize, carried by an exception's status.
constexpr const wchar_t* StepLoadingOldTrailer = L"Image::Initialize: Loading old trailer";
constexpr const wchar_t* StepDoneLoadingOldTrailer = L"Image::Initialize: Done loading old trailer";
constexpr const wchar_t* StepLoadAllTrailers = L"Image::Initialize: Load all trailers";
constexpr const wchar_t* StepDoneLoadingAllTrailers =
    L"Image::Initialize: Done loading all trailers";
constexpr const wchar_t* StepProcessingOldTrailer = L"Image::Initialize: Processing old trailer";
constexpr const wchar_t* StepDoneProcessingOldTrailer =
    L"Image::Initialize: Done processing old trailer";
constexpr const wchar_t* StepProcessingLoadedTrailers =
    L"Image::Initialize: Processing loaded trailers";
constexpr const wchar_t* StepDoneProcessingLoadedTrailers =
    L"Image::Initialize: Done processing loaded trailers";
constexpr const wchar_t* StepCheckIndirect = L"Image::Initialize: About to check indirect";
constexpr const wchar_t* StepMovingToStart = L"Image::Initialize: Moving to start of file";
constexpr const wchar_t* StepDoneMovingToStart = L"Image::Initialize: Done moving to start of file";
constexpr const wchar_t* StepContinueInitialization =
    L"Image::Initialize: About to continue initialization";
constexpr const wchar_t* StepSavingFilename = L"Image::Initialize: Saving filename";
constexpr const wchar_t* StepDoneSavingFilename = L"Image::Initialize: Done saving filename";

// Opens a file for reading, sharing read access, as an existing file only (the file
// stream's disposition and attributes).
ReturnStatusPoolPtr OpenForReading(QuorIO::QuorFile& file, const std::wstring& path) {
    // Any open failure is wrapped in OpenForReadFailed, with the cause kept.
    ReturnStatusPoolPtr status = OpenImageFileForReading(file, path);
    if (!status.IsSuccess())
        return Failure(OpenForReadFailed, status);
    return SuccessStatus();
}

// Names the file being initialised for as long as the scope lasts.
class OpenedFileScope {
public:
    // The slot refers to the image's own pointer member, so the constructor publishes the file
    // there and the destructor clears it when the scope ends. The file must outlive the scope.
    OpenedFileScope(const QuorIO::QuorFile*& slot, const QuorIO::QuorFile& file) : slot(slot) {
        slot = &file;
    }
    ~OpenedFileScope() { slot = nullptr; }
    OpenedFileScope(const OpenedFileScope&) = delete;
    OpenedFileScope& operator=(const OpenedFileScope&) = delete;

private:
    const QuorIO::QuorFile*& slot;
};

// A successful loader status comes back as a fresh success; a failure is wrapped in
// ActionNotCompleted with the loader's status as its cause.
ReturnStatusPoolPtr LoaderFailure(ReturnStatusPoolPtr& status) {
    if (status.IsSuccess())
        return SuccessStatus();
    return Failure(ActionNotCompleted, status);
}

} // namespace

std::shared_ptr<ImageLoader> CreateTiledImageLoader(ImageTypes tileType,
                                                    XYPair<unsigned> imageSize) {
    // Any exception from construction gives an empty pointer, which MakeLoader reports as
    // OutOfMemory.
    try {
        return std::make_shared<TiledImageLoader>(tileType, imageSize);
    } catch (...) {
        return {};
    }
}

// Looks up the code for the lat/lon parameters and then selects it; a failed lookup is returned
// unchanged and leaves coordSys as it was.
ReturnStatusPoolPtr SelectLatLonCoordSys(GeoCoordSysInterface& coordSysInterface,
                                         GeoCoordSys& coordSys) {
    const CoordSysParameters& p = LatLonCoordSysParameters;
    int code = 0;
    ReturnStatusPoolPtr status = coordSysInterface.GetCoordSysCode(
        p.parameter1, p.parameter2, p.parameter3, p.parameter4, code);
    if (!status.IsSuccess())
        return status;
    return coordSys.SelectCoordSystem(code);
}

// Only the size and the footprint are copied; every other value of the image data is left
// untouched.
void ImageTrailerToImageData(const ImageTrailer& trailer,
                             QuorvantelInternalUseOnlyTypes::ImageData& data) {
    data.SetWidth(static_cast<double>(trailer.numberOfColumns));
    data.SetHeight(static_cast<double>(trailer.numberOfRows));
    data.SetFootprint(trailer.polygon);
}

void ImageDataToImageTrailer(const QuorvantelInternalUseOnlyTypes::ImageData& data,
                             ImageTrailer& trailer) {
    trailer.numberOfColumns = SaturatingCast<unsigned>(data.GetWidth());
    trailer.numberOfRows = SaturatingCast<unsigned>(data.GetHeight());
    // The canvas is set to the same size as the image.
    trailer.canvasColumns = trailer.numberOfColumns;
    trailer.canvasRows = trailer.numberOfRows;
    trailer.polygon.Assign(data.GetFootprint());
}

Image::Image() = default;

Image::~Image() = default;

std::wstring Image::GetDirectory(const std::wstring& path) {
    return PathDirectory(path);
}

void Image::SetTileFolder(const std::wstring& folder) {
    tileFolder = folder;
}

const std::wstring& Image::GetTileFolder() {
    return tileFolder;
}

ReturnStatusPoolPtr Image::Initialize(QuorIO::QuorIOBase& stream,
                                      GeoCoordSysInterface& coordSysInterface,
                                      std::uint32_t formatOverride, bool& indirect) {
    // step starts empty, and held carries the pixel loader's status, so an exception report
    // includes both the last step reached and that status.
    const wchar_t* step = L"";
    ReturnStatusPoolPtr held;
    try {
        return InitializeSteps(stream, coordSysInterface, formatOverride, indirect, step, held);
    } catch (...) {
        // Every exception becomes ExceptionCaught, so no exception leaves Initialize.
        return MakeStatus(ExceptionCaught, GetMessageText(ExceptionCaught), step, held);
    }
}

ReturnStatusPoolPtr Image::InitializeSteps(QuorIO::QuorIOBase& stream,
                                           GeoCoordSysInterface& coordSysInterface,
                                           std::uint32_t formatOverride, bool& indirect,
                                           const wchar_t*& step, ReturnStatusPoolPtr& held) {
    // indirect is reset on each call. An override replaces the stored format before the footer is
    // read, and ProcessOldTrailer may replace it again.
    indirect = false;
    if (formatOverride != ImageFormatNotSet)
        format = formatOverride;
    indirectFound = false;

    step = StepLoadingOldTrailer;
    std::uint8_t footer[OldTrailerFooterLength] = {};
    TrailerQuorvantelInternalOnly::StreamTail tail;
    ReturnStatusPoolPtr status = ReadLegacyFooter(stream, tail, footer);
    if (!status.IsSuccess())
        return status;
    step = StepDoneLoadingOldTrailer;

    step = StepLoadAllTrailers;
    // A failed chain is not returned; it only selects the old-trailer path.
    ReturnStatusPoolPtr chain = trailers.LoadAll(stream, tail);
    step = StepDoneLoadingAllTrailers;

    if (!chain.IsSuccess()) {
        step = StepProcessingOldTrailer;
        status = ProcessOldTrailer(stream, footer, formatOverride);
        if (!status.IsSuccess())
            return status;
        step = StepDoneProcessingOldTrailer;
    } else {
        // On the trailer path any legacy header block from an earlier initialisation is discarded.
        legacyHeaderBlock.reset();
        step = StepProcessingLoadedTrailers;
        status = ProcessLoadedTrailers(coordSysInterface);
        if (!status.IsSuccess())
            return status;
        step = StepDoneProcessingLoadedTrailers;

        step = StepCheckIndirect;
        // An indirect file records its path and returns at once, with no rewind and no loader;
        // trailersOnly turns this check off.
        if (!trailersOnly && trailers.IsIndirect()) {
            indirect = true;
            indirectFound = true;
            fileName = stream.GetPathRef();
            return SuccessStatus();
        }
    }

    step = StepMovingToStart;
    // Only streams other than the file opened by InitializeFromFile are rewound; a seek failure
    // becomes ResourceReadFailed.
    if (&stream != openedFile) {
        status = stream.Seek(QuorIO::SeekBegin, 0);
        if (!status.IsSuccess())
            return Failure(ResourceReadFailed, status);
    }
    step = StepDoneMovingToStart;

    if (!trailersOnly) {
        // This fails when neither the override, the footer nor an image trailer supplied a format.
        if (format == ImageFormatNotSet)
            return Failure(ImageTypeUnknown);
        step = StepContinueInitialization;
        // The loader's status is held rather than checked, so the file name is still saved and the
        // status is returned at the end, or added to an exception report.
        held = AttachPixelLoader(stream);
    }

    step = StepSavingFilename;
    fileName = stream.GetPathRef();
    step = StepDoneSavingFilename;
    return std::move(held);
}

// The last 16 bytes of the stream, from its tail. A stream shorter than that fails as a
// file's seek would, also for a memory stream, which would stop at its start instead.
ReturnStatusPoolPtr Image::ReadLegacyFooter(QuorIO::QuorIOBase& stream,
                                            TrailerQuorvantelInternalOnly::StreamTail& tail,
                                            std::uint8_t (&footer)[OldTrailerFooterLength]) {
    ReturnStatusPoolPtr status = &stream == openedFile ? tail.Read(stream, OldTrailerFooterLength,
                                                                   openedFile->GetSizeAtOpen())
                                                       : tail.Read(stream, OldTrailerFooterLength);
    if (!status.IsSuccess())
        return Failure(ResourceReadFailed, status);
    // Copies the final OldTrailerFooterLength bytes of what the tail read, whatever its length.
    std::memcpy(footer, tail.Data() + (tail.Length() - OldTrailerFooterLength),
                OldTrailerFooterLength);
    return SuccessStatus();
}

// A footer that gives no format leaves a format override in place.
ReturnStatusPoolPtr Image::ProcessOldTrailer(QuorIO::QuorIOBase& stream,
                                             std::uint8_t (&footer)[OldTrailerFooterLength],
                                             std::uint32_t formatOverride) {
    std::uint32_t consumed = OldTrailerFooterLength;
    std::uint32_t footerFormat = ImageFormatNotSet;
    ReturnStatusPoolPtr status = ReadOldTrailer(stream, consumed, footer, legacyHeaderBlock,
                                                footerFormat, legacyHeaderLength, false, thumbnail);
    if (!status.IsSuccess())
        return status;
    // With an override set and a footer that gives no format, the override stays. With no
    // override, the footer's value is taken even when it is unset, which later fails as
    // ImageTypeUnknown.
    if (footerFormat != ImageFormatNotSet || formatOverride == ImageFormatNotSet)
        format = footerFormat;
    return SuccessStatus();
}

ReturnStatusPoolPtr Image::ProcessLoadedTrailers(GeoCoordSysInterface& coordSysInterface) {
    // Only the first thumbnail trailer is used; when there is none, any earlier thumbnail is kept.
    auto thumbnailTrailer = std::dynamic_pointer_cast<ThumbnailTrailer>(
        trailers.FindFirst(QVTTrailer::Types::ThumbnailTrailerIdentity));
    if (thumbnailTrailer)
        thumbnail = thumbnailTrailer->GetThumbnail();

    // The image's system is always the lat/lon one on this path; a selection failure is wrapped in
    // ActionNotCompleted.
    ReturnStatusPoolPtr status = SelectLatLonCoordSys(coordSysInterface, coordSys);
    if (!status.IsSuccess())
        return Failure(ActionNotCompleted, status);

    // Every image trailer that is not passed over is taken in chain order, so the last one decides
    // times, format and flags.
    for (auto trailer = trailers.FindFirst(QVTTrailer::Types::ImageTrailerIdentity); trailer;
         trailer = trailers.FindNext(trailer)) {
        auto facts = std::dynamic_pointer_cast<ImageTrailer>(trailer);
        if (facts && !facts->IsPassedOver())
            TakeFacts(*facts);
    }
    return SuccessStatus();
}

void Image::TakeFacts(ImageTrailer& facts) {
    createdTime = static_cast<std::int32_t>(facts.createdTime);
    modifiedTime = static_cast<std::int32_t>(facts.modifiedTime);
    // The trailer itself is updated, so after this the format is never unset on this path.
    if (facts.format == ImageFormatNotSet)
        facts.format = ImageFormatJPEG;
    format = facts.format;
    worldFile = (facts.flags & TrailerQuorvantelInternalOnly::ImageTrailerWorldFile) != 0;
    // The kind is the masked bits of the flags, not shifted.
    worldFileKind = static_cast<int>(facts.flags &
                                     TrailerQuorvantelInternalOnly::ImageTrailerWorldFileKindMask);
    // The size and footprint reach the image data only when one is attached.
    if (imageData != nullptr)
        ImageTrailerToImageData(facts, *imageData);
    trailers.SetImageType(format);
}

ReturnStatusPoolPtr Image::InitializeDefault(QuorIO::QuorIOBase& stream,
                                             GeoCoordSysInterface& coordSysInterface,
                                             bool& indirect) {
    return Initialize(stream, coordSysInterface, ImageFormatNotSet, indirect);
}

ReturnStatusPoolPtr Image::InitializeFromFile(const std::wstring& path,
                                              GeoCoordSysInterface& coordSysInterface,
                                              std::uint32_t formatOverride, bool& indirect) {
    QuorIO::QuorFile file;
    ReturnStatusPoolPtr status = OpenForReading(file, path);
    if (!status.IsSuccess())
        return status;
    // Set before Initialize so that HandPixelsToLoader gives the loader this path rather than the
    // stream.
    openedByName = true;
    fileName = path;
    {
        OpenedFileScope scope(openedFile, file);
        status = Initialize(file, coordSysInterface, formatOverride, indirect);
    }
    if (!status.IsSuccess())
        return status;
    // Loads the whole image; when no loader was attached, for example after an indirect result,
    // this returns NotInitialized.
    return LoadWhole();
}

ReturnStatusPoolPtr Image::InitializeFromFileDefault(const std::wstring& path,
                                                     GeoCoordSysInterface& coordSysInterface,
                                                     bool& indirect) {
    return InitializeFromFile(path, coordSysInterface, ImageFormatNotSet, indirect);
}

ReturnStatusPoolPtr Image::AttachPixelLoader(QuorIO::QuorIOBase& stream) {
    // An existing loader is kept, so repeated calls do nothing more.
    if (loader)
        return SuccessStatus();
    const ImageTypes loaderType = ImageFormatToLoaderType(format);
    if (loaderType == ImageTypeNone)
        return Failure(ImageTypeNotSupported);
    ReturnStatusPoolPtr status = MakeLoader(loaderType);
    if (!status.IsSuccess())
        return status;
    status = HandPixelsToLoader(stream);
    if (!status.IsSuccess())
        return Failure(ResourceReadFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr Image::MakeLoader(ImageTypes loaderType) {
    // Tiled files take the loader's size from the first image trailer; the creator falls back to
    // CreateTiledImageLoader when unset.
    if (trailers.IsTiled()) {
        auto facts = trailers.FindFirstOf<ImageTrailer>(QVTTrailer::Types::ImageTrailerIdentity);
        if (!facts)
            return Failure(ImageTypeNotSupported);
        if (tiledLoaderCreator == nullptr)
            tiledLoaderCreator = &CreateTiledImageLoader;
        loader = tiledLoaderCreator(loaderType,
                                    XYPair<unsigned>(facts->numberOfColumns, facts->numberOfRows));
    } else {
        loader = CreateImageLoader(loaderType);
    }
    // A null loader from either creator is reported as OutOfMemory.
    if (!loader)
        return Failure(OutOfMemory);
    return SuccessStatus();
}

ReturnStatusPoolPtr Image::HandPixelsToLoader(QuorIO::QuorIOBase& stream) {
    // Only without a by-name open or a saved name does the loader read from the stream; otherwise
    // it opens the file itself by name.
    if (!openedByName || fileName.empty())
        return loader->Initialize(stream);
    auto* tiled = dynamic_cast<TiledImageLoader*>(loader.get());
    if (!trailers.IsTiled() || tiled == nullptr)
        return loader->SetFileName(fileName);
    // The tile level comes from the file cap. The tile folder is computed only when unset: the
    // loader's folder for the file, then a backslash, then PathFileName's part of the file name.
    tiled->SetLevel(trailers.GetFileCap().tileLevel);
    if (tileFolder.empty())
        tileFolder = tiled->GetTileFolder(fileName) + L"\\" + PathFileName(fileName, false);
    return loader->SetFileName(tileFolder);
}

ReturnStatusPoolPtr Image::OpenPixelStream(const std::wstring& path) {
    if (loader)
        return SuccessStatus();
    // With a non-empty path the loader is given the name, so the opened file mainly confirms that
    // the path can be opened for reading.
    QuorIO::QuorFile file;
    ReturnStatusPoolPtr status = OpenForReading(file, path);
    if (!status.IsSuccess())
        return status;
    openedByName = true;
    fileName = path;
    return AttachPixelLoader(file);
}

ReturnStatusPoolPtr Image::OpenPixelFileByName(const std::wstring& path) {
    openedByName = true;
    fileName = path;
    // This stream reaches the loader only through Initialize, which happens when the path is
    // empty.
    QuorIO::QuorFile unopened;
    return AttachPixelLoader(unopened);
}

Image* Image::Assign(const Image& other) {
    if (&other == this)
        return this;
    fileName = other.fileName;
    openedByName = other.openedByName;
    // The loader is shared, not duplicated, so both images drive the same loader.
    loader = other.loader;
    createdTime = other.createdTime;
    modifiedTime = other.modifiedTime;
    format = other.format;
    legacyHeaderLength = other.legacyHeaderLength;
    worldFile = other.worldFile;
    worldFileKind = other.worldFileKind;
    quality = other.quality;
    indirectFound = other.indirectFound;
    trailersOnly = other.trailersOnly;
    kind = other.kind;
    // A failed copy leaves no functions; the measures say so.
    (void)coordSys.CopyCoordSystem(other.coordSys);
    tiledLoaderCreator = other.tiledLoaderCreator;

    // The legacy header block is copied into this image's own buffer. If the nothrow allocation
    // fails, the block stays null with no error.
    if (other.legacyHeaderBlock) {
        if (!legacyHeaderBlock)
            legacyHeaderBlock.reset(new (std::nothrow) std::uint8_t[LegacyHeaderBlockLength]);
        if (legacyHeaderBlock)
            std::memcpy(legacyHeaderBlock.get(), other.legacyHeaderBlock.get(),
                        LegacyHeaderBlockLength);
    } else {
        legacyHeaderBlock.reset();
    }

    // The thumbnail's content is copied into this image's own thumbnail object rather than shared.
    if (other.thumbnail) {
        if (!thumbnail)
            thumbnail = std::make_shared<QVTTypes::Thumbnail>();
        thumbnail->Assign(*other.thumbnail);
    } else {
        thumbnail.reset();
    }
    return this;
}

// The base class gives neutral answers: ground (0, 0) and pixel (0, 0).
Location Image::PixelToGround(const XYPair<double>&) {
    return Location(0.0, 0.0);
}

XYPair<double> Image::GroundToPixelChecked(const Location& point, bool& notVisible) {
    // The base never reports a point as not visible; the pixel comes from GroundToPixel.
    notVisible = false;
    return GroundToPixel(point);
}

XYPair<double> Image::GroundToPixel(const Location&) {
    return XYPair<double>(0.0, 0.0);
}

ReturnStatusPoolPtr Image::LoadWhole() {
    if (!loader)
        return Failure(NotInitialized);
    ReturnStatusPoolPtr status = loader->LoadImage();
    return LoaderFailure(status);
}

ReturnStatusPoolPtr Image::LoadRegion(const ImageRectangle& region,
                                      const ImageResolution& resolution) {
    if (!loader)
        return Failure(NotInitialized);
    ReturnStatusPoolPtr status = loader->LoadRegion(region, resolution);
    return LoaderFailure(status);
}

ReturnStatusPoolPtr Image::GetLoadedBitmap(ImageBitmap& bitmap, ImageRectangle& rectangle,
                                           XYPair<int>& offset, ImageResolution& resolution) {
    if (!loader)
        return Failure(NotInitialized);
    ReturnStatusPoolPtr status = loader->GetBitmap(bitmap, rectangle, offset, resolution);
    return LoaderFailure(status);
}

XYPair<unsigned> Image::GetSize() {
    // The loader's size wins unless it is (0, 0). After that comes the image data's size through
    // SaturatingCast, and then zero.
    if (loader) {
        const XYPair<unsigned> size = loader->GetImageSize();
        if (size != XYPair<unsigned>(0, 0))
            return size;
    }
    if (imageData != nullptr)
        return XYPair<unsigned>(SaturatingCast<unsigned>(imageData->GetWidth()),
                                SaturatingCast<unsigned>(imageData->GetHeight()));
    return XYPair<unsigned>(0, 0);
}

XYPair<unsigned> Image::GetHalfSize() {
    if (loader) {
        const XYPair<unsigned> size = loader->GetImageSize();
        if (size != XYPair<unsigned>(0, 0))
            return XYPair<unsigned>(size.x >> 1, size.y >> 1);
    }
    if (imageData != nullptr)
        return XYPair<unsigned>(SaturatingCast<unsigned>(imageData->GetWidth() * 0.5),
                                SaturatingCast<unsigned>(imageData->GetHeight() * 0.5));
    return XYPair<unsigned>(0, 0);
}

unsigned Image::GetWidth() {
    if (loader)
        return loader->GetImageSize().x;
    return imageData != nullptr ? SaturatingCast<unsigned>(imageData->GetWidth()) : 0;
}

unsigned Image::GetHeight() {
    if (loader)
        return loader->GetImageSize().y;
    return imageData != nullptr ? SaturatingCast<unsigned>(imageData->GetHeight()) : 0;
}

void Image::SetTiledLoaderCreator(TiledLoaderCreator creator) {
    // A null creator restores the default, so MakeLoader never calls through a null pointer.
    tiledLoaderCreator = creator != nullptr ? creator : &CreateTiledImageLoader;
}

} // namespace QVTImaging
