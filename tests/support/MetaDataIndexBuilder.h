// Builds metadata index files for the local warehouse tests and benchmarks: the 16-byte header,
// the covered area and 675-byte records of every kind (link, oblique, ortho, any type word),
// written from a table of records. A link record's long path runs on past its 675 bytes, where
// the next record, written later, overwrites it, as in a real file. The images that records
// name are written as small image files by ImageFileBuilder.
//
// Corners are given as Location (x longitude, y latitude), radians; the file stores latitude
// first.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "tests/support/ImageFileBuilder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace metadataindex {

using Bytes = std::vector<std::uint8_t>;

struct IndexRecord {
    std::uint32_t type = 2;
    // Upper left, upper right, lower right, lower left.
    std::array<Location, 4> polygon{};
    // Link records.
    std::string path;
    Location boxUpperLeft;
    Location boxLowerRight;
    // Image records.
    double altitude = 0.0;
    double elevation = 0.0;
    double bearing = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
    Location cameraLocation;
    double focalLength = 0.0;
    XYPair<double> focalPlane{0.0, 0.0};
    double orthoPixelWidth = 0.0;
    double orthoPixelHeight = 0.0;
    std::string cameraUsed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double pixelSize = 0.0;
    std::int32_t flightDate = 0;
    std::int32_t processingDate = 0;
    std::string imageName;
    std::string projectName;
    std::string collectionName;
    std::string county;
    std::string municipality;
    std::string shotResolution;
    std::string propertyType;
    std::string shotDescription;
    std::string imageExt;
    std::string rpl;
};

// An axis-parallel footprint.
inline std::array<Location, 4> BoxPolygon(double west, double north, double east, double south) {
    return {Location(west, north), Location(east, north), Location(east, south),
            Location(west, south)};
}

inline IndexRecord LinkRecord(const std::string& path, Location upperLeft, Location lowerRight) {
    IndexRecord record;
    record.type = 1;
    record.path = path;
    record.boxUpperLeft = upperLeft;
    record.boxLowerRight = lowerRight;
    record.polygon = BoxPolygon(upperLeft.x, upperLeft.y, lowerRight.x, lowerRight.y);
    return record;
}

// An image record of any kind with a footprint box and the fields a search reports.
inline IndexRecord ImageRecord(std::uint32_t type, const std::string& name, double west,
                               double north, double east, double south) {
    IndexRecord record;
    record.type = type;
    record.imageName = name;
    record.polygon = BoxPolygon(west, north, east, south);
    record.boxUpperLeft = Location(west, north);
    record.boxLowerRight = Location(east, south);
    record.width = 4000;
    record.height = 3000;
    record.pixelSize = 0.15;
    record.flightDate = 20240517;
    record.shotResolution = "Community";
    return record;
}

class RecordWriter {
public:
    explicit RecordWriter(Bytes& out, std::size_t start) : out(out), at(start) {}

    void U32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            Put(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void Double(double value) {
        std::uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);
        for (std::uint8_t b : bytes)
            Put(b);
    }
    void LatLon(const Location& p) {
        Double(p.y);
        Double(p.x);
    }
    void Text(const std::string& text, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            Put(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
    void Put(std::uint8_t byte) {
        if (at >= out.size())
            out.resize(at + 1);
        out[at++] = byte;
    }

private:
    Bytes& out;
    std::size_t at;
};

// Writes one record at start; kinds outside 1 to 5 get their polygon and type only.
inline void WriteRecord(Bytes& out, std::size_t start, const IndexRecord& r) {
    if (out.size() < start + 675)
        out.resize(start + 675);
    RecordWriter w(out, start);
    for (const Location& corner : r.polygon)
        w.LatLon(corner);
    w.U32(r.type);
    const std::uint32_t kind = r.type & 0xFF;
    if (kind == 1) {
        w.U32(static_cast<std::uint32_t>(r.path.size()));
        w.Text(r.path, r.path.size());
        w.LatLon(r.boxUpperLeft);
        w.LatLon(r.boxLowerRight);
        return;
    }
    if (kind < 2 || kind > 5)
        return;
    w.Double(r.altitude);
    w.Double(r.elevation);
    w.Double(r.bearing);
    if (kind == 3) {
        w.Double(r.orthoPixelWidth);
        w.Double(r.orthoPixelHeight);
        w.LatLon(r.boxUpperLeft);
        w.LatLon(r.boxLowerRight);
    } else {
        w.Double(r.pitch);
        w.Double(r.roll);
        w.LatLon(r.cameraLocation);
        w.Double(r.focalLength);
        w.Double(r.focalPlane.x);
        w.Double(r.focalPlane.y);
    }
    w.Text(r.cameraUsed, 16);
    w.U32(r.width);
    w.U32(r.height);
    w.Double(r.pixelSize);
    w.U32(static_cast<std::uint32_t>(r.flightDate));
    w.U32(static_cast<std::uint32_t>(r.processingDate));
    w.Text(r.imageName, 48);
    w.Text(r.projectName, 24);
    w.Text(r.collectionName, 24);
    w.Text(r.county, 24);
    w.Text(r.municipality, 24);
    w.Text(r.shotResolution, 24);
    w.Text(r.propertyType, 24);
    w.Text(r.shotDescription, 255);
    w.Text(r.imageExt, 16);
    w.Text(r.rpl, 16);
}

struct IndexFile {
    std::array<std::uint32_t, 4> words{7, 1, 48, 0};
    Location upperLeft{-1.5, 0.8};
    Location lowerRight{-1.4, 0.7};
    std::vector<IndexRecord> records;

    // The header, the area and the records from the first record offset on.
    Bytes Build() const {
        Bytes out(48, 0);
        RecordWriter header(out, 0);
        for (std::uint32_t word : words)
            header.U32(word);
        header.LatLon(upperLeft);
        header.LatLon(lowerRight);
        for (std::size_t i = 0; i < records.size(); ++i)
            WriteRecord(out, words[2] + i * 675, records[i]);
        return out;
    }
};

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Writes the index at path and, beside it, a small image file for each image record.
inline void WriteIndex(const std::filesystem::path& path, const IndexFile& index) {
    WriteBytes(path, index.Build());
    for (const IndexRecord& record : index.records) {
        const std::uint32_t kind = record.type & 0xFF;
        if (kind < 2 || kind > 5 || record.imageName.empty())
            continue;
        imagefiletest::ImageFileBuilder()
            .Pixels(QVTImaging::ImageTypeJPEG, 8, 8)
            .ShortCap(0, 191, kind == 3 ? 100 : 101)
            .WriteTo(path.parent_path() / record.imageName);
    }
}

} // namespace metadataindex
