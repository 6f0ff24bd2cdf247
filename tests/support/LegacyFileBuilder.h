// Builds legacy image files and their header blocks as bytes, for the legacy-header tests and
// for opening older files through the oblique and ortho image classes.
//
// A legacy file is: pixel bytes, [thumbnail record, i32 record size], the header block, and
// the 16-byte footer (i16 header length, u8 format, u8 flags with bit 0 for the thumbnail,
// "QUORVANTEL" and its NUL, a spare byte). The header block is i16 magic (913 oblique, 1301
// ortho), i16 version, then the oblique record and two pairs, or four ortho corners or the
// ortho record, and a trailing i32 from version 151 (oblique) or 172 (ortho).
//
// Values are written here byte by byte, little-endian, independently of the readers under
// test. Every layout follows the version given, so that a header of any version can be made;
// forged footers and truncated headers are made by editing the bytes.
//
//   auto header = legacyfiletest::MakeObliqueHeader(180, {});
//   auto file = legacyfiletest::MakeLegacyFile(jpegBytes, header, 3);
//
// Needs the imagemodel library (for the thumbnail record writer).
#pragma once

#include "foundation/geometry/XYPair.h"
#include "imagemodel/trailers/ThumbnailRecord.h"
#include "tests/support/ImageFileBuilder.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace legacyfiletest {

using Bytes = std::vector<std::uint8_t>;
using Footprint = std::array<Location, 4>;

inline constexpr std::int16_t ObliqueMagic = 913;
inline constexpr std::int16_t OrthoMagic = 1301;
inline constexpr std::size_t FooterLength = 16;
inline constexpr std::size_t HeaderBlockLimit = 512;
inline constexpr std::uint8_t FooterThumbnailFlag = 0x1;

// --- Little-endian values ---------------------------------------------------------------------

