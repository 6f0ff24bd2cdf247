// TiledImageLoader: the loader of an image stored as a grid of 256 x 256 pixel tiles, one
// image file per tile, every tile in one format (the tile type).
//
// SetFileName sets up the grid from the image path (in the tile folder that GetTileFolder
// finds); a tile's name is made from its column and row when a request needs it, and the tile
// cache and the missing files hold only the tiles requests have met, so what setting the file
// name costs does not grow with the grid. A region request lists the tiles that cover the region,
// decodes each tile not yet in memory through a loader of the tile type from the loader registry,
// and records which part of every listed tile falls into the region. GetTiles hands out those
// records; GetBitmap composes them into one bitmap. Decoded tiles stay in the tile cache from
// one request to the next; a tile that fails is not cached and is tried again next time,
// except a tile whose file is missing: that one fails at once until SetFileName looks again.
// The tile files of one request share one listing per folder for their case-insensitive
// look-ups.
//
// A tile must have its cell's size: 256 x 256, or at the image's right and bottom edges the
// cell cut to the image (a full cell there is accepted and cut). Any other size fails the tile,
// checked from the tile's header before its pixels are decoded; no record reaches past the image.
//
// The loader's lock (an auto-reset event, taken for at most 1000 ms) is held by SetOnDemand,
// SetFileName, the region loads, GetBitmap and GetTiles. An asynchronous region load keeps it
// until the last tile of its chain has completed. The chain loads its tiles in a loop: a tile
// that completes on the thread that started it is taken there, one that completes on a worker
// thread goes on from that completion, so the stack stays flat however many tiles there are.
// The destructor stops the chain and waits for a step running on another thread; the callback
// of a request abandoned that way is not called.
#pragma once

#include "foundation/geometry/XYBox.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/sync/EventHandleManager.h"
#include "imaging/loaders/ImageLoader.h"
#include "imaging/tiled/ImageTile.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {
class FolderListings;
}

namespace QVTImaging {

class TiledImageLoader : public ImageLoader {
public:
    TiledImageLoader(ImageTypes tileType, XYPair<unsigned int> imageSize);
    ~TiledImageLoader() override;

    ImageTypes GetImageType() override;
    void SetOnDemand(bool value) override;
    // Builds the grid from the stream's path; nothing is read from the stream.
    ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase& stream) override;
    // Sets up the grid and the tile naming for the image at path (the tile folder joined to the
    // image's file name), emptying the tile cache.
    ReturnStatusPoolPtr SetFileName(const std::wstring& path) override;
    bool SupportsResolutions() override { return false; }
    bool SupportsRegions() override { return true; }
    // Loads the tiles of the region; the resolution is not used. 22003 for a region with a
    // coordinate that is not a number.
    ReturnStatusPoolPtr LoadRegion(const ImageRectangle& region,
                                   const ImageResolution& resolution) override;
    // The same with a completion callback, which must not be null (22003).
    ReturnStatusPoolPtr LoadRegionAsync(const ImageRectangle& region,
                                        const ImageResolution& resolution,
                                        LoadCompletedCallback callback, void* userData) override;
    ReturnStatusPoolPtr LoadImage(const ImageResolution& resolution) override;
    ReturnStatusPoolPtr LoadImage() override;
    ReturnStatusPoolPtr LoadImageAsync(const ImageResolution& resolution,
                                       LoadCompletedCallback callback, void* userData) override;
    ReturnStatusPoolPtr LoadImageAsync(LoadCompletedCallback callback, void* userData) override;
    // One bitmap of the last request's tiles (built once per request): rectangle
    // (0, 0)-(width, height) of that bitmap, offset its pixel (0, 0) in the image, resolution
    // (1.0, -1). 22019 when the last request left no tile pixels.
    ReturnStatusPoolPtr GetBitmap(ImageBitmap& bitmap, ImageRectangle& rectangle,
                                  XYPair<int>& offset, ImageResolution& resolution) override;
    XYPair<unsigned int> GetImageSize() override;
    // 24 or 32 from the tiles, 0 when nothing is known.
    int GetBitsPerPixel() override;

