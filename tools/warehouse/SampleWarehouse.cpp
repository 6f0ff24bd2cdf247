/*
 * Builds a local warehouse of sample images. Each requested image is rendered, an index record is
 * taken from the camera or ortho model it was rendered through, and all records are packed behind
 * a header into one binary index file. WriteWarehouse drives this path: WriteSample for each
 * image, then EntryForSample, then WriteIndexFile. WriteIndexFile calls BuildIndex, which places
 * each record at a fixed offset through WriteRecord and FieldWriter. DirectionSet builds request
 * lists for WriteWarehouse.
 */
#include "tools/warehouse/SampleWarehouse.h"

#include "foundation/geometry/XYBox.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace samplewarehouse {

namespace {

// Both layouts WriteRecord emits are shorter than this. The oblique layout ends after 667 bytes
// and the ortho layout after 659, so each record is zero-padded up to 675.
constexpr std::size_t RecordSize = 675;
// The header is four 4-byte words (16 bytes) plus two latitude/longitude pairs (32 bytes), so the
// first record starts at byte 48.
constexpr std::uint32_t FirstRecordOffset = 48;
constexpr std::uint32_t ObliqueKind = 2;
constexpr std::uint32_t OrthoKind = 3;

// Writes little-endian fields from a position of a byte buffer, growing it as needed.
class FieldWriter {
public:
    FieldWriter(std::vector<std::uint8_t>& out, std::size_t at) : out(out), at(at) {}

    void U32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            Put(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void Double(double value) {
        std::uint8_t bytes[8];
        std::memcpy(bytes, &value, sizeof bytes);
        for (std::uint8_t b : bytes)
            Put(b);
    }
    // Latitude, then longitude.
    void LatLon(const Location& p) {
        Double(p.y);
        Double(p.x);
    }
    // Fixed width, NUL-padded, cut to leave at least one NUL.
    void Text(const std::string& text, std::size_t width) {
        // The last slot is always written as NUL. With width 48, a 50-character name yields its
        // first 47 characters then a NUL, and an empty text yields 48 zero bytes.
        for (std::size_t i = 0; i < width; ++i)
            Put(i + 1 < width && i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }

private:
    void Put(std::uint8_t byte) {
        // Growing the buffer to exactly one byte past the write position zero-fills any gap.
        // BuildIndex reserves the final size, so this growth does not reallocate.
        if (at >= out.size())
            out.resize(at + 1);
        out[at++] = byte;
    }

    std::vector<std::uint8_t>& out;
    std::size_t at;
};

// Records must be written in order from the header onward. Writing starts at start, and any bytes
// already there are overwritten.
void WriteRecord(std::vector<std::uint8_t>& out, std::size_t start, const IndexEntry& e) {
    FieldWriter w(out, start);
    for (const Location& corner : e.polygon)
        w.LatLon(corner);
    w.U32(e.type);
    w.Double(e.altitude);
    w.Double(e.elevation);
    w.Double(e.bearing);
    // Only the low byte of the type selects the layout. Kind 3 gets the ortho fields, and every
    // other kind, including 2, gets the camera fields.
    if ((e.type & 0xFF) == OrthoKind) {
        w.Double(e.orthoPixelWidth);
        w.Double(e.orthoPixelHeight);
        w.LatLon(e.boxUpperLeft);
        w.LatLon(e.boxLowerRight);
    } else {
        w.Double(e.pitch);
        w.Double(e.roll);
        w.LatLon(e.cameraLocation);
        w.Double(e.focalLength);
        w.Double(e.focalPlane.x);
        w.Double(e.focalPlane.y);
    }
    w.Text("", 16); // camera used
    w.U32(e.width);
    w.U32(e.height);
    w.Double(e.pixelSize);
    // The same date fills two consecutive words.
    w.U32(static_cast<std::uint32_t>(e.flightDate));
    w.U32(static_cast<std::uint32_t>(e.flightDate));
    w.Text(e.imageName, 48);
    w.Text("", 24 * 4); // project, collection, county, municipality
    w.Text(e.level, 24);
    w.Text("", 24 + 255 + 16 + 16); // property type, description, extension, RPL
    // This pads the record to the full 675 bytes even when it is the last one in the file, so the
    // file length is always 48 + 675 × count.
    if (out.size() < start + RecordSize)
        out.resize(start + RecordSize);
}

// Copies at most the first four vertices. A polygon with fewer vertices leaves the remaining
// corners default-constructed.
std::array<Location, 4> Vertices(const GeometryObjects::GeoObject& polygon) {
    std::array<Location, 4> corners{};
    for (int i = 0; i < 4 && i < polygon.GetVertexCount(); ++i)
        corners[static_cast<std::size_t>(i)] = polygon.GetVertexRef(i);
    return corners;
}

// Cuts at the last forward or back slash, so "C:\img\a.jpg" gives "a.jpg". Each wide character is
// then narrowed to char one by one.
std::string FileNameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"/\\");
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    return std::string(name.begin(), name.end());
}

// Angles are stored in radians. The tilt angle from the model becomes the record's pitch.
void FillOblique(const QuorvantelInternalUseOnlyTypes::QuorvImageData& model, IndexEntry& e) {
    AngleMeasure roll;
    AngleMeasure tilt;
    AngleMeasure bearing;
    model.GetAngles(&roll, &tilt, &bearing);
    e.type = ObliqueKind;
    e.altitude = model.GetAltitude();
    e.elevation = model.GetElevation();
    e.bearing = bearing.Get(AngleRadian, false);
    e.pitch = tilt.Get(AngleRadian, false);
    e.roll = roll.Get(AngleRadian, false);
    e.cameraLocation = model.GetCameraLocation();
    e.focalLength = model.GetFocalLength();
    e.focalPlane = model.GetFocalPlaneSize();
}

// Elevation keeps its default of zero here. The box spans the bounding polygon's first four
// vertices: upper-left takes minimum x (longitude) with maximum y (latitude), and lower-right the
// opposite.
void FillOrtho(const QuorvantelInternalUseOnlyTypes::OrthoImageData& model, IndexEntry& e) {
    e.type = OrthoKind;
    e.altitude = model.GetHeightOverGround();
    e.bearing = model.GetStoredBearing().Get(AngleRadian, false);
    e.orthoPixelWidth = model.GetGroundPixelWidth();
    e.orthoPixelHeight = model.GetGroundPixelHeight();
    BoundingBox box;
    for (const Location& corner : Vertices(model.GetBoundingPolygon()))
        box.IncludePoint(corner);
    e.boxUpperLeft = Location(box.min.x, box.max.y);
    e.boxLowerRight = Location(box.max.x, box.min.y);
}

} // namespace

