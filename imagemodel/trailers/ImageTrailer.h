// ImageTrailer (identity 1): the facts of an image file: pixel format, size, depth, flags,
// the times of the shot and of the last change, and the footprint.
//
// Block data, 104 bytes: ten u32 (Format, Number of Rows, Number of Columns, Bands, Canvas
// Rows, Canvas Columns, Flags, Extra, Created Time, Modified Time), then the four footprint
// vertices, each f64 y then f64 x. Times are seconds since 1970-01-01 00:00 UTC.
#pragma once

#include "foundation/shapes/ImagePolygonGeoObject.h"
#include "imagemodel/trailers/Trailer.h"

#include <cstdint>
#include <memory>

namespace TrailerQuorvantelInternalOnly {

// Flags: bits 0-7 the world-file kind, 0x100 a world file exists, 0x200 the image takes no
// facts from this trailer; other bits are carried as read.
inline constexpr std::uint32_t ImageTrailerWorldFileKindMask = 0xFF;
inline constexpr std::uint32_t ImageTrailerWorldFile = 0x100;
inline constexpr std::uint32_t ImageTrailerPassedOver = 0x200;
inline constexpr std::uint32_t ImageTrailerDataLength = 104;

class ImageTrailer : public Trailer {
public:
    ImageTrailer();

    // All fields or none: the first failing read gives 20002 with the field's name as
    // argument1 and the stream's status inside, and the trailer keeps its values.
    ReturnStatusPoolPtr Read(QuorIO::QuorIOBase& stream) override;
    // 20009 with the field's name on the first failing write.
    ReturnStatusPoolPtr Write(QuorIO::QuorIOBase& stream) override;

    bool IsPassedOver() const { return (flags & ImageTrailerPassedOver) != 0; }

    std::uint32_t numberOfRows = 0;
    std::uint32_t numberOfColumns = 0;
    // Bytes per pixel of the decoded pixels.
    std::uint32_t bands = 0;
    std::uint32_t canvasRows = 0;
    std::uint32_t canvasColumns = 0;
    std::uint32_t flags = 0;
    std::uint32_t extra = 0;
    std::uint32_t createdTime = 0;
    std::uint32_t modifiedTime = 0;
    // The ImageFileFormat as stored.
    std::uint32_t format = 0;
    GeometryObjects::ImagePolygonGeoObject polygon;
};

std::shared_ptr<Trailer> MakeImageTrailer(unsigned version);
void RegisterImageTrailer();

} // namespace TrailerQuorvantelInternalOnly
