// ZKWTiledImageLoader: the tiled loader for images of the network warehouse. Its image path
// and its tile names are HTTP addresses; each tile is fetched with one request into memory and
// decoded there by a loader of the tile type. The grid, the tile list, the tile cache, the
// records and the composite are those of QVTImaging::TiledImageLoader.
//
// A tile whose fetch failed is not asked for again before FailedFetchPause has passed: the
// requests meanwhile fail at once with the fetch's failure, so that a view over an unreachable
// or incomplete warehouse does not wait on the network at every paint, and a warehouse that
// comes back is asked again. SetFileName forgets the failures.
//
// The loader keeps one internet session for its life, so the tiles of a view share a
// connection. The value of the key ("Key=@" to the end of the address) travels with every byte
// outside the unreserved set percent-encoded, so that no character of it changes the request.
#pragma once

#include "imaging/tiled/TiledImageLoader.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CInternetSession;
class CStdioFile;

class ZKWTiledImageLoader : public QVTImaging::TiledImageLoader {
public:
    // The memory stream of one tile starts at 7 MB and grows by 1 MB.
    static constexpr std::uint32_t TileStreamInitialSize = 7340032;
    static constexpr std::uint32_t TileStreamGrowthStep = 1048576;
    static constexpr std::uint32_t TileReadPiece = 8192;
    static constexpr std::chrono::seconds FailedFetchPause{10};

    using TiledImageLoader::TiledImageLoader;
    // Stops the chain before anything of this class goes.
    ~ZKWTiledImageLoader() override;

    // For an address, its folder part without the trailing separator, with the text after
    // "Key=@" reduced to its digits and separators; for a local path, FindTiledImagesFolder.
    std::wstring GetTileFolder(const std::wstring& imagePath) override;
    // Fetches and decodes a tile whose name is an address; a local tile as the base class does.
    // Every failure of the transfer (no connection, a time-out, a cut or oversized body, an
    // HTTP status other than 2xx) gives 22002.
    ReturnStatusPoolPtr LoadTile(unsigned int& tileIndex) override;
    // Tiles are fetched one after the other.
    bool DecodesTilesSideBySide() const override { return false; }
    ReturnStatusPoolPtr SetFileName(const std::wstring& path) override;

protected:
    using Clock = std::chrono::steady_clock;
    virtual Clock::time_point Now() const { return Clock::now(); }

private:
    // When a tile's fetch last failed, and the code it failed with.
    struct FailedFetch {
        Clock::time_point at;
        std::int32_t code = 0;
    };
    // The failure of a tile fetched within the pause; empty once the pause is over.
    ReturnStatusPoolPtr RecentFailure(unsigned int tile);

    ReturnStatusPoolPtr FetchTile(unsigned int tile, const std::wstring& address);

    std::unique_ptr<CInternetSession> session;         // made with the first fetch
    std::map<unsigned int, FailedFetch> failedFetches; // by tile index
};

// A new network tiled loader; empty when it cannot be made.
std::shared_ptr<QVTImaging::ImageLoader> CreateZKWTiledImageLoader(QVTImaging::ImageTypes tileType,
                                                                   XYPair<unsigned int> imageSize);

// Appends the whole answer to the stream, piece by piece; a piece the stream cannot store ends
// it with the stream's failure.
ReturnStatusPoolPtr ReadTileAnswer(CStdioFile& answer, QuorIO::QuorIOBase& stream);

// The address with the value of its key (the text after the first "Key=@") percent-encoded:
// every UTF-8 byte outside the unreserved set (letters, digits, '-', '.', '_', '~').
std::wstring EncodeTileKey(const std::wstring& address);

// The text's decimal digits, '/' and '\' in their order; the text itself when none remains.
std::wstring KeepDigitsAndSeparators(const std::wstring& text);