inline void AppendUInt(Bytes& out, std::uint64_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void AppendInt16(Bytes& out, std::int16_t value) {
    AppendUInt(out, static_cast<std::uint16_t>(value), 2);
}
inline void AppendUInt32(Bytes& out, std::uint32_t value) {
    AppendUInt(out, value, 4);
}
inline void AppendInt32(Bytes& out, std::int32_t value) {
    AppendUInt(out, static_cast<std::uint32_t>(value), 4);
}
inline void AppendDouble(Bytes& out, double value) {
    AppendUInt(out, std::bit_cast<std::uint64_t>(value), 8);
}
// y, then x.
inline void AppendLocation(Bytes& out, const Location& location) {
    AppendDouble(out, location.y);
    AppendDouble(out, location.x);
}
// x, then y.
inline void AppendXYPair(Bytes& out, const XYPair<double>& pair) {
    AppendDouble(out, pair.x);
    AppendDouble(out, pair.y);
}
// Four vertices, no count.
inline void AppendFootprint(Bytes& out, const Footprint& footprint) {
    for (const Location& vertex : footprint)
        AppendLocation(out, vertex);
}
inline void AppendBytes(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A footprint around (-1.3, 0.7) radians: upper left, upper right, lower right, lower left.
inline Footprint SampleFootprint(double offset = 0.0) {
    return {Location(-1.3 + offset, 0.70 + offset), Location(-1.29 + offset, 0.70 + offset),
            Location(-1.29 + offset, 0.69 + offset), Location(-1.3 + offset, 0.69 + offset)};
}

// --- Records ----------------------------------------------------------------------------------

// The common image-data part. The resolution and the size are present when the image data
// that reads the record takes them from it (both do at construction and in ortho headers).
struct ImageDataValues {
    Footprint footprint = SampleFootprint();
    double resolution = 0.25;
    XYPair<double> size{4000.0, 3000.0};
    bool withResolution = true;
    bool withGeometry = true;
};

inline Bytes MakeImageDataPart(const ImageDataValues& values) {
    Bytes out;
    AppendFootprint(out, values.footprint);
    if (values.withResolution)
        AppendDouble(out, values.resolution);
    if (values.withGeometry)
        AppendXYPair(out, values.size);
    return out;
}

// Which parts an oblique record of a version holds (the layout options 1 to 7).
struct ObliqueLayout {
    bool imageDataPart = false;  // 168 or more
    bool flagsWord = false;      // 191 or more
    bool modelByte = false;      // 188 to 190
    bool elevation = false;      // 173 or more
    bool innerFootprint = false; // below 168
    bool lensModel = false;      // 191 or more
    bool footprintByte = false;  // below 168
};

inline ObliqueLayout ObliqueLayoutFor(int version) {
    ObliqueLayout layout;
    layout.imageDataPart = version >= 168;
    layout.flagsWord = version >= 191;
    layout.modelByte = version >= 188 && version <= 190;
    layout.elevation = version >= 173;
    layout.innerFootprint = version < 168;
    layout.lensModel = version >= 191;
    layout.footprintByte = version < 168;
    return layout;
}

// The oblique record's fields and the header's values after it; each field is written only
// when the version's layout holds it. Angles in radians.
struct ObliqueRecordValues {
    ImageDataValues imageData;
    std::uint32_t flags = 0x13; // full model, distortion on
    std::uint8_t modelByte = 0; // not 0: nadir camera
    Location camera{-1.295, 0.68};
    double altitude = 1500.0;
    double elevation = 120.0;
    double tilt = 0.7;
    double bearing = 0.2;
    double roll = 0.01;
    XYPair<double> focalPlaneSize{36.0, 24.0};
    Footprint footprint = SampleFootprint(0.001);
    double focalLength = 50.0;
    XYPair<double> principalPoint{0.01, -0.02};
    double k1 = 1e-9;
    double k2 = 2e-16;
    double k3 = 3e-23;
    std::uint8_t footprintByte = 1; // 0: the footprint is computed from the model
    // After the record: a pair that is not used, then the image width and height.
    XYPair<double> firstPair{11.0, 22.0};
    XYPair<double> imageSize{4000.0, 3000.0};
    std::int32_t trailingWord = 0;
};

inline Bytes MakeObliqueRecord(int version, const ObliqueRecordValues& values) {
    const ObliqueLayout layout = ObliqueLayoutFor(version);
    Bytes out;
    if (layout.imageDataPart)
        AppendBytes(out, MakeImageDataPart(values.imageData));
    if (layout.flagsWord)
        AppendUInt32(out, values.flags);
    if (layout.modelByte)
        out.push_back(values.modelByte);
    AppendLocation(out, values.camera);
    AppendDouble(out, values.altitude);
    if (layout.elevation)
        AppendDouble(out, values.elevation);
    AppendDouble(out, values.tilt);
    AppendDouble(out, values.bearing);
    AppendDouble(out, values.roll);
    AppendXYPair(out, values.focalPlaneSize);
    if (layout.innerFootprint)
        AppendFootprint(out, values.footprint);
    AppendDouble(out, values.focalLength);
    if (layout.lensModel) {
        AppendXYPair(out, values.principalPoint);
        AppendDouble(out, values.k1);
        AppendDouble(out, values.k2);
        AppendDouble(out, values.k3);
    }
    if (layout.footprintByte)
        out.push_back(values.footprintByte);
    return out;
}

// The ortho record: the common part, then with bounds a bounding polygon and the height over
// ground (only when the georeference's legacy record option is set; never in a header).
struct OrthoRecordValues {
    ImageDataValues imageData;
    bool withBounds = false;
    Footprint bounds = SampleFootprint(0.002);
    double heightOverGround = 0.0;
    std::int32_t trailingWord = 0;
};

inline Bytes MakeOrthoRecord(const OrthoRecordValues& values) {
    Bytes out = MakeImageDataPart(values.imageData);
    if (values.withBounds) {
        AppendFootprint(out, values.bounds);
        AppendDouble(out, values.heightOverGround);
    }
    return out;
}

// --- Header blocks ----------------------------------------------------------------------------

inline Bytes MakeHeaderStart(std::int16_t magic, int version) {
    Bytes out;
    out.reserve(HeaderBlockLimit); // g++ 12 warns falsely of an overflow on appends after regrowth
    AppendInt16(out, magic);
    AppendInt16(out, static_cast<std::int16_t>(version));
    return out;
}

// An oblique header of the version: record, the two pairs, the trailing i32 from 151.
inline Bytes MakeObliqueHeader(int version, const ObliqueRecordValues& values) {
    Bytes out = MakeHeaderStart(ObliqueMagic, version);
    AppendBytes(out, MakeObliqueRecord(version, values));
    AppendXYPair(out, values.firstPair);
    AppendXYPair(out, values.imageSize);
    if (version >= 151)
        AppendInt32(out, values.trailingWord);
    return out;
}

// Corners of an ortho header of versions 150 to 163, in file order.
struct OrthoCorners {
    Location upperLeft{-1.3, 0.70};
    Location upperRight{-1.29, 0.70};
    Location lowerLeft{-1.3, 0.69};
    Location lowerRight{-1.29, 0.69};
};

inline void AppendOrthoTrailer(Bytes& out, int version, std::int32_t trailingWord) {
    if (version >= 172)
        AppendInt32(out, trailingWord);
}

// An ortho header holding four corners (the layout of versions 150 to 163).
inline Bytes MakeOrthoHeader(int version, const OrthoCorners& corners) {
    Bytes out = MakeHeaderStart(OrthoMagic, version);
    AppendLocation(out, corners.upperLeft);
    AppendLocation(out, corners.upperRight);
    AppendLocation(out, corners.lowerLeft);
    AppendLocation(out, corners.lowerRight);
    AppendOrthoTrailer(out, version, 0);
    return out;
}

// An ortho header holding the record (the layout from version 164): the parser reads the
// resolution and the size, and no bounds.
inline Bytes MakeOrthoHeader(int version, const OrthoRecordValues& values) {
    Bytes out = MakeHeaderStart(OrthoMagic, version);
    AppendBytes(out, MakeOrthoRecord(values));
    AppendOrthoTrailer(out, version, values.trailingWord);
    return out;
}

// --- Whole files ------------------------------------------------------------------------------

// The 16-byte footer; the header length is written as given, so it may be forged.
inline Bytes MakeFooter(std::int16_t headerLength, std::uint8_t format, std::uint8_t flags) {
    Bytes out;
    out.reserve(FooterLength); // g++ 12 warns falsely of an overflow on the insert after regrowth
    AppendInt16(out, headerLength);
    out.push_back(format);
    out.push_back(flags);
    const char magic[11] = "QUORVANTEL";
    out.insert(out.end(), magic, magic + sizeof(magic));
    out.push_back(0);
    return out;
}

// A thumbnail record as the project writes it, of a gradient bitmap.
inline Bytes MakeThumbnailRecord(std::uint32_t width, std::uint32_t height) {
    QVTTypes::Thumbnail thumbnail;
    thumbnail.Assign(imagefiletest::GradientBitmap(width, height));
    QuorIO::QuorMemory stream;
    if (!QVTTypes::WriteThumbnailRecord(stream, thumbnail).IsSuccess())
        throw std::runtime_error("thumbnail record");
    return imagefiletest::StreamBytes(stream);
}

// Pixels, then with a thumbnail record the record and its i32 size (flags bit 0), the header
// block and the footer. An empty record gives a size of 0 with the flag set.
inline Bytes MakeLegacyFile(const Bytes& pixels, const Bytes& header, std::uint8_t format,
                            const std::optional<Bytes>& thumbnailRecord = std::nullopt) {
    if (header.size() > HeaderBlockLimit)
        throw std::invalid_argument("a legacy header block holds at most 512 bytes");
    Bytes out = pixels;
    std::uint8_t flags = 0;
    if (thumbnailRecord) {
        AppendBytes(out, *thumbnailRecord);
        AppendInt32(out, static_cast<std::int32_t>(thumbnailRecord->size()));
        flags = FooterThumbnailFlag;
    }
    AppendBytes(out, header);
    AppendBytes(out, MakeFooter(static_cast<std::int16_t>(header.size()), format, flags));
    return out;
}

// The last 16 bytes of a file, as the image reads its footer.
inline std::array<std::uint8_t, FooterLength> FooterOf(const Bytes& file) {
    if (file.size() < FooterLength)
        throw std::invalid_argument("shorter than a footer");
    std::array<std::uint8_t, FooterLength> footer{};
    std::memcpy(footer.data(), file.data() + file.size() - FooterLength, FooterLength);
    return footer;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("writing " + path.string());
}

} // namespace legacyfiletest
