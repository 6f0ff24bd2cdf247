// Local warehouses of sample images for the demo, the tests and the benchmarks: sample images
// written into a folder and, beside them, a metadata index file with one image record per
// image, its footprint, camera or ortho values, size, pixel size and level taken from the
// model the image was rendered through, so that a search of the index finds each image where
// it shows the ground.
//
// Index file: a 16-byte header (words 7, 1, the first record offset 48, 0), the covered area
// (upper-left, then lower-right corner, latitude before longitude, radians) and 675-byte
// records, little-endian. Oblique images become kind-2 records (".kvq"), ortho images kind-3
// records (".kvo").
#pragma once

#include "foundation/geometry/XYPair.h"
#include "tools/samples/SampleImages.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace samplewarehouse {

// One image record of an index.
struct IndexEntry {
    std::uint32_t type = 2; // 2 oblique, 3 ortho
    // The footprint corners in the image's vertex order.
    std::array<Location, 4> polygon{};
    double altitude = 0.0;
    double elevation = 0.0;
    double bearing = 0.0; // radians
    double pitch = 0.0;   // radians
    double roll = 0.0;    // radians
    Location cameraLocation;
    double focalLength = 0.0;
    XYPair<double> focalPlane{0.0, 0.0};
    double orthoPixelWidth = 0.0;
    double orthoPixelHeight = 0.0;
    // Ortho records: the bounding box, x longitude, y latitude.
    Location boxUpperLeft;
    Location boxLowerRight;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double pixelSize = 0.0; // metres
    std::int32_t flightDate = 20070101;
    std::string imageName; // at most 47 characters
    std::string level;     // "Neighborhood" or a community level; at most 23 characters
};

// An image of a warehouse: the sample to write and its level.
struct WarehouseImage {
    sampleimages::SampleRequest request;
    std::string level = "Neighborhood";
};

struct WrittenWarehouse {
    std::wstring indexPath;
    std::vector<sampleimages::SampleResult> images;
    std::vector<IndexEntry> entries;
};

// The record of a written sample, named by the file name of its image.
IndexEntry EntryForSample(const sampleimages::SampleResult& sample, const std::string& level);

// The index file's bytes: header, the area covering every footprint, the records.
std::vector<std::uint8_t> BuildIndex(const std::vector<IndexEntry>& entries);
bool WriteIndexFile(const std::wstring& path, const std::vector<IndexEntry>& entries);

// Writes every image into the folder (which must exist) and the index file of the name beside
// them. False when an image or the index cannot be written.
bool WriteWarehouse(const std::wstring& folder, const std::wstring& indexName,
                    const std::vector<WarehouseImage>& images, WrittenWarehouse& out);

// The four oblique views of the place centre, from the north, east, south and west (cameras
// looking south, west, north and east), named "<prefix>N" to "<prefix>W", and with
// withOrtho an ortho image over it named "<prefix>O".
std::vector<WarehouseImage> DirectionSet(const std::wstring& prefix,
                                         const sampleimages::LocalPoint& centre,
                                         std::uint32_t width, std::uint32_t height, bool withOrtho);

} // namespace samplewarehouse
