/*
 * Reads a metadata index: a header of four 32-bit words and two bound corners, then records read
 * one by one through an IndexReadStream. A search walks the records of the file at the top of a
 * chain of open files. A matching link record opens the linked index as a child pushed on top;
 * when a child's records run out it is popped and reading resumes in its parent. The root keeps
 * the set of files entered, so no file is entered twice, and MaxChainDepth caps the depth. Image
 * keys name images relative to the root's folder.
 */
#include "search/local/MetaDataFile.h"

#include "search/local/IndexReadStream.h"

#include "foundation/measures/TypesMessages.h"
#include "foundation/records/RecordSerialization.h"
#include "foundation/text/PathUtils.h"
#include "foundation/text/StringUtils.h"
#include "platform/file.h"

#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr double BoundsLimit = 16.0 * std::numbers::pi;

ReturnStatusPoolPtr Failure(QVTTypes::StringID code) {
    return MakeStatus(code, QVTTypes::GetMessageText(code));
}

ReturnStatusPoolPtr Failure(QVTTypes::StringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, QVTTypes::GetMessageText(code), StatusArgument(), inner);
}

bool IsValidCoordinate(double value) {
    return value != 0.0 && value >= -BoundsLimit && value <= BoundsLimit;
}

// The file a stream reads, as the file system identifies it; false for streams without one.
bool FileIdentity(QuorIO::QuorIOBase& stream, BY_HANDLE_FILE_INFORMATION& identity) {
    HANDLE handle = nullptr;
    if (!stream.GetHandle(handle).IsSuccess() || handle == nullptr ||
        handle == INVALID_HANDLE_VALUE)
        return false;
    // The volume serial number and file index from this call let EnterOnce recognise one file
    // reached by two different paths.
    return GetFileInformationByHandle(handle, &identity) != FALSE;
}

// Upper-cases the path so that path comparisons in EnterOnce ignore case.
std::wstring FoldedPath(QuorIO::QuorIOBase& stream) {
    std::wstring path = stream.GetPathRef();
    (void)ToUpper(path); // always true
    return path;
}

} // namespace

// The '@' marks keys that MakeImageKey builds relative to the root's folder.
bool IsRelativeImageKey(const std::wstring& key) {
    return !key.empty() && key[0] == L'@';
}

// A file with children open, or a child still linked into a chain, is closed fully. Otherwise, as
// for a child that CloseCurrentChild has already closed and unlinked, only the stream reference is
// dropped.
MetaDataFile::~MetaDataFile() {
    if (current != this || parent != nullptr) {
        (void)Close(); // nothing leaves a destructor
        return;
    }
    header.stream.reset();
}

// Counts the current file and each parent above it: a root with no children gives 1, and a closed
// file gives 0.
int MetaDataFile::GetChainDepth() const {
    if (!IsOpen())
        return 0;
    int depth = 0;
    for (const MetaDataFile* file = current; file != nullptr; file = file->parent)
        ++depth;
    return depth;
}

bool MetaDataFile::IsValidBounds(const Location& ul, const Location& lr) {
    return IsValidCoordinate(ul.x) && IsValidCoordinate(ul.y) && IsValidCoordinate(lr.x) &&
           IsValidCoordinate(lr.y);
}

// Unions the boxes of link records only, skipping any box with an invalid corner, and reads until
// a record read fails. When no such box is found, ul and lr keep the values read from the header.
bool MetaDataFile::RecomputeBounds(QuorIO::QuorIOBase& stream, Location& ul, Location& lr) {
    MetaDataFileHit record;
    BoundingBox running;
    bool taken = false;
    while (ReadMetaDataFileHit(stream, record).IsSuccess()) {
        if (!record.IsLink())
            continue;
        const BoundingBox& box = record.bounding_box;
        if (!IsValidBounds(Location(box.min.x, box.max.y), Location(box.max.x, box.min.y)))
            continue;
        if (!taken)
            running = box;
        else
            running.IncludeBox(box);
        taken = true;
    }
    if (!taken)
        return false;
    ul = Location(running.min.x, running.max.y);
    lr = Location(running.max.x, running.min.y);
    return true;
}

