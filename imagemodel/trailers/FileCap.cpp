/*
 * Reads and writes the file cap, the fixed-length block at the end of a resource. Reading takes
 * the last FileCapLength bytes from the stream or from a buffered tail, checks the magic at offset
 * 36, then decodes nine 32-bit fields and normalises them. Writing encodes either the whole cap or
 * only its short part, then truncates the stream at the position reached, so the cap ends the
 * stream.
 */
#include "imagemodel/trailers/FileCap.h"
#include "imagemodel/trailers/StreamTail.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imagemodel/trailers/TrailerMessages.h"

#include <cstring>

namespace TrailerQuorvantelInternalOnly {

using namespace QVTTrailer;

namespace {

constexpr std::uint32_t MaxExtensionLength = 48;

void EncodeFileCap(const FileCap& cap, std::uint8_t (&bytes)[FileCapLength]) {
    StoreUInt32(bytes + 0, cap.reserved);
    StoreUInt32(bytes + 4, static_cast<std::uint32_t>(cap.tileLevel));
    StoreUInt32(bytes + 8, cap.chainStart);
    StoreUInt32(bytes + 12, cap.imageFormat);
    StoreUInt32(bytes + 16, cap.marker);
    StoreUInt32(bytes + 20, cap.extensionLength);
    StoreUInt32(bytes + 24, cap.version);
    StoreUInt32(bytes + 28, cap.imageKind);
    StoreUInt32(bytes + 32, cap.flags);
    std::memcpy(bytes + 36, cap.magic, sizeof(cap.magic));
}

void DecodeFileCap(const std::uint8_t (&bytes)[FileCapLength], FileCap& cap) {
    cap.reserved = LoadUInt32(bytes + 0);
    cap.tileLevel = static_cast<std::int32_t>(LoadUInt32(bytes + 4));
    cap.chainStart = LoadUInt32(bytes + 8);
    cap.imageFormat = LoadUInt32(bytes + 12);
    cap.marker = LoadUInt32(bytes + 16);
    cap.extensionLength = LoadUInt32(bytes + 20);
    cap.version = LoadUInt32(bytes + 24);
    cap.imageKind = LoadUInt32(bytes + 28);
    cap.flags = LoadUInt32(bytes + 32);
    std::memcpy(cap.magic, bytes + 36, sizeof(cap.magic));
}

// A flags word with a bit above bit 7 set keeps only its bit 0.
std::uint32_t CutFlags(std::uint32_t flags) {
    // Example: 0x81 passes unchanged, while 0x181 is cut to its FileCapIndirect bits.
    return (flags & ~0xFFu) != 0 ? (flags & FileCapIndirect) : flags;
}

void NormaliseFileCap(FileCap& cap) {
    // An extension length outside ShortFileCapLength to 48 makes the cap be treated as a short
    // cap, with the long-form bit cleared.
    if (cap.extensionLength < ShortFileCapLength || cap.extensionLength > MaxExtensionLength) {
        cap.flags &= ~FileCapLongForm;
        cap.ResetToShortDefaults();
    }
    cap.flags = CutFlags(cap.flags);
    // A short cap always gets the short defaults, whatever its leading bytes held; a long cap has
    // ShortFileCapLength added to its stored extension length.
    if ((cap.flags & FileCapLongForm) == 0)
        cap.ResetToShortDefaults();
    else
        cap.extensionLength += ShortFileCapLength;
}

ReturnStatusPoolPtr WriteCapBytes(QuorIO::QuorIOBase& stream, const std::uint8_t* bytes,
                                  std::uint32_t expected) {
    std::uint32_t put = 0;
    ReturnStatusPoolPtr status = stream.Write(bytes, expected, put);
    if (!status.IsSuccess())
        return Failure(FileCapWriteFailed, status);
    // A partial write fails with the number of bytes written, even though the stream reported
    // success.
    if (put != expected)
        return Failure(ShortWrite, put);
    return SuccessStatus();
}

ReturnStatusPoolPtr CutStreamAtPosition(QuorIO::QuorIOBase& stream) {
    std::uint32_t position = 0;
    ReturnStatusPoolPtr status = stream.GetPosition(position);
    if (!status.IsSuccess())
        return Failure(PositionFailed, status);
    // Truncating at the current position drops any bytes left past the new cap, as when a long cap
    // is replaced by a short one.
    status = stream.SetSize(position);
    if (!status.IsSuccess())
        return Failure(SetSizeFailed, status);
    return SuccessStatus();
}

} // namespace

FileCap FileCap::NewCollectionCap() {
    FileCap cap;
    // A collection cap starts with an extension length of the full cap length; all other fields
    // keep their defaults.
    cap.extensionLength = FileCapLength;
    return cap;
}

// Version, image kind, flags and magic are left as they are.
void FileCap::ResetToShortDefaults() {
    reserved = 0;
    tileLevel = -1;
    chainStart = 0;
    imageFormat = 0;
    marker = FileCapMarker;
    extensionLength = ShortFileCapLength;
}

ReturnStatusPoolPtr ReadFileCap(QuorIO::QuorIOBase& stream, FileCap& cap) {
    std::uint32_t size = 0;
    std::uint8_t tail[FileCapLength] = {};
    return ReadFileCap(stream, cap, size, tail);
}

ReturnStatusPoolPtr ReadFileCap(QuorIO::QuorIOBase& stream, FileCap& cap, std::uint32_t& size,
                                std::uint8_t (&bytes)[FileCapLength]) {
    ReturnStatusPoolPtr status = stream.GetSize(size);
    if (!status.IsSuccess())
        return Failure(SizeUnknown, status);
    if (size < FileCapLength)
        return Failure(ResourceTooSmall);
    status = SeekToPosition(stream, size - FileCapLength);
    if (!status.IsSuccess())
        return status;
    std::uint32_t got = 0;
    status = stream.Read(bytes, FileCapLength, got);
    if (!status.IsSuccess())
        return Failure(FileCapReadFailed, status);
    if (got != FileCapLength)
        return Failure(ShortRead, got);
    if (std::memcmp(bytes + 36, FileCapMagic, sizeof(FileCapMagic)) != 0)
        return Failure(NotQuorvantelResource);
    DecodeFileCap(bytes, cap);
    NormaliseFileCap(cap);
    return SuccessStatus();
}

ReturnStatusPoolPtr ReadFileCap(const StreamTail& tail, FileCap& cap) {
    // Both the whole stream and the buffered tail must reach a full cap length; the cap is the
    // last FileCapLength bytes of the tail.
    if (tail.StreamSize() < FileCapLength || tail.Length() < FileCapLength)
        return Failure(ResourceTooSmall);
    std::uint8_t bytes[FileCapLength];
    std::memcpy(bytes, tail.Data() + (tail.Length() - FileCapLength), FileCapLength);
    if (std::memcmp(bytes + 36, FileCapMagic, sizeof(FileCapMagic)) != 0)
        return Failure(NotQuorvantelResource);
    DecodeFileCap(bytes, cap);
    NormaliseFileCap(cap);
    return SuccessStatus();
}

ReturnStatusPoolPtr WriteFileCap(QuorIO::QuorIOBase& stream, const FileCap& cap, bool longForm) {
    FileCap written = cap;
    // The written magic is always FileCapMagic, whatever the given cap holds.
    std::memcpy(written.magic, FileCapMagic, sizeof(FileCapMagic));
    std::uint8_t bytes[FileCapLength] = {};
    ReturnStatusPoolPtr status;
    if (longForm) {
        // The long form is forced, with reserved 0, the standard marker and extension length
        // ShortFileCapLength, and the whole encoded cap is written.
        written.flags = CutFlags(written.flags) | FileCapLongForm;
        written.reserved = 0;
        written.marker = FileCapMarker;
        written.extensionLength = ShortFileCapLength;
        EncodeFileCap(written, bytes);
        status = WriteCapBytes(stream, bytes, FileCapLength);
    } else {
        // The short form writes only the ShortFileCapLength encoded bytes starting at that offset,
        // dropping the leading fields.
        written.flags &= ~FileCapLongForm;
        EncodeFileCap(written, bytes);
        status = WriteCapBytes(stream, bytes + ShortFileCapLength, ShortFileCapLength);
    }
    if (!status.IsSuccess())
        return status;
    return CutStreamAtPosition(stream);
}

} // namespace TrailerQuorvantelInternalOnly
