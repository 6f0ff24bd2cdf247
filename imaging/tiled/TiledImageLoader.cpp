/*
 * Assembles a region of a large image from 256-pixel tile files, each decoded by its own loader
 * made for the tile type, and hands the region out as tile records or as one composite bitmap.
 * SetFileName builds the grid and the naming; a region request is checked, turned into a list of
 * tile indices, and loaded either in one call (LoadListedTiles, optionally decoding uncached tiles
 * on several threads) or as an asynchronous chain (StartChain, StartChainTile, OnTileCompleted,
 * ContinueAfterTile, RunChain, FinishChain). The object's lock is held over each load and, for a
 * chain that took it, until FinishChain sets it again. chainMutex guards tilePhase, activeSteps
 * and chainStopped, and StopChain must run before any member is destroyed.
 */
#include "imaging/tiled/TiledImageLoader.h"

#include "foundation/io/QuorIOMessages.h"
#include "foundation/numeric/SaturatingCast.h"
#include "foundation/text/PathUtils.h"
#include "imaging/core/BitmapRegion.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/tiled/TileGrid.h"
#include "imaging/tiled/TiledImagesFolder.h"
#include "platform/crt.h"
#include "platform/file.h"
#include "platform/kernel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <thread>

namespace QVTImaging {
namespace {

// Depth selectors handed to ImageBitmap::Create in BuildComposite: the first for a 24-bit
// composite, the second for a 32-bit one.
constexpr BYTE kDepth24 = 1;
constexpr BYTE kDepth32 = 0;

// A bitmap counts as decoded only with bits and a positive width and height; the tile cache and
// the records rely on this test.
bool HasPixels(const std::shared_ptr<ImageBitmap>& bitmap) {
    return bitmap && bitmap->Bits() != nullptr && bitmap->Width() > 0 && bitmap->Height() > 0;
}

// A request with any NaN corner is refused, since the grid would silently treat NaN as step 0.
bool HasNaN(const ImageRectangle& rectangle) {
    return std::isnan(rectangle.min.x) || std::isnan(rectangle.min.y) ||
           std::isnan(rectangle.max.x) || std::isnan(rectangle.max.y);
}

// Shifts both corners by the same amount; used to move between image, tile and composite
// coordinates.
ImageRectangle Moved(const ImageRectangle& rectangle, double dx, double dy) {
    ImageRectangle moved(rectangle);
    moved.min.x += dx;
    moved.min.y += dy;
    moved.max.x += dx;
    moved.max.y += dy;
    return moved;
}

// The pixel bounds of the records' non-empty in-image rectangles, corners truncated toward
// zero; false when there is none.
bool RecordBounds(const std::vector<ImageTile>& records, XYPair<unsigned int>& low,
                  XYPair<unsigned int>& high) {
    // low starts at the maximum so the first corner seen sets it. Example: records
    // (256,0)-(511,255) and (512,0)-(700,255) give low (256,0) and high (700,255).
    low = XYPair<unsigned int>(std::numeric_limits<unsigned int>::max(),
                               std::numeric_limits<unsigned int>::max());
    high = XYPair<unsigned int>(0, 0);
    bool any = false;
    for (const ImageTile& record : records) {
        if (record.inImage.IsEmpty() || !record.bitmap)
            continue;
        // Negative corners saturate to 0 and values past the unsigned range to its maximum.
        for (const XYPair<double>& corner : {record.inImage.min, record.inImage.max}) {
            const unsigned int x = SaturatingCast<unsigned int>(corner.x);
            const unsigned int y = SaturatingCast<unsigned int>(corner.y);
            low = XYPair<unsigned int>(std::min(low.x, x), std::min(low.y, y));
            high = XYPair<unsigned int>(std::max(high.x, x), std::max(high.y, y));
        }
        any = true;
    }
    return any;
}

} // namespace

// Only the size and type are set here; nothing can be loaded before SetFileName has built the
// grid.
TiledImageLoader::TiledImageLoader(ImageTypes tileType, XYPair<unsigned int> imageSize)
    : imageSize(imageSize), tileType(tileType), lock(true, false) {}

// StopChain comes first so no chain step on another thread still uses the members released below.
TiledImageLoader::~TiledImageLoader() {
    StopChain();
    composite.reset();
    tiles.clear();
    tileBitmaps.clear();
    tileNaming.reset();
    missingFiles.clear();
    lock.Close();
    currentTileLoader.reset();
    finishedTileLoader.reset();
    tileList.clear();
}

// An abandoned wait lets the caller go on without owning the lock, so ReleaseLock then leaves it
// alone; a timeout or any other result fails the caller.
TiledImageLoader::LockState TiledImageLoader::WaitForLock() {
    switch (lock.Wait(LockTimeout)) {
    case WaitSignalled:
        return LockState::Taken;
    case WaitAbandoned:
        return LockState::NotTaken;
    default:
        return LockState::Failed;
    }
}

// The lock is set again only by a call that took it.
void TiledImageLoader::ReleaseLock(LockState state) {
    if (state == LockState::Taken)
        lock.Set();
}

ImageTypes TiledImageLoader::GetImageType() {
    return tileType;
}

// Under the lock so the flag cannot change while LoadTiles reads IsOnDemand.
void TiledImageLoader::SetOnDemand(bool value) {
    const LockState state = WaitForLock();
    ImageLoader::SetOnDemand(value);
    ReleaseLock(state);
}

ReturnStatusPoolPtr TiledImageLoader::Initialize(QuorIO::QuorIOBase& stream) {
    return SetFileName(stream.GetPathRef());
}

// Requires a path with an extension and the size and type given at construction. If BuildGrid
// throws, the grid is emptied so CheckRegionRequest refuses later requests.
ReturnStatusPoolPtr TiledImageLoader::SetFileName(const std::wstring& path) {
    if (path.empty() || PathExtension(path).empty())
        return Failure(InvalidParameter);
    if (imageSize.x == 0 || imageSize.y == 0 || tileType == ImageTypeNone)
        return Failure(NotInitialized);
    const LockState state = WaitForLock();
    if (state == LockState::Failed)
        return Failure(InternalError);
    ReturnStatusPoolPtr status;
    try {
        status = BuildGrid(path);
    } catch (...) {
        columns = 0;
        rows = 0;
        tileNaming.reset();
        tileBitmaps.clear();
        missingFiles.clear();
        status = Failure(ExceptionCaught);
    }
    ReleaseLock(state);
    return status;
}

// Example: a 1000 x 600 image gives 4 columns and 3 rows, 12 tiles. The naming is made before any
// state is cleared, so a throw there leaves the old grid whole; the caches and records are dropped
// because tile indices mean other cells in a new grid.
ReturnStatusPoolPtr TiledImageLoader::BuildGrid(const std::wstring& path) {
    const std::uint64_t columnCount = TilesFor(imageSize.x);
    const std::uint64_t rowCount = TilesFor(imageSize.y);
    // Each count is at most 2^24 for 32-bit sizes, so the 64-bit product cannot wrap.
    if (columnCount * rowCount > MaxTileCount)
        return Failure(OutOfMemory);
    TileNaming naming{TileNameStem(path, level), TileExtension(tileType)};

    columns = 0;
    RetireCurrentTileLoader();
    tileNaming.reset();
    tileBitmaps.clear();
    missingFiles.clear();
    tiles.clear();

    tileNaming = std::move(naming);
    columns = static_cast<unsigned int>(columnCount);
    rows = static_cast<unsigned int>(rowCount);
    return SuccessStatus();
}

// Any non-NaN rectangle is accepted; corners outside the image are held to the grid by
// ListTilesInGrid.
ReturnStatusPoolPtr TiledImageLoader::CheckRegionRequest(const ImageRectangle& request) const {
    if (imageSize.x == 0 || imageSize.y == 0 || columns == 0 || rows == 0 || !tileNaming)
        return Failure(NotInitialized);
    if (HasNaN(request))
        return Failure(InvalidParameter);
    return SuccessStatus();
}

// The region is kept for RecordTile's clipping; the previous request's records are dropped.
void TiledImageLoader::StartRequest(const ImageRectangle& request) {
    region = request;
    ListTilesForRect(region, tileList);
    tiles.clear();
}

// The resolution is ignored: tiles are always read at full resolution.
ReturnStatusPoolPtr TiledImageLoader::LoadRegion(const ImageRectangle& request,
                                                 const ImageResolution& /*resolution*/) {
    const LockState state = WaitForLock();
    if (state == LockState::Failed)
        return Failure(InternalError);
    ReturnStatusPoolPtr status;
    try {
        status = CheckRegionRequest(request);
        if (status.IsSuccess()) {
            StartRequest(request);
            status = LoadTiles(false, nullptr, nullptr);
        }
    } catch (...) {
        status = Failure(ExceptionCaught);
    }
    ReleaseLock(state);
    return status;
}

// A null callback is refused because LoadTiles only starts a chain when one is given. When the
// wait took the lock, it is handed to the chain (passed as holdsLock) and FinishChain sets it.
ReturnStatusPoolPtr TiledImageLoader::LoadRegionAsync(const ImageRectangle& request,
                                                      const ImageResolution& /*resolution*/,
                                                      LoadCompletedCallback requestCallback,
                                                      void* requestUserData) {
    if (requestCallback == nullptr)
        return Failure(InvalidParameter);
    const LockState state = WaitForLock();
    if (state == LockState::Failed)
        return Failure(InternalError);
    ReturnStatusPoolPtr status;
    try {
        status = CheckRegionRequest(request);
        if (status.IsSuccess()) {
            StartRequest(request);
            status = LoadTiles(state == LockState::Taken, requestCallback, requestUserData);
        }
    } catch (...) {
        // Wraps whatever status was reached before the throw.
        status = Failure(ExceptionCaught, status);
    }
    if (!status.IsSuccess()) {
        // No chain runs: the lock is given back here.
        chainHoldsLock = 0;
        ReleaseLock(state);
    }
    return status;
}

// The max corner is exclusive: RecordTile subtracts 1, so a 1000 x 600 image is requested as
// pixels (0,0) to (999,599).
ReturnStatusPoolPtr TiledImageLoader::LoadImage(const ImageResolution& resolution) {
    const ImageRectangle whole(
        XYBox<XYPair<double>>(XYPair<double>(0.0, 0.0), XYPair<double>(imageSize.x, imageSize.y)));
    return LoadRegion(whole, resolution);
}

ReturnStatusPoolPtr TiledImageLoader::LoadImage() {
    return LoadImage(FullResolution());
}

ReturnStatusPoolPtr TiledImageLoader::LoadImageAsync(const ImageResolution& resolution,
                                                     LoadCompletedCallback requestCallback,
                                                     void* requestUserData) {
    const ImageRectangle whole(
        XYBox<XYPair<double>>(XYPair<double>(0.0, 0.0), XYPair<double>(imageSize.x, imageSize.y)));
    return LoadRegionAsync(whole, resolution, requestCallback, requestUserData);
}

ReturnStatusPoolPtr TiledImageLoader::LoadImageAsync(LoadCompletedCallback requestCallback,
                                                     void* requestUserData) {
    return LoadImageAsync(FullResolution(), requestCallback, requestUserData);
}

std::wstring TiledImageLoader::GetTileFolder(const std::wstring& imagePath) {
    return FindTiledImagesFolder(imagePath);
}

void TiledImageLoader::ListTilesForRect(const ImageRectangle& rectangle,
                                        std::vector<unsigned int>& list) {
    ListTilesInGrid(rectangle, columns, rows, list);
}

// Column is tile % columns and row tile / columns: with 4 columns, tile 9 is column 1, row 2.
// Requires a built grid.
std::wstring TiledImageLoader::TileNameOf(unsigned int tile) const {
    return TileName(tileNaming->stem, level, tile % columns, tile / columns, tileNaming->extension);
}

// An entry without decoded pixels counts as not cached and is loaded again.
bool TiledImageLoader::IsCached(unsigned int tile) const {
    const auto found = tileBitmaps.find(tile);
    return found != tileBitmaps.end() && HasPixels(found->second);
}

// A sorted copy of the list allows binary search; every cached tile not in the current list is
// dropped.
void TiledImageLoader::ReleaseTilesOutsideList() {
    std::vector<unsigned int> listed(tileList);
    std::sort(listed.begin(), listed.end());
    std::erase_if(tileBitmaps, [&](const auto& entry) {
        return !std::binary_search(listed.begin(), listed.end(), entry.first);
    });
}

// Also used by the synchronous path with a null callback, which makes LoadTile decode in place
// instead of asynchronously.
void TiledImageLoader::PrepareTile(unsigned int position, bool holdsLock,
                                   LoadCompletedCallback requestCallback, void* requestUserData) {
    callback = requestCallback;
    userData = requestUserData;
    chainPosition = position;
    chainHoldsLock = holdsLock ? 1 : 0;
}

// The composite is dropped so GetBitmap builds it again from the new records. An empty list
// succeeds with no records. The first parameter is passed on to StartChain as holdsLock.
ReturnStatusPoolPtr TiledImageLoader::LoadTiles(bool asynchronous,
                                                LoadCompletedCallback requestCallback,
                                                void* requestUserData) {
    composite.reset();
    RetireCurrentTileLoader(); // a cached tile must not take a stale loader's bitmap
    if (tileList.empty())
        return SuccessStatus();
    if (IsOnDemand())
        ReleaseTilesOutsideList();
    BeginTileLookups();
    if (requestCallback != nullptr)
        return StartChain(asynchronous, requestCallback, requestUserData); // ends the look-ups

    ReturnStatusPoolPtr status;
    {
        // Folder listings gathered by the look-ups are shared by every existence test made inside
        // this scope.
        platform::FolderListingScope scope(*tileListings);
        status = LoadListedTiles();
    }
    EndTileLookups();
    return status;
}

void TiledImageLoader::BeginTileLookups() {
    tileListings = std::make_shared<platform::FolderListings>();
}

void TiledImageLoader::EndTileLookups() {
    tileListings.reset();
}

// Tiles load in list order; indices outside the grid are skipped, cached tiles recorded,
// pre-decoded ones taken, the rest decoded here. The first failure ends the load, keeping the
// records of earlier tiles.
ReturnStatusPoolPtr TiledImageLoader::LoadListedTiles() {
    std::vector<DecodedTile> decoded;
    if (DecodesTilesSideBySide())
        DecodeMissingTiles(decoded);
    for (unsigned int position = 0; position < tileList.size(); ++position) {
        unsigned int tile = tileList[position];
        if (tile >= TileCount())
            continue;
        PrepareTile(position, false, nullptr, nullptr);
        if (IsCached(tile)) {
            RecordTile(tile);
            continue;
        }
        ReturnStatusPoolPtr status;
        if (position < decoded.size() && decoded[position].decoded) {
            status = TakeDecodedTile(tile, decoded[position]);
        } else {
            status = LoadTile(tile);
            if (status.IsSuccess())
                status = TakeLoadedTile(true);
        }
        if (!status.IsSuccess())
            return Failure(ActionNotCompleted, status);
    }
    return SuccessStatus();
}

// Collects list positions of uncached tiles, stopping at a tile known or found missing, since the
// ordered load stops there. With fewer than two, decoded stays empty and every tile is decoded one
// at a time.
void TiledImageLoader::DecodeMissingTiles(std::vector<DecodedTile>& decoded) {
    std::vector<unsigned int> missing; // list positions
    for (unsigned int position = 0; position < tileList.size(); ++position) {
        const unsigned int tile = tileList[position];
        if (tile >= TileCount() || IsCached(tile))
            continue;
        ReturnStatusPoolPtr known;
        if (IsKnownMissing(tile, known))
            break; // the load ends there
        // When the first file is not there, the load in list order likely ends at it: nothing
        // is decoded here.
        if (missing.empty() && FindMissingFile(TileNameOf(tile)) != 0)
            break;
        missing.push_back(position);
    }
    if (missing.size() < 2)
        return;
    decoded.resize(tileList.size());
    // The loader registry serialises its creators: the loaders are made here, one by one.
    for (unsigned int position : missing) {
        DecodedTile& slot = decoded[position];
        slot.loader = CreateImageLoader(tileType);
        if (!slot.loader) {
            slot.status = Failure(ImageTypeUnknown);
            slot.decoded = true;
        }
    }
    // The load ends at the first tile that fails: no tile after it is started.
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> end{missing.size()};
    // Lowers end to i only when i is smaller, so concurrent failures leave the smallest failing
    // index: failures at 5 and 3, in either order, leave end at 3.
    const auto endAt = [&end](std::size_t i) {
        std::size_t last = end;
        while (i < last && !end.compare_exchange_weak(last, i)) {
        }
    };
    const std::shared_ptr<platform::FolderListings> listings = tileListings;
    const auto work = [&] {
        std::optional<platform::FolderListingScope> scope;
        if (listings)
            scope.emplace(*listings);
        // Each thread takes the next index; since end only falls, tiles past the first failure are
        // not started, while tiles already begun finish.
        for (std::size_t i = next++; i < end; i = next++) {
            DecodedTile& slot = decoded[missing[i]];
            if (!slot.decoded)
                DecodeTile(tileList[missing[i]], slot);
            if (slot.decoded && !slot.status.IsSuccess())
                endAt(i);
        }
    };
    // hardware_concurrency may answer 0, hence the floor of 1. The calling thread works too: 8
    // cores and 3 tiles give 2 helpers; missing has at least two entries, so the subtraction
    // cannot wrap.
    const unsigned int cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min<std::size_t>(cores, missing.size()) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    // Helpers already started still run and are joined below.
    try {
        for (std::size_t i = 0; i < helpers; ++i)
            threads.emplace_back(work);
    } catch (...) {
        // fewer helpers: the tiles left go to the threads there are
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    // Missing files are recorded here on one thread because DecodeTile only writes its own slot.
    for (unsigned int position : missing)
        if (decoded[position].missing != 0)
            missingFiles[tileList[position]] = decoded[position].missing;
}

// Opens, decodes and takes the tile's bitmap into its slot only. After an exception the slot is
// left undecoded without a loader, so LoadListedTiles decodes that tile again through LoadTile.
void TiledImageLoader::DecodeTile(unsigned int tile, DecodedTile& slot) const {
    try {
        ImageLoader& tileLoader = *slot.loader;
        ReturnStatusPoolPtr status = OpenTile(tile, tileLoader, slot.missing);
        if (status.IsSuccess())
            status = tileLoader.LoadImage();
        if (status.IsSuccess())
            status = BitmapOfDecodedTile(tile, tileLoader, slot.bitmap);
        slot.status = std::move(status);
        slot.decoded = true;
    } catch (...) {
        // taken on the calling thread instead
        slot.decoded = false;
        slot.loader.reset();
        slot.bitmap.reset();
    }
}

// The slot's loader becomes the finished loader, as after a single load. A successful decode
// without pixels still fails the tile with ImageNotLoaded.
ReturnStatusPoolPtr TiledImageLoader::TakeDecodedTile(unsigned int tile, DecodedTile& slot) {
    RetireCurrentTileLoader();
    finishedTileLoader = std::move(slot.loader);
    if (!slot.status.IsSuccess())
        return std::move(slot.status);
    if (HasPixels(slot.bitmap))
        tileBitmaps[tile] = slot.bitmap;
    if (!IsCached(tile))
        return Failure(ImageNotLoaded);
    RecordTile(tile);
    return SuccessStatus();
}

// A header size is checked against the tile's grid cell; with no size, an absent file or folder is
// reported as the tile loader's open failure would be.
ReturnStatusPoolPtr TiledImageLoader::OpenTile(unsigned int tile, ImageLoader& tileLoader,
                                               MissingFile& missing) const {
    const std::wstring name = TileNameOf(tile);
    ReturnStatusPoolPtr status = tileLoader.SetFileName(name);
    const XYPair<unsigned int> size =
        status.IsSuccess() ? tileLoader.GetImageSize() : XYPair<unsigned int>();
    if (size.x != 0 && size.y != 0)
        return CheckTileSize(tile, size);
    // A loader that finds no size may have no file to read; a header that cannot be read is
    // left to the decoder to refuse.
    missing = FindMissingFile(name);
    if (missing != 0)
        return MissingFileFailure(missing);
    return status;
}

// 0 when the file exists; otherwise ERROR_PATH_NOT_FOUND when its folder is absent, else
// ERROR_FILE_NOT_FOUND, which also covers a name without a folder.
TiledImageLoader::MissingFile TiledImageLoader::FindMissingFile(const std::wstring& name) {
    if (_waccess(name.c_str(), 0) == 0)
        return 0;
    const std::wstring folder = PathDirectory(name);
    const DWORD error = folder.empty() || _waccess(folder.c_str(), 0) == 0 ? ERROR_FILE_NOT_FOUND
                                                                           : ERROR_PATH_NOT_FOUND;
    return static_cast<MissingFile>(error);
}

ReturnStatusPoolPtr TiledImageLoader::MissingFileFailure(MissingFile missing) {
    // What the tile loader's open of the file answers.
    ReturnStatusPoolPtr open = QuorIO::MakeIOStatus(QuorIO::RequestFailed, missing);
    return Failure(ImageLoadFailed, open);
}

// A tile found missing by an earlier load fails without touching the disk; the entries are cleared
// only by BuildGrid.
bool TiledImageLoader::IsKnownMissing(unsigned int tile, ReturnStatusPoolPtr& status) const {
    const auto found = missingFiles.find(tile);
    if (found == missingFiles.end() || found->second == 0)
        return false;
    status = MissingFileFailure(found->second);
    return true;
}

// Each call makes a fresh loader as currentTileLoader. With a chain callback the decode is started
// asynchronously and OnTileLoaded receives its end; otherwise it runs to completion here. A
// failure retires the loader at once.
ReturnStatusPoolPtr TiledImageLoader::LoadTile(unsigned int& tileIndex) {
    ReturnStatusPoolPtr status;
    if (IsKnownMissing(tileIndex, status))
        return status;
    currentTileLoader = CreateImageLoader(tileType);
    if (!currentTileLoader)
        return Failure(ImageTypeUnknown);
    if (tileIndex >= TileCount()) {
        status = Failure(InternalError);
    } else {
        // A completion on this thread may retire the tile loader while it is still working.
        const std::shared_ptr<ImageLoader> tileLoader = currentTileLoader;
        MissingFile missing = 0;
        status = OpenTile(tileIndex, *tileLoader, missing);
        if (missing != 0)
            missingFiles[tileIndex] = missing;
        if (status.IsSuccess())
            status = callback != nullptr ? tileLoader->LoadImageAsync(&OnTileLoaded, this)
                                         : tileLoader->LoadImage();
    }
    if (!status.IsSuccess())
        RetireCurrentTileLoader();
    return status;
}

// The retired loader is kept as finishedTileLoader, so the last one stays alive until the next
// retirement while the one before it is released.
void TiledImageLoader::RetireCurrentTileLoader() {
    if (currentTileLoader)
        finishedTileLoader = std::move(currentTileLoader);
    currentTileLoader.reset();
}

// userData is the TiledImageLoader that LoadTile passed with the asynchronous load.
void TiledImageLoader::OnTileLoaded(bool success, ImageLoader* /*loader*/, void* userData) {
    if (userData == nullptr || IsBadReadPtr(userData, sizeof(TiledImageLoader)))
        return;
    static_cast<TiledImageLoader*>(userData)->OnTileCompleted(success);
}

// A side fits when it equals the cell cut to the image or a full 256. Example: width 1000, column
// 3 starts at 768, so 232 or 256 is accepted; a cell starting past the image is an internal error.
ReturnStatusPoolPtr TiledImageLoader::CheckTileSize(unsigned int tile,
                                                    XYPair<unsigned int> size) const {
    if (columns == 0)
        return Failure(InternalError);
    // The cell cut to the image, or the whole cell, which is then cut.
    const auto fits = [](unsigned int side, std::uint64_t start, std::uint64_t extent) {
        const std::uint64_t cut = std::min<std::uint64_t>(TileSize, extent - start);
        return side == cut || side == TileSize;
    };
    const std::uint64_t x0 = std::uint64_t{TileSize} * (tile % columns);
    const std::uint64_t y0 = std::uint64_t{TileSize} * (tile / columns);
    if (x0 >= imageSize.x || y0 >= imageSize.y)
        return Failure(InternalError);
    if (!fits(size.x, x0, imageSize.x) || !fits(size.y, y0, imageSize.y))
        return Failure(ImageLoadFailed);
    return SuccessStatus();
}

// Checks the chain position, then takes the current loader's bitmap. With no current loader
// nothing is taken, and the tile then fails unless already cached.
ReturnStatusPoolPtr TiledImageLoader::TakeLoadedTile(bool success) {
    ReturnStatusPoolPtr status;
    if (chainPosition >= tileList.size() || tileList[chainPosition] >= TileCount())
        status = Failure(InternalError);
    else if (!success)
        status = Failure(ImageLoadFailed);
    else if (currentTileLoader)
        status = TakeBitmapFromTileLoader(tileList[chainPosition]);
    if (status.IsSuccess() && !IsCached(tileList[chainPosition]))
        status = Failure(ImageNotLoaded);
    if (!status.IsSuccess()) {
        RetireCurrentTileLoader();
        return status;
    }
    RecordTile(tileList[chainPosition]);
    return SuccessStatus();
}

// The pointer is copied first because retiring moves it out of currentTileLoader.
ReturnStatusPoolPtr TiledImageLoader::TakeBitmapFromTileLoader(unsigned int tile) {
    const std::shared_ptr<ImageLoader> tileLoader = currentTileLoader;
    RetireCurrentTileLoader();
    std::shared_ptr<ImageBitmap> bitmap;
    ReturnStatusPoolPtr status = BitmapOfDecodedTile(tile, *tileLoader, bitmap);
    if (status.IsSuccess() && HasPixels(bitmap))
        tileBitmaps[tile] = bitmap;
    return status;
}

// A fresh bitmap receives the loader's result; only a bitmap with pixels that fits the tile's cell
// is handed out through out.
ReturnStatusPoolPtr TiledImageLoader::BitmapOfDecodedTile(unsigned int tile,
                                                          ImageLoader& tileLoader,
                                                          std::shared_ptr<ImageBitmap>& out) const {
    std::shared_ptr<ImageBitmap> bitmap(new (std::nothrow) ImageBitmap());
    if (!bitmap)
        return Failure(OutOfMemory);
    ImageRectangle rectangle;
    XYPair<int> offset;
    ImageResolution resolution;
    ReturnStatusPoolPtr status = tileLoader.GetBitmap(*bitmap, rectangle, offset, resolution);
    if (!status.IsSuccess())
        return status;
    // Only decoded pixels enter the cache; a tile without them is tried again next time.
    if (!HasPixels(bitmap))
        return SuccessStatus();
    status = CheckTileSize(tile, XYPair<unsigned int>(static_cast<unsigned int>(bitmap->Width()),
                                                      static_cast<unsigned int>(bitmap->Height())));
    if (!status.IsSuccess())
        return status;
    out = std::move(bitmap);
    return SuccessStatus();
}

// Needs a cached tile: at throws otherwise. Example: tile 5 of 4 columns with a 256 x 256 bitmap,
// region (300,100)-(400,700) and image 1000 x 600 give tile (256,256)-(511,511), request
// (300,100)-(399,699), so inImage (300,256)-(399,511) and inTile (44,0)-(143,255).
void TiledImageLoader::RecordTile(unsigned int tile) {
    const std::shared_ptr<ImageBitmap>& bitmap = tileBitmaps.at(tile);
    const double x0 = static_cast<double>(TileSize) * (tile % columns);
    const double y0 = static_cast<double>(TileSize) * (tile / columns);
    const ImageRectangle tileRect(
        XYBox<XYPair<double>>(XYPair<double>(x0, y0), XYPair<double>(x0 + bitmap->Width() - 1.0,
                                                                     y0 + bitmap->Height() - 1.0)));
    const ImageRectangle requestRect(
        XYBox<XYPair<double>>(region.min, XYPair<double>(region.max.x - 1.0, region.max.y - 1.0)));
    const ImageRectangle imageRect(XYBox<XYPair<double>>(
        XYPair<double>(0.0, 0.0), XYPair<double>(imageSize.x - 1.0, imageSize.y - 1.0)));
    ImageTile record;
    record.inImage = tileRect.Intersection(requestRect).Intersection(imageRect);
    record.inTile = Moved(record.inImage, -x0, -y0);
    record.bitmap = bitmap;
    tiles.push_back(record);
}

// ---------------------------------------------------------------------------------------------
// The asynchronous chain

ReturnStatusPoolPtr TiledImageLoader::StartChain(bool holdsLock,
                                                 LoadCompletedCallback requestCallback,
                                                 void* requestUserData) {
    // Entries outside the grid are skipped to find the first tile to start.
    unsigned int first = 0;
    while (first < tileList.size() && tileList[first] >= TileCount())
        ++first;
    PrepareTile(first, holdsLock, requestCallback, requestUserData);
    ChainStep step;
    // The step is registered so StopChain waits for it to end.
    BeginStep(step);
    // An uncached first tile is started here; when it completes during its start, this thread goes
    // on, otherwise its completion does.
    if (first < tileList.size() && !IsCached(tileList[first])) {
        bool completed = false;
        ReturnStatusPoolPtr status = StartChainTile(step, tileList[first], completed);
        if (!status.IsSuccess()) {
            EndStep(step);
            return Failure(ActionNotCompleted, status);
        }
        if (completed)
            ContinueAfterTile(step);
        return SuccessStatus(); // the loader may be gone: nothing of it is touched here
    }
    // A cached first tile is recorded by RunChain, which goes on to the next.
    RunChain(step, first);
    return SuccessStatus();
}

// Registers a running step under chainMutex; StopChain waits until every step of another thread
// has ended.
void TiledImageLoader::BeginStep(ChainStep& step) {
    std::lock_guard guard(chainMutex);
    activeSteps.push_back(&step);
}

void TiledImageLoader::EndStep(ChainStep& step) {
    std::lock_guard guard(chainMutex);
    activeSteps.erase(std::remove(activeSteps.begin(), activeSteps.end(), &step),
                      activeSteps.end());
    stepEnded.notify_all();
}

bool TiledImageLoader::IsChainStopped() {
    std::lock_guard guard(chainMutex);
    return chainStopped;
}

// The phase is Starting before LoadTile, so a completion that arrives during the start only marks
// CompletedWhileStarting and exactly one thread goes on with the chain.
ReturnStatusPoolPtr TiledImageLoader::StartChainTile(ChainStep& step, unsigned int tile,
                                                     bool& completed) {
    completed = false;
    {
        std::lock_guard guard(chainMutex);
        tilePhase = TilePhase::Starting;
    }
    ReturnStatusPoolPtr status;
    try {
        std::optional<platform::FolderListingScope> scope;
        if (tileListings)
            scope.emplace(*tileListings);
        status = LoadTile(tile);
    } catch (...) {
        status = Failure(ExceptionCaught);
    }
    std::lock_guard guard(chainMutex);
    if (!status.IsSuccess() || tilePhase == TilePhase::CompletedWhileStarting) {
        completed = status.IsSuccess();
        tilePhase = TilePhase::Idle;
        return status;
    }
    // The completion comes on another thread and goes on from there.
    tilePhase = TilePhase::Pending;
    // This thread no longer works on the chain, so its step ends here; OnTileCompleted registers a
    // step of its own.
    activeSteps.erase(std::remove(activeSteps.begin(), activeSteps.end(), &step),
                      activeSteps.end());
    stepEnded.notify_all();
    return status;
}

// Completions after a stop are ignored. The step lives on this thread's stack and is registered
// before the chain goes on, so StopChain waits for it.
void TiledImageLoader::OnTileCompleted(bool success) {
    ChainStep step;
    {
        std::lock_guard guard(chainMutex);
        if (chainStopped)
            return;
        tileSucceeded = success;
        if (tilePhase == TilePhase::Starting) {
            tilePhase = TilePhase::CompletedWhileStarting; // the starting thread goes on
            return;
        }
        if (tilePhase != TilePhase::Pending)
            return; // no tile of a chain is awaited
        tilePhase = TilePhase::Idle;
        activeSteps.push_back(&step);
    }
    ContinueAfterTile(step);
}

// Takes the finished tile, then runs the chain from the next position; a failure ends the chain
// unsuccessfully.
void TiledImageLoader::ContinueAfterTile(ChainStep& step) {
    ReturnStatusPoolPtr status;
    try {
        status = TakeLoadedTile(tileSucceeded);
    } catch (...) {
        status = Failure(ExceptionCaught);
    }
    if (!status.IsSuccess()) {
        FinishChain(step, false);
        return;
    }
    RunChain(step, chainPosition + 1);
}

// The stop is tested before every tile. Cached and out-of-grid entries are passed over, cached
// ones recorded; after the last entry the chain ends with success. A tile that completes while
// starting is taken here and the loop goes on; a pending one ends this thread's part.
void TiledImageLoader::RunChain(ChainStep& step, unsigned int position) {
    for (;; ++position) {
        if (IsChainStopped()) {
            EndStep(step);
            return;
        }
        try {
            while (position < tileList.size() &&
                   (tileList[position] >= TileCount() || IsCached(tileList[position]))) {
                if (tileList[position] < TileCount())
                    RecordTile(tileList[position]);
                ++position;
            }
        } catch (...) {
            FinishChain(step, false);
            return;
        }
        if (position >= tileList.size()) {
            FinishChain(step, true);
            return;
        }
        chainPosition = position;
        bool completed = false;
        if (!StartChainTile(step, tileList[position], completed).IsSuccess()) {
            FinishChain(step, false);
            return;
        }
        if (!completed)
            return; // the tile's completion runs the chain on
        ReturnStatusPoolPtr status;
        try {
            status = TakeLoadedTile(tileSucceeded);
        } catch (...) {
            status = Failure(ExceptionCaught);
        }
        if (!status.IsSuccess()) {
            FinishChain(step, false);
            return;
        }
    }
}

// The callback and its data are copied before the lock is set, since another request may then
// overwrite them.
void TiledImageLoader::FinishChain(ChainStep& step, bool success) {
    RetireCurrentTileLoader();
    EndTileLookups();
    const LoadCompletedCallback requestCallback = callback;
    void* const requestUserData = userData;
    if (chainHoldsLock != 0) {
        chainHoldsLock = 0;
        lock.Set();
    }
    if (requestCallback == nullptr || IsChainStopped()) {
        EndStep(step); // an abandoned request is not reported
        return;
    }
    requestCallback(success, this, requestUserData);
    // When the callback destroyed the loader, StopChain marked this step; EndStep would then touch
    // a mutex of the destroyed object, so it is skipped.
    if (!step.loaderDestroyed)
        EndStep(step);
}

// Steps of the calling thread are marked and not waited for: it is inside one of them, and waiting
// for it would never end.
void TiledImageLoader::StopChain() {
    std::unique_lock guard(chainMutex);
    chainStopped = true;
    const std::thread::id self = std::this_thread::get_id();
    for (ChainStep* step : activeSteps)
        if (step->thread == self)
            step->loaderDestroyed = true; // destroyed from the request's callback
    stepEnded.wait(guard, [&] {
        return std::all_of(activeSteps.begin(), activeSteps.end(),
                           [&](const ChainStep* step) { return step->thread == self; });
    });
}

// The records are copied under the lock, so a running chain holding the lock delays the copy until
// it finishes.
bool TiledImageLoader::GetTiles(std::vector<ImageTile>& records) {
    const LockState state = WaitForLock();
    if (state == LockState::Failed)
        return false;
    records = tiles;
    ReleaseLock(state);
    return true;
}

// Example: one record (300,256)-(399,511) gives a 100 x 256 composite with origin (300,256).
// Bounds one pixel wide or high set thin and fail with ImageLoadFailed; any copy failure leaves no
// composite.
ReturnStatusPoolPtr TiledImageLoader::BuildComposite(bool& thin) {
    XYPair<unsigned int> low;
    XYPair<unsigned int> high;
    if (!RecordBounds(tiles, low, high))
        return Failure(ImageNotLoaded);
    if (high.x == low.x || high.y == low.y) {
        thin = true;
        return Failure(ImageLoadFailed);
    }
    auto bitmap = std::make_shared<ImageBitmap>();
    ReturnStatusPoolPtr status = bitmap->Create(high.x - low.x + 1, high.y - low.y + 1,
                                                GetBitsPerPixel() == 24 ? kDepth24 : kDepth32);
    for (std::size_t i = 0; status.IsSuccess() && i < tiles.size(); ++i) {
        const ImageTile& record = tiles[i];
        if (record.inImage.IsEmpty() || !record.bitmap)
            continue;
        status = CopyBitmapRegion(*record.bitmap, record.inTile, *bitmap,
                                  Moved(record.inImage, -1.0 * low.x, -1.0 * low.y));
    }
    if (!status.IsSuccess())
        return Failure(OutOfMemory, status); // no composite
    composite = bitmap;
    compositeOrigin = XYPair<int>(SaturatingCast<int>(low.x), SaturatingCast<int>(low.y));
    return SuccessStatus();
}

// The composite is built once per load and kept until the next LoadTiles. The rectangle covers the
// whole composite and the offset is its origin in the image. A thin result is passed on unwrapped;
// other failures are wrapped in ActionNotCompleted.
ReturnStatusPoolPtr TiledImageLoader::GetBitmap(ImageBitmap& bitmap, ImageRectangle& rectangle,
                                                XYPair<int>& offset, ImageResolution& resolution) {
    const LockState state = WaitForLock();
    if (state == LockState::Failed)
        return Failure(InternalError);
    ReturnStatusPoolPtr status;
    bool thin = false;
    try {
        if (!composite)
            status = BuildComposite(thin);
        if (status.IsSuccess()) {
            bitmap.Assign(*composite);
            rectangle = ImageRectangle(XYBox<XYPair<double>>(
                XYPair<double>(0.0, 0.0), XYPair<double>(composite->Width(), composite->Height())));
            offset = compositeOrigin;
            resolution = FullResolution();
        }
    } catch (...) {
        status = Failure(ExceptionCaught, status);
        ReleaseLock(state);
        return status;
    }
    ReleaseLock(state);
    if (status.IsSuccess() || thin)
        return status;
    return Failure(ActionNotCompleted, status);
}

XYPair<unsigned int> TiledImageLoader::GetImageSize() {
    return imageSize;
}

// 0 before a grid is built. The first recorded tile's depth decides (24, else 32); without records
// a probe loader reads tile 0's file.
int TiledImageLoader::GetBitsPerPixel() {
    if (!tileNaming)
        return 0;
    for (const ImageTile& record : tiles)
        if (record.bitmap)
            return record.bitmap->BitCount() == 24 ? 24 : 32;
    std::shared_ptr<ImageLoader> probe = CreateImageLoader(tileType);
    if (!probe)
        return 0;
    if (!probe->SetFileName(TileNameOf(0)).IsSuccess())
        return 0; // a probe without its file knows nothing of the tiles
    return probe->GetBitsPerPixel();
}

} // namespace QVTImaging
