// FileCap: the fixed record at the very end of an image file that closes its trailer chain.
//
// On disk the long form holds all 48 bytes; the short form only the last 24 (version, image
// kind, flags, magic), and a reader supplies the first 24 from the defaults. In memory the
// extension-length word holds the cap's length on disk (24 short, stored value + 24 long).
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"

#include <cstdint>

namespace TrailerQuorvantelInternalOnly {

inline constexpr std::uint32_t FileCapLength = 48;
inline constexpr std::uint32_t ShortFileCapLength = 24;
inline constexpr std::uint32_t FileCapMarker = 16777215;
// The trailer-set version of every file this system writes.
inline constexpr std::uint32_t CurrentTrailerSetVersion = 191;
// The 11 characters and the NUL that end every cap.
inline constexpr char FileCapMagic[12] = "QUORVANTEL!";

// Flags word bits.
inline constexpr std::uint32_t FileCapIndirect = 0x1;
inline constexpr std::uint32_t FileCapLongForm = 0x4;
inline constexpr std::uint32_t FileCapTiled = 0x8;

class StreamTail;

struct FileCap {
    std::uint32_t reserved = 0;
    // The level handed to the tiled loader of a pre-tiled image; -1 none.
    std::int32_t tileLevel = -1;
    // Byte offset of the terminator header: the length of the pixel data.
    std::uint32_t chainStart = 0;
    // The ImageFileFormat of the pixels; 0 not set.
    std::uint32_t imageFormat = 0;
    std::uint32_t marker = FileCapMarker;
    // On disk the bytes before the common tail (24); in memory the cap's length on disk.
    std::uint32_t extensionLength = ShortFileCapLength;
    std::uint32_t version = 0;
    // The ImageKind of the image that wrote the file; never interpreted when read.
    std::uint32_t imageKind = 0;
    std::uint32_t flags = 0;
    char magic[12] = {};

    // The cap of a new collection: no cap read, cap length 48, the rest as a short cap.
    static FileCap NewCollectionCap();
    // Resets the first 24 bytes to the defaults of a short cap (cap length 24).
    void ResetToShortDefaults();
};

// Reads and checks the last 48 bytes of the stream and fills the cap: 20022 (size unknown),
// 20020 (below 48 bytes), 20016 (seek), 20005 (read), 20018 (fewer than 48 bytes, the count
// in argument1), 20021 (wrong magic). The stream stands at its end afterwards.
ReturnStatusPoolPtr ReadFileCap(QuorIO::QuorIOBase& stream, FileCap& cap);
// The same, also answering the stream's size and the last 48 bytes as read.
ReturnStatusPoolPtr ReadFileCap(QuorIO::QuorIOBase& stream, FileCap& cap, std::uint32_t& size,
                                std::uint8_t (&tail)[FileCapLength]);
// The same from a stream's last bytes already read (20020 when the stream is below 48 bytes,
// 20021 for the wrong magic).
ReturnStatusPoolPtr ReadFileCap(const StreamTail& tail, FileCap& cap);
// Writes the cap at the stream's position in the short (24 bytes) or long (48 bytes) form and
// cuts the stream after it: 20012 (write), 20019 (count written in argument1), 20017
// (position), 20023 (size).
ReturnStatusPoolPtr WriteFileCap(QuorIO::QuorIOBase& stream, const FileCap& cap, bool longForm);

} // namespace TrailerQuorvantelInternalOnly