    // The folder of the image's tiled copy (FindTiledImagesFolder).
    virtual std::wstring GetTileFolder(const std::wstring& imagePath);
    // Loads the tiles of the tile list; runs under the caller's lock. With a callback the tiles
    // load as a chain that ends in the callback; a failure to start the first tile is answered
    // here instead.
    virtual ReturnStatusPoolPtr LoadTiles(bool asynchronous, LoadCompletedCallback callback,
                                          void* userData);
    // Starts the decoding of one tile through a new tile loader.
    virtual ReturnStatusPoolPtr LoadTile(unsigned int& tileIndex);
    // Whether the tiles a synchronous load still misses are decoded side by side on worker
    // threads before they are taken in list order; false for loaders whose LoadTile does more
    // than decode a local file.
    virtual bool DecodesTilesSideBySide() const { return true; }

    // A copy of the last request's records; false, leaving tiles alone, without the lock.
    bool GetTiles(std::vector<ImageTile>& tiles);
    // The tiles that cover the rectangle, column by column.
    void ListTilesForRect(const ImageRectangle& rectangle, std::vector<unsigned int>& tiles);
    // Completion of a tile load; the user data is the tiled loader.
    static void OnTileLoaded(bool success, ImageLoader* loader, void* userData);

    // The tile naming scheme: -1 for names beside the image, any other value for a level
    // folder. Set before SetFileName.
    int GetLevel() const { return level; }
    void SetLevel(int value) { level = value; }

protected:
    // Records the tile at the chain position: takes its bitmap from the current tile loader
    // (when one is current) into the cache, then records its part of the region.
    ReturnStatusPoolPtr TakeLoadedTile(bool success);
    // The number of tiles of the grid; 0 before SetFileName.
    std::uint64_t TileCount() const { return std::uint64_t{columns} * rows; }
    // The file name (or address) of a tile of the grid.
    std::wstring TileNameOf(unsigned int tile) const;
    // Whether the tile's file is known to be missing; status then holds the tile's failure.
    bool IsKnownMissing(unsigned int tile, ReturnStatusPoolPtr& status) const;
    // Drops the current tile loader, keeping it alive until the next one finishes, so that a
    // tile loader is never destroyed inside its own completion.
    void RetireCurrentTileLoader();
    // 22005 unless a tile of this size fits the cell of the tile index.
    ReturnStatusPoolPtr CheckTileSize(unsigned int tile, XYPair<unsigned int> size) const;
    // Ends the asynchronous chain for good: waits until no step runs on another thread. Every
    // destructor in the hierarchy calls it first.
    void StopChain();

    BYTE chainHoldsLock = 0;
    XYPair<unsigned int> imageSize;
    int level = -1;
    unsigned int columns = 0;
    unsigned int rows = 0;
    ImageRectangle region;
    std::vector<unsigned int> tileList;
    unsigned int chainPosition = 0;
    std::shared_ptr<ImageLoader> currentTileLoader;
    LoadCompletedCallback callback = nullptr;
    void* userData = nullptr;
    ImageTypes tileType;
    EventHandleManager lock;
    // What every tile name starts and ends with (the stem may be empty: an image path that is
    // only an extension names its tiles in the current folder).
    struct TileNaming {
        std::wstring stem;
        std::wstring extension;
    };
    // None until the grid is set up.
    std::optional<TileNaming> tileNaming;
    // The decoded tiles by tile index.
    std::unordered_map<unsigned int, std::shared_ptr<ImageBitmap>> tileBitmaps;
    std::vector<ImageTile> tiles;
    std::shared_ptr<ImageBitmap> composite;

private:
    // Why a tile's file is missing: the Win32 error of its open, 0 while not known.
    using MissingFile = std::uint8_t;
    // ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND for a file or folder that is missing.
    static MissingFile FindMissingFile(const std::wstring& name);
    static ReturnStatusPoolPtr MissingFileFailure(MissingFile missing);
    // Gives the tile loader the tile's name and checks the tile's size from its header; when
    // no size can be read and the file is missing, missing tells why.
    ReturnStatusPoolPtr OpenTile(unsigned int tile, ImageLoader& tileLoader,
                                 MissingFile& missing) const;
    // The synchronous load of the tile list.
    ReturnStatusPoolPtr LoadListedTiles();
    // Listings for the tile look-ups of a request, shared by the threads that decode its tiles.
    void BeginTileLookups();
    void EndTileLookups();