ReturnStatusPoolPtr MetaDataFile::ReadHeader(QuorIO::QuorIOBase& stream, Location& ul,
                                             Location& lr) {
    ReturnStatusPoolPtr status = stream.Seek(QuorIO::SeekBegin, 0);
    // The words are read in file order; the third one is the offset of the first record.
    std::uint32_t* words[] = {&header.word1, &header.word2, &header.firstRecordOffset,
                              &header.word4};
    for (std::uint32_t* word : words) {
        if (!status.IsSuccess())
            break;
        std::uint32_t count = sizeof *word;
        status = stream.ReadValue(word, count);
    }
    if (status.IsSuccess())
        status = ReadLocation(stream, ul);
    if (status.IsSuccess())
        status = ReadLocation(stream, lr);
    // Offsets above 0x7FFFFFFF are refused because Seek takes a signed 32-bit offset.
    if (status.IsSuccess() && header.firstRecordOffset > 0x7FFFFFFFu)
        return Failure(QVTTypes::RequestFailed);
    if (status.IsSuccess())
        status =
            stream.Seek(QuorIO::SeekBegin, static_cast<std::int32_t>(header.firstRecordOffset));
    // Any earlier failure, whether from the seek, a word read or a corner read, is wrapped as
    // RequestFailed.
    if (!status.IsSuccess())
        return Failure(QVTTypes::RequestFailed, status);
    if (IsValidBounds(ul, lr))
        return SuccessStatus();
    // The scan for bounds reads to the end, whatever it finds: the records start over.
    (void)RecomputeBounds(stream, ul, lr);
    status = stream.Seek(QuorIO::SeekBegin, static_cast<std::int32_t>(header.firstRecordOffset));
    if (!status.IsSuccess())
        return Failure(QVTTypes::RequestFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr MetaDataFile::Open(const std::wstring& filePath,
                                       MetaDataStreamFactory streamFactory) {
    // Fails on a second Open without a Close in between, since an open file already owns a stream.
    if (header.stream)
        return Failure(QVTTypes::AlreadyInitialized);
    if (streamFactory == nullptr)
        return Failure(QVTTypes::InvalidParameter);
    std::shared_ptr<QuorIO::QuorIOBase> made = streamFactory();
    if (!made)
        return Failure(QVTTypes::NotInitialized);
    // Records are read one after the other: read the file ahead in large blocks.
    auto reader = std::make_shared<IndexReadStream>(std::move(made));
    std::shared_ptr<QuorIO::QuorIOBase> stream = reader;
    ReturnStatusPoolPtr status = stream->SetPath(filePath);
    if (status.IsSuccess())
        status = stream->Open();
    if (!status.IsSuccess())
        return Failure(QVTTypes::ResourceOpenFailed, status);
    Location ul;
    Location lr;
    if (status = ReadHeader(*stream, ul, lr); !status.IsSuccess()) {
        // Clears the words that ReadHeader wrote. The stream was not yet stored, so the object
        // stays unopened.
        header = MetaDataIndexHeader();
        return status;
    }
    factory = streamFactory;
    path = filePath;
    folder = PathDirectory(filePath);
    // ul and lr are the upper-left and lower-right corners, so the box's minimum is (ul.x, lr.y)
    // and its maximum is (lr.x, ul.y).
    bounds = BoundingBox(Location(ul.x, lr.y), Location(lr.x, ul.y));
    header.stream = std::move(stream);
    // records is a plain pointer into the reader that header.stream owns, so it stays valid until
    // Close drops the stream. It lets the search peek at raw bytes.
    records = reader.get();
    // A fresh set on each Open, so entered files are tracked per opened index.
    entered = EnteredFiles();
    try {
        (void)EnterOnce(*header.stream); // the first file: always entered
    } catch (const std::bad_alloc&) {
        (void)Close(); // the allocation failure is the answer
        return Failure(QVTTypes::OutOfMemory);
    }
    return SuccessStatus();
}

// Two files are the same when both have an identity and it is equal, else when their paths are.
bool MetaDataFile::EnterOnce(QuorIO::QuorIOBase& stream) {
    // A path once entered without an identity blocks that path for good. A file with an identity
    // is refused only when its identity was already entered, so two paths to the same file count
    // once.
    const std::wstring path = FoldedPath(stream);
    if (entered.pathsWithoutIdentity.count(path) != 0)
        return false;
    BY_HANDLE_FILE_INFORMATION identity{};
    if (FileIdentity(stream, identity)) {
        const auto key = std::make_tuple(static_cast<std::uint32_t>(identity.dwVolumeSerialNumber),
                                         static_cast<std::uint32_t>(identity.nFileIndexHigh),
                                         static_cast<std::uint32_t>(identity.nFileIndexLow));
        if (!entered.identities.insert(key).second)
            return false;
    } else {
        // Without an identity, any path seen before, whether entered with an identity or without
        // one, is refused.
        if (entered.paths.count(path) != 0)
            return false;
        entered.pathsWithoutIdentity.insert(path);
    }
    // Every entered path is recorded, whichever way it was checked.
    entered.paths.insert(path);
    return true;
}

ReturnStatusPoolPtr MetaDataFile::OpenChild(const std::wstring& filePath,
                                            MetaDataStreamFactory streamFactory) {
    // Refused once the chain holds MaxChainDepth files, which bounds how deeply links can nest.
    if (GetChainDepth() >= MaxChainDepth)
        return Failure(QVTTypes::RequestFailed);
    auto* child = new (std::nothrow) MetaDataFile();
    if (child == nullptr)
        return Failure(QVTTypes::OutOfMemory);
    // The child opens its own stream and reads its own header. On any later failure, deleting the
    // child drops that stream.
    if (auto status = child->Open(filePath, streamFactory); !status.IsSuccess()) {
        delete child;
        return status;
    }
    bool firstEntry = false;
    try {
        // Checked against this file's entered set, not the child's, so a file already visited
        // during this open is refused; this includes a file reached again through a link cycle.
        firstEntry = EnterOnce(*child->header.stream);
    } catch (const std::bad_alloc&) {
        delete child;
        return Failure(QVTTypes::OutOfMemory);
    }
    if (!firstEntry) {
        delete child;
        return Failure(QVTTypes::RequestFailed);
    }
    // A failed copy leaves no functions; the measures say so.
    (void)child->coordSys.CopyCoordSystem(coordSys);
    // Pushes the child on top of the chain; reads now come from it until its records end.
    child->parent = current;
    current = child;
    return SuccessStatus();
}

ReturnStatusPoolPtr MetaDataFile::CloseCurrentChild() {
    if (current == this)
        return SuccessStatus();
    MetaDataFile* child = current;
    // Unlinks the child before Close and delete, so the child's destructor sees a lone file and
    // only drops its stream.
    current = child->parent;
    child->parent = nullptr;
    (void)child->Close(); // read only: nothing to report on closing
    child->path.clear();
    child->folder.clear();
    delete child;
    return SuccessStatus();
}

ReturnStatusPoolPtr MetaDataFile::Close() {
    ReturnStatusPoolPtr result;
    // Pops children from the top down, keeping the first failure, and then closes the root's
    // stream.
    while (current != this) {
        if (auto status = CloseCurrentChild(); !status.IsSuccess() && result.IsSuccess())
            result = Failure(QVTTypes::FileCloseFailed, status);
    }
    if (header.stream) {
        if (auto status = header.stream->Close(); !status.IsSuccess() && result.IsSuccess())
            result = Failure(QVTTypes::FileCloseFailed, status);
    }
    header = MetaDataIndexHeader();
    records = nullptr;
    relativeKeys = 1;
    factory = nullptr;
    entered = EnteredFiles();
    return result;
}

ReturnStatusPoolPtr MetaDataFile::SearchMetaDataFile(const Location& a, const Location& b,
                                                     MetaDataQueryType type,
                                                     std::shared_ptr<MetaDataFileHit>& out) {
    // After the root's records run out the index is closed, so further calls answer SearchEnd
    // here.
    if (!current->header.stream)
        return Failure(QVTTypes::SearchEnd);
    auto hit = std::make_shared<MetaDataFileHit>();
    // A failed copy leaves no functions; the measures say so.
    (void)hit->coordSys.CopyCoordSystem(coordSys);
    PassedOverNumbers passedOver;
    for (;;) {
        // A point search passes over image records clear of the point before their full read.
        if (type == MetaDataContainsPoint && current->records != nullptr) {
            IndexReadStream& records = *current->records;
            // Peek answers null at the end of data and when a record straddles the end of the
            // block. Either way the loop stops, and the normal read below takes over.
            for (const std::uint8_t* bytes = records.Peek(CatalogRecordSize);
                 bytes != nullptr && PassOverImageRecord(bytes, a, passedOver);
                 bytes = records.Peek(CatalogRecordSize))
                records.Skip(CatalogRecordSize);
        }
        QuorIO::QuorIOBase& stream = *current->header.stream;
        // The offset is taken before the full read, so the returned hit records where its record
        // starts.
        std::uint32_t position = 0;
        if (auto status = stream.GetPosition(position); !status.IsSuccess())
            return Failure(QVTTypes::RequestFailed, status);
        ApplyPassedOver(passedOver, *hit);
        // One hit object is read into again for each record until one is returned, so nothing of a
        // passed-over record is kept.
        if (!ReadMetaDataFileHit(stream, *hit).IsSuccess()) {
            // A failed read at the root ends the search and closes the whole index.
            if (current != this) {
                (void)CloseCurrentChild(); // a bad record ends that file; the walk goes on
                continue;
            }
            if (auto status = Close(); !status.IsSuccess())
                return Failure(QVTTypes::RequestFailed, status);
            return Failure(QVTTypes::SearchEnd);
        }
        bool matches = false;
        // Query types other than these three match nothing, so the walk reads to the end.
        if (type == MetaDataContainsPoint)
            matches = hit->ContainsGround(a);
        else if (type == MetaDataContainsBox || type == MetaDataOverlapsBox)
            matches = hit->Intersects(a, b, type == MetaDataOverlapsBox);
        if (!matches)
            continue;
        // A matching link opens the linked file relative to the folder of the file that holds the
        // link; the next pass reads from that child.
        if (hit->IsLink()) {
            // A broken link is passed over.
            (void)OpenChild(PathMakeAbsolute(current->folder, hit->path), factory);
            continue;
        }
        if (!hit->IsImage())
            continue;
        // The owner is the root, even for records read from a child.
        hit->owner = this;
        hit->position = position;
        out = std::move(hit);
        return SuccessStatus();
    }
}

// Uses the file at the top of the chain, so it must be called before the next search moves the
// chain. The key is "@", then the directory of that file relative to the root's folder, then the
// image name.
std::wstring MetaDataFile::MakeImageKey(const MetaDataFileHit& hit) const {
    std::wstring relative;
    if (current->header.stream)
        relative = PathMakeRelative(current->header.stream->GetPathRef(), folder);
    return L"@" + PathDirectory(relative) + hit.image_name;
}

// Reverses MakeImageKey: "@sub\a.jpg" gives folder followed by "sub\a.jpg", and a key without '@'
// gives an empty path.
std::wstring MetaDataFile::ImagePathFromKey(const std::wstring& key) const {
    if (!IsRelativeImageKey(key))
        return std::wstring();
    return folder + key.substr(1);
}