// A camera model takes precedence over an ortho one. If the sample has neither, the type stays at
// its default of 2. Footprint, size, resolution, name and level come from the shared model in
// every case.
IndexEntry EntryForSample(const sampleimages::SampleResult& sample, const std::string& level) {
    IndexEntry e;
    const QuorvantelInternalUseOnlyTypes::ImageData& model = sample.Model();
    if (sample.camera)
        FillOblique(*sample.camera, e);
    else if (sample.ortho)
        FillOrtho(*sample.ortho, e);
    e.polygon = Vertices(model.GetFootprint());
    e.width = static_cast<std::uint32_t>(model.GetWidth());
    e.height = static_cast<std::uint32_t>(model.GetHeight());
    e.pixelSize = model.GetStoredResolution();
    e.imageName = FileNameOf(sample.imagePath);
    e.level = level;
    return e;
}

// The covered area spans every corner of every record's footprint, including default corners for
// footprints with fewer than four vertices.
std::vector<std::uint8_t> BuildIndex(const std::vector<IndexEntry>& entries) {
    BoundingBox area;
    for (const IndexEntry& e : entries)
        for (const Location& corner : e.polygon)
            area.IncludePoint(corner);
    std::vector<std::uint8_t> out;
    out.reserve(FirstRecordOffset + entries.size() * RecordSize);
    FieldWriter header(out, 0);
    for (std::uint32_t word : {7u, 1u, FirstRecordOffset, 0u})
        header.U32(word);
    header.LatLon(Location(area.min.x, area.max.y));
    header.LatLon(Location(area.max.x, area.min.y));
    for (std::size_t i = 0; i < entries.size(); ++i)
        WriteRecord(out, FirstRecordOffset + i * RecordSize, entries[i]);
    return out;
}

// The wide path is narrowed per character. The result is false if the file could not be opened or
// the write failed.
bool WriteIndexFile(const std::wstring& path, const std::vector<IndexEntry>& entries) {
    const std::vector<std::uint8_t> bytes = BuildIndex(entries);
    std::ofstream file(std::string(path.begin(), path.end()), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// out is cleared first. On the first failed sample the function returns false at once, and out
// keeps the entries and images written before it, with no index file written.
bool WriteWarehouse(const std::wstring& folder, const std::wstring& indexName,
                    const std::vector<WarehouseImage>& images, WrittenWarehouse& out) {
    out = WrittenWarehouse();
    for (const WarehouseImage& image : images) {
        sampleimages::SampleResult sample;
        if (!sampleimages::WriteSample(image.request, folder, sample).IsSuccess())
            return false;
        out.entries.push_back(EntryForSample(sample, image.level));
        out.images.push_back(std::move(sample));
    }
    std::wstring path = folder;
    // Adds a separator only when the folder has no trailing slash, so "out" and "out/" both give
    // "out/warehouse.idx".
    if (!path.empty() && path.back() != L'/' && path.back() != L'\\')
        path += L'/';
    out.indexPath = path + indexName;
    return WriteIndexFile(out.indexPath, out.entries);
}

std::vector<WarehouseImage> DirectionSet(const std::wstring& prefix,
                                         const sampleimages::LocalPoint& centre,
                                         std::uint32_t width, std::uint32_t height,
                                         bool withOrtho) {
    // The side a view is taken from, and the bearing its camera looks along.
    struct View {
        const wchar_t* side;
        double bearing;
    };
    // Each camera faces the opposite side. For example, the view from the north has bearing 180
    // and looks south at the centre.
    constexpr View views[] = {{L"N", 180.0}, {L"E", 270.0}, {L"S", 0.0}, {L"W", 90.0}};
    std::vector<WarehouseImage> images;
    for (const View& view : views) {
        WarehouseImage image;
        image.request.name = prefix + view.side;
        image.request.width = width;
        image.request.height = height;
        sampleimages::CameraSetup camera;
        camera.bearing = view.bearing;
        camera.viewCentre = centre;
        image.request.model = camera;
        images.push_back(std::move(image));
    }
    if (withOrtho) {
        WarehouseImage image;
        image.request.name = prefix + L"O";
        image.request.width = width;
        image.request.height = height;
        sampleimages::OrthoSetup ortho;
        ortho.viewCentre = centre;
        image.request.model = ortho;
        images.push_back(std::move(image));
    }
    return images;
}

} // namespace samplewarehouse
