/*
 * Loads tiles whose names are HTTP addresses by fetching each one into a memory stream and
 * decoding it there; local paths go to TiledImageLoader instead. LoadTile checks the index, asks
 * RecentFailure, then calls FetchTile. FetchTile opens the address through a session it creates
 * once, with the key percent-encoded by EncodeTileKey. It copies the body with ReadTileAnswer,
 * checks the size in the header and hands the stream to a loader of the tile type. Each failed
 * fetch is kept per tile in failedFetches until FailedFetchPause passes or SetFileName clears the
 * map.
 */
#include "imaging/tiled/ZKWTiledImageLoader.h"

#include "foundation/io/QuorMemory.h"
#include "foundation/text/PathUtils.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/loaders/ImageStreamInfo.h"
#include "platform/crt.h"
#include "platform/http.h"
#include "platform/text.h"

#include <new>

namespace {

constexpr const wchar_t* kHttpScheme = L"http:";
// The comparison is case-insensitive, so "HTTP:" matches too, but an "https:" path does not,
// because its fifth character is 's'.
constexpr std::size_t kHttpSchemeLength = 5;
constexpr const wchar_t* kKeyMarker = L"Key=@";
constexpr std::size_t kKeyMarkerLength = 5;
constexpr DWORD_PTR kContext = 1;

bool IsAddress(const std::wstring& path) {
    return path.size() >= kHttpSchemeLength &&
           _wcsnicmp(path.c_str(), kHttpScheme, kHttpSchemeLength) == 0;
}

// Closes and deletes the file that OpenURL answered.
struct CloseAndDelete {
    // Close may throw. The exception is swallowed so that delete still runs and nothing escapes
    // the unique_ptr's destructor.
    void operator()(CStdioFile* file) const {
        try {
            file->Close();
        } catch (...) { // the answer is already read or abandoned
        }
        delete file;
    }
};

} // namespace

ReturnStatusPoolPtr ReadTileAnswer(CStdioFile& answer, QuorIO::QuorIOBase& stream) {
    BYTE piece[ZKWTiledImageLoader::TileReadPiece];
    // Reads pieces until Read returns 0. A 20000-byte body arrives as 8192, 8192 and 3616 bytes,
    // then 0.
    for (;;) {
        const UINT got = answer.Read(piece, sizeof(piece));
        if (got == 0)
            return SuccessStatus();
        std::uint32_t count = got;
        ReturnStatusPoolPtr status = stream.WriteValue(piece, count);
        if (!status.IsSuccess())
            return status;
    }
}

ZKWTiledImageLoader::~ZKWTiledImageLoader() {
    StopChain(); // a step still running may call LoadTile of this class
}

std::wstring ZKWTiledImageLoader::GetTileFolder(const std::wstring& imagePath) {
    if (!IsAddress(imagePath))
        return TiledImageLoader::GetTileFolder(imagePath);
    std::wstring folder = PathDirectory(imagePath);
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    // The marker counts only when text follows it. A folder ending "Key=@ab12/3x" becomes
    // "Key=@12/3", while a folder ending in "Key=@" is left as it is.
    const std::size_t key = folder.find(kKeyMarker);
    if (key != std::wstring::npos && key + kKeyMarkerLength < folder.size())
        folder = folder.substr(0, key + kKeyMarkerLength) +
                 KeepDigitsAndSeparators(folder.substr(key + kKeyMarkerLength));
    return folder;
}

ReturnStatusPoolPtr ZKWTiledImageLoader::LoadTile(unsigned int& tileIndex) {
    // The index is checked before TileNameOf is called, and an out-of-range index fails without
    // any lookup.
    if (!tileNaming || tileIndex >= TileCount())
        return Failure(QVTImaging::InternalError);
    const std::wstring name = TileNameOf(tileIndex);
    if (!IsAddress(name))
        return TiledImageLoader::LoadTile(tileIndex);
    // A tile that failed within the pause answers its stored failure at once, without touching the
    // network.
    ReturnStatusPoolPtr status = RecentFailure(tileIndex);
    if (!status.IsSuccess())
        return status;
    try {
        status = FetchTile(tileIndex, name);
    } catch (...) { // CInternetException included
        status = Failure(QVTImaging::ExceptionCaught);
    }
    // On failure the current tile loader is retired and the time and code are stored, replacing
    // any earlier record for this tile.
    if (!status.IsSuccess()) {
        RetireCurrentTileLoader();
        failedFetches[tileIndex] = FailedFetch{Now(), status.Code()};
    }
    return status;
}