    enum class LockState { Taken, NotTaken, Failed };
    // Signalled takes the lock, abandoned goes on without it, anything else fails.
    LockState WaitForLock();
    void ReleaseLock(LockState state);

    ReturnStatusPoolPtr BuildGrid(const std::wstring& path);
    ReturnStatusPoolPtr CheckRegionRequest(const ImageRectangle& request) const;
    void StartRequest(const ImageRectangle& request);
    void ReleaseTilesOutsideList();
    bool IsCached(unsigned int tile) const;
    // Stores the request's callback and position before a tile is handled.
    void PrepareTile(unsigned int position, bool holdsLock, LoadCompletedCallback requestCallback,
                     void* requestUserData);
    ReturnStatusPoolPtr TakeBitmapFromTileLoader(unsigned int tile);
    void RecordTile(unsigned int tile);

    // A tile decoded on a worker thread: the result its LoadTile and TakeLoadedTile would
    // have given, its pixels, and its loader.
    struct DecodedTile {
        bool decoded = false;
        MissingFile missing = 0;
        ReturnStatusPoolPtr status;
        std::shared_ptr<ImageBitmap> bitmap;
        std::shared_ptr<ImageLoader> loader;
    };
    // Decodes the uncached tiles of the list on all cores; the slots follow the list.
    void DecodeMissingTiles(std::vector<DecodedTile>& decoded);
    // The decoded bitmap of a tile loader, checked against the tile's cell; empty when the
    // loader holds no pixels.
    ReturnStatusPoolPtr BitmapOfDecodedTile(unsigned int tile, ImageLoader& tileLoader,
                                            std::shared_ptr<ImageBitmap>& out) const;
    // LoadTile and TakeBitmapFromTileLoader for one tile through the slot's loader, touching
    // no member but the slot.
    void DecodeTile(unsigned int tile, DecodedTile& slot) const;
    // Takes a tile decoded on a worker thread, as TakeLoadedTile takes one from LoadTile.
    ReturnStatusPoolPtr TakeDecodedTile(unsigned int tile, DecodedTile& slot);

    // One thread's run of the chain, from its start or a tile's completion until a tile is
    // left pending on another thread or the chain ends.
    struct ChainStep {
        std::thread::id thread = std::this_thread::get_id();
        bool loaderDestroyed = false; // set when the callback destroyed the loader
    };
    enum class TilePhase { Idle, Starting, CompletedWhileStarting, Pending };
    ReturnStatusPoolPtr StartChain(bool holdsLock, LoadCompletedCallback requestCallback,
                                   void* requestUserData);
    void BeginStep(ChainStep& step);
    // Removes the step; the caller then leaves the loader alone.
    void EndStep(ChainStep& step);
    // Starts a tile of the chain. completed tells that its completion has already come; else
    // the step has ended and the completion goes on elsewhere.
    ReturnStatusPoolPtr StartChainTile(ChainStep& step, unsigned int tile, bool& completed);
    void OnTileCompleted(bool success);
    // Takes the completed tile at the chain position, then runs the chain on.
    void ContinueAfterTile(ChainStep& step);
    // Records cached tiles from the position and starts missing ones until one is pending
    // elsewhere or the list ends.
    void RunChain(ChainStep& step, unsigned int position);
    bool IsChainStopped();
    void FinishChain(ChainStep& step, bool success);
    // 22005 (thin set) for a composite one pixel wide or high, 22007 without tile pixels.
    ReturnStatusPoolPtr BuildComposite(bool& thin);

    std::shared_ptr<ImageLoader> finishedTileLoader;
    std::unordered_map<unsigned int, MissingFile> missingFiles; // emptied by SetFileName
    std::shared_ptr<platform::FolderListings> tileListings;     // of the request running
    std::mutex chainMutex;                                      // guards the fields below
    std::condition_variable stepEnded;
    std::vector<ChainStep*> activeSteps;
    TilePhase tilePhase = TilePhase::Idle;
    bool tileSucceeded = false;
    bool chainStopped = false;
    // The image position of the composite's pixel (0, 0).
    XYPair<int> compositeOrigin;
};

} // namespace QVTImaging
