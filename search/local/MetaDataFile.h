// MetaDataFile: the reader of a local warehouse's metadata index, and the point, contained-box
// and overlapping-box searches over it.
//
// An index file is a 16-byte header (four u32 words; the third is the offset of the first
// record), the covered area (upper-left then lower-right corner, latitude before longitude,
// radians) and 675-byte records (ImageCatalogRecord.h) up to the first one that cannot be
// read. Link records name nested index files, relative to the folder of the file that lists
// them; a search enters a matching link at once and goes on with the parent's records when the
// nested file ends, so records come out depth-first.
//
// Nested files are kept as a chain from the top file's current file back through the parents.
// The chain holds at most MaxChainDepth files, and a link to a file already entered since the
// top file was opened is skipped, so links cannot nest without end and a file reached by
// several links is searched once.
#pragma once

#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geometry/XYBox.h"
#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "search/catalogue/ImageCatalogRecord.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>

// Makes a new, closed stream; CreateReadOnlyFile for index files on disk.
using MetaDataStreamFactory = std::shared_ptr<QuorIO::QuorIOBase> (*)();

class IndexReadStream;

enum MetaDataQueryType : int {
    MetaDataContainsPoint = 0,
    MetaDataContainsBox = 1,
    MetaDataOverlapsBox = 2,
};

struct MetaDataIndexHeader {
    std::shared_ptr<QuorIO::QuorIOBase> stream;
    std::uint32_t word1 = 0;
    std::uint32_t word2 = 0;
    std::uint32_t firstRecordOffset = 0;
    std::uint32_t word4 = 0;
};

class MetaDataFile {
public:
    // The most index files open at once in one chain, the top file included.
    static constexpr int MaxChainDepth = 32;

    MetaDataFile() = default;
    MetaDataFile(const MetaDataFile&) = delete;
    MetaDataFile& operator=(const MetaDataFile&) = delete;
    // Closes the file and its nested files when any is open or the file is itself nested;
    // otherwise only releases its stream.
    virtual ~MetaDataFile();

    // 21004 when open, 21001 without a factory, 21003 when it makes no stream, 21012 when the
    // path cannot be opened, 21007 when the header or the covered area cannot be read.
    ReturnStatusPoolPtr Open(const std::wstring& filePath, MetaDataStreamFactory streamFactory);
    // Closes every nested file, then this one; 21013 for the first failure.
    ReturnStatusPoolPtr Close();
    // Opens a nested index file and makes it current. A chain already MaxChainDepth files long
    // or a file already entered since the top file was opened answers 21007 and opens nothing.
    ReturnStatusPoolPtr OpenChild(const std::wstring& filePath,
                                  MetaDataStreamFactory streamFactory);
    // Closes the innermost nested file; success also when nothing is nested.
    ReturnStatusPoolPtr CloseCurrentChild();

    // The next image record that matches: points a (upper left) and b (lower right) in
    // longitude x and latitude y. 21032 at the end, which also closes the file.
    ReturnStatusPoolPtr SearchMetaDataFile(const Location& a, const Location& b,
                                           MetaDataQueryType type,
                                           std::shared_ptr<MetaDataFileHit>& out);

    // '@', the folder of the hit's index file relative to the top folder, the image name.
    std::wstring MakeImageKey(const MetaDataFileHit& hit) const;
    // The top folder followed by a relative key without its '@'; empty for other keys.
    std::wstring ImagePathFromKey(const std::wstring& key) const;

    // Replaces ul and lr with the box of the valid link records from the stream's position on;
    // false, changing nothing, when there is none.
    static bool RecomputeBounds(QuorIO::QuorIOBase& stream, Location& ul, Location& lr);
    // Each coordinate nonzero and within 16 pi.
    static bool IsValidBounds(const Location& ul, const Location& lr);

    // A failed copy leaves no functions; the measures say so.
    void SetCoordSys(const GeoCoordSys& system) { (void)coordSys.CopyCoordSystem(system); }
    const GeoCoordSys& GetCoordSys() const { return coordSys; }
    const BoundingBox& GetBounds() const { return bounds; }
    const MetaDataIndexHeader& GetHeader() const { return header; }
    const std::wstring& GetPath() const { return path; }
    const std::wstring& GetFolder() const { return folder; }
    bool IsOpen() const { return header.stream != nullptr; }
    // The number of files open in the chain, the top file included; 0 when closed.
    int GetChainDepth() const;

    MetaDataFile* parent = nullptr;
    MetaDataFile* current = this;
    std::uint8_t relativeKeys = 1;
    std::uint8_t atKeys = 1;

private:
    // The files entered since the top file was opened, as the file system identifies them
    // (by path, case folded, for streams without a file handle).
    struct EnteredFiles {
        std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> identities;
        std::set<std::wstring> paths; // of every entered file
        std::set<std::wstring> pathsWithoutIdentity;
    };

    ReturnStatusPoolPtr ReadHeader(QuorIO::QuorIOBase& stream, Location& ul, Location& lr);
    // Records the file stream reads as entered; false when it was entered before.
    bool EnterOnce(QuorIO::QuorIOBase& stream);

    BoundingBox bounds;
    MetaDataIndexHeader header;
    // The header's stream as the read-ahead stream it is; null when closed.
    IndexReadStream* records = nullptr;
    std::wstring path;
    std::wstring folder;
    MetaDataStreamFactory factory = nullptr;
    GeoCoordSys coordSys;
    EnteredFiles entered;
};

// Non-empty and beginning with '@'.
bool IsRelativeImageKey(const std::wstring& key);