ReturnStatusPoolPtr ZKWTiledImageLoader::RecentFailure(unsigned int tile) {
    const auto failed = failedFetches.find(tile);
    if (failed == failedFetches.end())
        return SuccessStatus();
    // With a 10-second pause, a failure at 3 s blocks requests until 13 s. After that the record
    // is erased and the fetch is tried again.
    if (Now() - failed->second.at >= FailedFetchPause) {
        failedFetches.erase(failed);
        return SuccessStatus();
    }
    const std::int32_t code = failed->second.code;
    // Only codes strictly between ImagingBase and ImagingBase + 1000 are reported as themselves;
    // any other stored code becomes ImageLoadFailed.
    const bool imagingCode =
        code > QVTImaging::ImagingBase && code < QVTImaging::ImagingBase + 1000;
    return Failure(imagingCode ? static_cast<QVTImaging::StringID>(code)
                               : QVTImaging::ImageLoadFailed);
}

ReturnStatusPoolPtr ZKWTiledImageLoader::SetFileName(const std::wstring& path) {
    ReturnStatusPoolPtr status = TiledImageLoader::SetFileName(path);
    if (status.IsSuccess()) // a new grid: its tiles are asked for again
        failedFetches.clear();
    return status;
}

ReturnStatusPoolPtr ZKWTiledImageLoader::FetchTile(unsigned int tile, const std::wstring& address) {
    if (!session)
        session = std::make_unique<CInternetSession>();
    std::unique_ptr<CStdioFile, CloseAndDelete> file(
        session->OpenURL(EncodeTileKey(address).c_str(), kContext, INTERNET_FLAG_TRANSFER_ASCII));
    if (!file)
        return Failure(QVTImaging::ImageLoadFailed);

    QuorIO::QuorMemory stream(TileStreamInitialSize);
    stream.SetGrowthStep(TileStreamGrowthStep);
    ReturnStatusPoolPtr status = ReadTileAnswer(*file, stream);
    // The answer is closed and deleted before decoding, so the connection is not held during the
    // decode.
    file.reset();
    if (status.IsSuccess())
        status = stream.SetAccess(0);
    if (status.IsSuccess())
        status = stream.Seek(QuorIO::SeekBegin, 0);
    if (!status.IsSuccess())
        return status; // a tile stored in part is no tile

    // The tile's size from its header, before its pixels are decoded; a header that cannot be
    // read is left to the decoder to refuse.
    XYPair<unsigned int> size;
    if (QVTImaging::ReadImageStreamSize(tileType, stream, size)) {
        status = CheckTileSize(tile, size);
        if (!status.IsSuccess())
            return status;
    }
    // Rewinds so the decoder starts at the first byte, whatever the header read consumed.
    status = stream.Seek(QuorIO::SeekBegin, 0);
    if (!status.IsSuccess())
        return status;

    currentTileLoader = QVTImaging::CreateImageLoader(tileType);
    if (!currentTileLoader)
        return Failure(QVTImaging::ImageTypeUnknown);
    // A completion on this thread may retire the tile loader while it is still working.
    const std::shared_ptr<QVTImaging::ImageLoader> tileLoader = currentTileLoader;
    status = tileLoader->Initialize(stream);
    if (!status.IsSuccess())
        return status;
    // With a callback the decode runs asynchronously and OnTileLoaded receives this loader;
    // without one it decodes synchronously.
    return callback != nullptr ? tileLoader->LoadImageAsync(&OnTileLoaded, this)
                               : tileLoader->LoadImage();
}

std::shared_ptr<QVTImaging::ImageLoader> CreateZKWTiledImageLoader(QVTImaging::ImageTypes tileType,
                                                                   XYPair<unsigned int> imageSize) {
    try {
        // The nothrow new gives null instead of throwing bad_alloc. The try catches anything the
        // constructor throws, so the caller gets only an empty pointer.
        ZKWTiledImageLoader* made = new (std::nothrow) ZKWTiledImageLoader(tileType, imageSize);
        if (made == nullptr)
            return {};
        return std::shared_ptr<QVTImaging::ImageLoader>(made);
    } catch (...) {
        return {};
    }
}

std::wstring EncodeTileKey(const std::wstring& address) {
    const std::size_t key = address.find(kKeyMarker);
    if (key == std::wstring::npos)
        return address;
    const std::size_t value = key + kKeyMarkerLength;
    std::string utf8;
    if (!platform::WideToUtf8(address.substr(value), utf8))
        return address; // no UTF-8 form: the client refuses the address
    // Unreserved bytes pass through and every other UTF-8 byte becomes %XX in upper-case
    // hexadecimal. For example, "a b" becomes "a%20b" and "é" (bytes C3 A9) becomes "%C3%A9".
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring encoded = address.substr(0, value);
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~') {
            encoded += static_cast<wchar_t>(byte);
            continue;
        }
        encoded += L'%';
        encoded += kHex[byte >> 4];
        encoded += kHex[byte & 0x0F];
    }
    return encoded;
}

std::wstring KeepDigitsAndSeparators(const std::wstring& text) {
    std::wstring kept;
    for (wchar_t c : text)
        if ((c >= L'0' && c <= L'9') || c == L'/' || c == L'\\')
            kept += c;
    // When nothing is kept, as with "ab", the text is returned unchanged rather than an empty
    // string.
    return kept.empty() ? text : kept;
}
