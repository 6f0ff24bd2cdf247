#include "imagemodel/open/ImageOpening.h"

#include "foundation/io/QuorMemory.h"
#include "foundation/text/PathUtils.h"
#include "foundation/text/StringUtils.h"
#include "imagemodel/image/OrthoImage.h"
#include "imagemodel/image/QuorvImage.h"
#include "imagemodel/trailers/ImageFileFormat.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/tiled/ZKWTiledImageLoader.h"
#include "platform/crt.h"
#include "platform/http.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace QVTImaging {

namespace {

constexpr std::size_t MinimumPathLength = 4;
constexpr const wchar_t* HttpScheme = L"http:";
constexpr std::size_t HttpSchemeLength = 5;
constexpr std::size_t ClassExtensionLength = 3;
constexpr DWORD_PTR InternetContext = 1;
// The downloaded answer is held in a memory stream that starts at 7 MB and grows by 1 MB.
constexpr std::uint32_t DownloadInitialSize = 0x700000;
constexpr std::uint32_t DownloadGrowthStep = 0x100000;

// A sibling pixel file: the extension as written into the path and the format it gives.
struct SiblingKind {
    const wchar_t* extension;
    std::uint32_t format;
};

// The probe order of an indirect image whose format is not known.
constexpr SiblingKind ProbedSiblings[] = {
    {L"JPG", ImageFormatJPEG},
    {L"TIF", ImageFormatTIFF},
    {L"BMP", ImageFormatBMP},
    {L"JP2", ImageFormatJPEG2000Stored},
};

// The sibling extension of a known format: TIFF, BMP and JPEG 2000 by name, anything else JPEG.
const wchar_t* SiblingExtensionOf(std::uint32_t format) {
    switch (format) {
    case ImageFormatTIFF:
        return L"tif";
    case ImageFormatBMP:
        return L"bmp";
    case ImageFormatJPEG2000Stored:
        return L"jp2";
    default:
        return L"jpg";
    }
}

bool FileExists(const std::wstring& path) {
    return _waccess(path.c_str(), 0) == 0;
}

// The coordinate system that a new image is built on: the lat/lon system of the interface.
ReturnStatusPoolPtr SelectDefaultCoordSys(GeoCoordSysInterface& coordSysInterface,
                                          GeoCoordSys& coordSys) {
    ReturnStatusPoolPtr status = SelectLatLonCoordSys(coordSysInterface, coordSys);
    if (!status.IsSuccess())
        return Failure(ImageLoadFailed, status);
    return SuccessStatus();
}

enum class ImageClass { None, Oblique, Ortho };

// "KVQ" oblique, "KVO" ortho, compared without case over the given number of characters of the
// extension (all of it when count is 0).
ImageClass ClassOfExtension(const std::wstring& extension, std::size_t count) {
    const std::wstring compared = count == 0 ? extension : extension.substr(0, count);
    if (EqualsNoCase(compared, L"KVQ"))
        return ImageClass::Oblique;
    if (EqualsNoCase(compared, L"KVO"))
        return ImageClass::Ortho;
    return ImageClass::None;
}

// A new image of the class on the coordinate system; empty when there is no memory for it.
std::shared_ptr<Image> MakeImage(ImageClass imageClass, const GeoCoordSys& coordSys) {
    try {
        if (imageClass == ImageClass::Oblique)
            return std::make_shared<QuorvImage>(coordSys);
        return std::make_shared<OrthoImage>(coordSys);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// Closes the session on every way out.
class SessionCloser {
public:
    explicit SessionCloser(CInternetSession& session) : session(session) {}
    ~SessionCloser() { session.Close(); }
    SessionCloser(const SessionCloser&) = delete;
    SessionCloser& operator=(const SessionCloser&) = delete;

private:
    CInternetSession& session;
};

// Closes and deletes the file that OpenURL answered.
struct CloseAndDelete {
    void operator()(CStdioFile* file) const {
        try {
            file->Close();
        } catch (...) { // the answer is read whole or abandoned
        }
        delete file;
    }
};

// Why a transfer failed: 22005 around the client's error code and its description.
ReturnStatusPoolPtr TransferFailure(const CInternetException& failure) {
    ReturnStatusPoolPtr reason = MakeStatus(static_cast<std::int32_t>(failure.m_dwError),
                                            InternetErrorText(failure.m_dwError));
    return Failure(ImageLoadFailed, reason);
}

// The whole answer to the URL in the stream, read-only and positioned at its start. A failure
// of the transfer (cut, refused, an error status, nothing received for the idle time-out) or
// of the stream gives 22005 around its reason: a partial or error answer is never handed on.
ReturnStatusPoolPtr DownloadWhole(CInternetSession& session, const std::wstring& url,
                                  QuorIO::QuorMemory& stream) {
    ReturnStatusPoolPtr status;
    try {
        std::unique_ptr<CStdioFile, CloseAndDelete> file(
            session.OpenURL(url.c_str(), InternetContext, INTERNET_FLAG_TRANSFER_ASCII));
        // Pieces of 8192 bytes, as a network tile is read; a piece not stored ends the read.
        status = ReadTileAnswer(*file, stream);
    } catch (const CInternetException& failure) {
        return TransferFailure(failure);
    } catch (const std::bad_alloc&) {
        return Failure(OutOfMemory);
    }
    if (status.IsSuccess())
        status = stream.SetAccess(0);
    if (status.IsSuccess())
        status = stream.Seek(QuorIO::SeekBegin, 0);
    if (!status.IsSuccess())
        return Failure(ImageLoadFailed, status);
    return SuccessStatus();
}

bool IsSuccessOrNotInitialized(const ReturnStatusPoolPtr& status) {
    return status.IsSuccess() || status.Code() == NotInitialized;
}

// The pixels of an indirect network image: a tiled image reads its tiles over the network, any
// other looks for a sibling of its (empty) file name.
ReturnStatusPoolPtr OpenIndirectNetworkPixels(const std::shared_ptr<Image>& image,
                                              const std::wstring& url) {
    if (!image->GetTrailers().IsTiled())
        return ProbeIndirectImage(image);
    image->SetFormat(image->GetTrailers().GetImageType());
    image->SetTiledLoaderCreator(&CreateZKWTiledImageLoader);
    return image->OpenPixelFileByName(url);
}

} // namespace

ReturnStatusPoolPtr OpenImageFile(const std::wstring& path, GeoCoordSysInterface& coordSysInterface,
                                  bool trailersOnly, std::shared_ptr<Image>& image,
                                  TiledLoaderCreator creator) {
    if (path.size() < MinimumPathLength)
        return Failure(InvalidParameter);

    GeoCoordSys coordSys;
    ReturnStatusPoolPtr status = SelectDefaultCoordSys(coordSysInterface, coordSys);
    if (!status.IsSuccess())
        return status;

    const ImageClass imageClass = ClassOfExtension(PathExtension(path), 0);
    if (imageClass == ImageClass::None)
        return Failure(InvalidParameter);
    image = MakeImage(imageClass, coordSys);
    if (!image)
        return Failure(OutOfMemory);

    image->SetTrailersOnly(trailersOnly);
    bool indirect = false;
    status = image->InitializeFromFileDefault(path, coordSysInterface, indirect);
    if (!indirect) {
        if (IsSuccessOrNotInitialized(status))
            return SuccessStatus();
        return Failure(ImageLoadFailed, status);
    }

    if (trailersOnly)
        return SuccessStatus();
    if (image->GetTrailers().IsTiled()) {
        image->SetFormat(image->GetTrailers().GetImageType());
        if (creator != nullptr)
            image->SetTiledLoaderCreator(creator);
        status = image->OpenPixelStream(path);
    } else {
        status = ProbeIndirectImage(image);
    }
    if (!status.IsSuccess())
        return Failure(IndirectTypeUnknown);
    return SuccessStatus();
}

bool LoadImageFromUrl(const std::wstring& url, GeoCoordSysInterface& coordSysInterface,
                      bool trailersOnly, std::shared_ptr<Image>& image,
                      ReturnStatusPoolPtr& status) {
    if (url.size() < HttpSchemeLength || _wcsnicmp(url.c_str(), HttpScheme, HttpSchemeLength) != 0)
        return false;

    std::unique_ptr<CInternetSession> session;
    try {
        session = std::make_unique<CInternetSession>(
            nullptr, InternetContext, PRE_CONFIG_INTERNET_ACCESS, nullptr, nullptr, 0);
    } catch (...) { // CInternetException, std::bad_alloc
        return false;
    }
    SessionCloser closer(*session);

    QuorIO::QuorMemory stream(DownloadInitialSize);
    stream.SetGrowthStep(DownloadGrowthStep);
    ReturnStatusPoolPtr downloaded = DownloadWhole(*session, url, stream);
    if (!downloaded.IsSuccess()) {
        status = std::move(downloaded);
        return false;
    }

    GeoCoordSys coordSys;
    ReturnStatusPoolPtr result = SelectDefaultCoordSys(coordSysInterface, coordSys);
    if (!result.IsSuccess()) {
        status = std::move(result);
        return false;
    }

    const ImageClass imageClass = ClassOfExtension(PathExtension(url), ClassExtensionLength);
    if (imageClass == ImageClass::None)
        return false;
    image = MakeImage(imageClass, coordSys);
    if (!image) {
        status = Failure(OutOfMemory);
        return false;
    }

    image->SetTrailersOnly(trailersOnly);
    bool indirect = false;
    result = image->InitializeDefault(stream, coordSysInterface, indirect);
    if (!indirect) {
        if (IsSuccessOrNotInitialized(result))
            return true;
        status = std::move(result);
        return false;
    }

    if (!trailersOnly) {
        result = OpenIndirectNetworkPixels(image, url);
        if (!result.IsSuccess()) {
            status = std::move(result);
            return false;
        }
    }
    return true;
}

ReturnStatusPoolPtr ProbeIndirectImage(const std::shared_ptr<Image>& image) {
    if (!image)
        return Failure(InvalidParameter);
    if (image->GetLoader())
        return SuccessStatus();

    const std::wstring& fileName = image->GetFileName();
    std::uint32_t format = image->GetFormat();
    std::wstring sibling;
    if (format != ImageFormatNotSet) {
        const wchar_t* extension = SiblingExtensionOf(format);
        sibling = fileName;
        if (!EqualsNoCase(PathExtension(fileName), extension))
            PathReplaceExtension(sibling, extension);
    } else {
        for (const SiblingKind& kind : ProbedSiblings) {
            std::wstring candidate = fileName;
            PathReplaceExtension(candidate, kind.extension);
            if (FileExists(candidate)) {
                sibling = std::move(candidate);
                format = kind.format;
                break;
            }
        }
        if (format == ImageFormatNotSet)
            return Failure(IndirectTypeUnknown);
    }

    image->SetFormat(format);
    ReturnStatusPoolPtr status = image->OpenPixelStream(sibling);
    if (!status.IsSuccess())
        return Failure(ImageLoadFailed, status);
    return SuccessStatus();
}

} // namespace QVTImaging
