// One record of a local metadata index file: an image (footprint, camera or ortho data, size,
// dates and descriptive names) or a link to a nested index file with the area it covers.
//
// A record occupies 675 bytes of the index file, little-endian, doubles unaligned:
//   0    shot polygon: four corners, each double latitude then longitude (radians)
//   64   u32 type word: low byte the kind, second byte the camera mount code
//   kind 1 (link): u32 count n (at most 4194000), n 8-bit characters of path, then the bounding
//        box (upper left, lower right; latitude then longitude each) at 72 + n; a long path may
//        run past the 675 bytes, never past the file
//   kinds 2, 4, 5 (oblique): altitude, elevation, bearing, pitch, roll, camera location,
//        focal length, focal plane at 68; the common image part at 148
//   kind 3 (ortho): altitude, elevation, bearing, ortho pixel width and height, bounding box
//        at 68; the common image part at 140
// Fixed-width text fields end at their first NUL and are in the thread's ANSI code page.
// A read changes the record only when every field of its kind was read; fields the kind does
// not carry keep what the record held.
#pragma once

#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geometry/XYBox.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/measures/AngleMeasure.h"
#include "foundation/measures/LengthMeasure.h"
#include "foundation/records/RecordSerialization.h"
#include "foundation/shapes/ImagePolygonGeoObject.h"
#include "foundation/status/ReturnStatus.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

enum CatalogRecordKind : std::uint8_t {
    CatalogLinkRecord = 1,
    CatalogObliqueRecord = 2,
    CatalogOrthoRecord = 3,
    CatalogObliqueRecord4 = 4,
    CatalogObliqueRecord5 = 5,
};

// The bytes from one record's start to the next one's.
inline constexpr std::uint32_t CatalogRecordSize = 675;

class ImageCatalogRecord {
public:
    ImageCatalogRecord() = default;
    ImageCatalogRecord(const ImageCatalogRecord& other) { Assign(other); }
    ImageCatalogRecord& operator=(const ImageCatalogRecord& other) { return Assign(other); }
    virtual ~ImageCatalogRecord() = default;

    // Every field; the measures through their Set, the coordinate system only when the other
    // one has its functions. Nothing on self-assignment.
    ImageCatalogRecord& Assign(const ImageCatalogRecord& other);

    // Link records: the bounding box holds p, edges included; image records: the shot polygon
    // holds p in the record's coordinate system. A point, box or polygon with a coordinate
    // that is not a number or lies beyond 16 pi radians matches nothing (also in Intersects).
    bool ContainsGround(const Location& p) const;
    // a the query's upper-left corner, b its lower-right one. Link records: the boxes meet;
    // image records: the footprint overlaps (overlap) or contains the query box.
    bool Intersects(const Location& a, const Location& b, bool overlap) const;

    // Every coordinate of the record's box (links) or footprint (images) is finite and within
    // 16 pi radians.
    bool HasUsableGeometry() const;

    std::uint8_t GetKind() const { return static_cast<std::uint8_t>(type & 0xFF); }
    bool IsLink() const { return GetKind() == CatalogLinkRecord; }
    bool IsImage() const { return GetKind() >= CatalogObliqueRecord && GetKind() <= 5; }

    void SetPixelSize(int unit, double value) { pixel_size.Set(unit, value); }
    void SetElevation(int unit, double value) { elevation.Set(unit, value); }
    void SetAltitude(int unit, double value) { altitude.Set(unit, value); }
    void SetCameraBearing(double radians) { camera_bearing.Set(AngleRadian, radians); }
    void SetPitchAngle(double radians) { pitch_angle.Set(AngleRadian, radians); }
    void SetRollAngle(double radians) { roll_angle.Set(AngleRadian, radians); }
    void SetOrthoPixelWidth(int unit, double value) { ortho_pixel_width.Set(unit, value); }
    void SetOrthoPixelHeight(int unit, double value) { ortho_pixel_height.Set(unit, value); }

    std::wstring image_name;
    std::wstring project_name;
    std::wstring collection_name;
    std::wstring county;
    std::wstring municipality;
    int flight_date = 0;
    int processing_date = 0;
    unsigned int image_width = 0;
    unsigned int image_height = 0;
    LengthMeasure pixel_size;
    std::wstring shot_resolution;
    std::wstring property_type;
    std::wstring shot_description;
    std::wstring camera_used;
    LengthMeasure elevation;
    LengthMeasure altitude;
    AngleMeasure camera_bearing;
    AngleMeasure pitch_angle;
    double focal_length = 0.0;
    std::wstring image_ext;
    std::wstring RPL;
    Location camera_location;
    XYPair<double> focal_plane;
    AngleMeasure roll_angle;
    LengthMeasure ortho_pixel_width;
    LengthMeasure ortho_pixel_height;
    std::wstring path;
    BoundingBox bounding_box;
    GeoCoordSys coordSys;
    GeometryObjects::ImagePolygonGeoObject shotPolygon;
    std::uint32_t type = 0;
};

class MetaDataFile;

// A record as a search hands it out, with the index file that returned it.
class MetaDataFileHit : public ImageCatalogRecord {
public:
    MetaDataFileHit() = default;

    // The top index file of the search that found the record.
    MetaDataFile* owner = nullptr;
    std::wstring text1;
    std::wstring text2;
    // Byte position of the record in its own index file.
    std::int64_t position = 0;
    AngleMeasure angle;
    std::wstring text3;
    XYPair<double> pair{0.0, 0.0};
};

// Reads one record at the stream's position and moves the stream to 675 bytes after the
// record's start. Failures: 21019 "Unable to read the meta data." with the field's name as
// argument1 and the cause inside; the record is unchanged and the stream stands where the
// failed read left it. A kind outside 1 to 5 reads its polygon and type only.
ReturnStatusPoolPtr ReadImageCatalogRecord(RecordReader& reader, ImageCatalogRecord& record);
ReturnStatusPoolPtr ReadMetaDataFileHit(QuorIO::QuorIOBase& stream, MetaDataFileHit& hit);

// The numbers that image records passed over by a point search leave in the record a search
// reads into: for each kind, those of its own that the other kind does not carry, of the last
// such record. Raw bytes from offset 68 of the record.
struct PassedOverNumbers {
    std::array<std::uint8_t, 80> oblique{};
    std::array<std::uint8_t, 72> ortho{};
    bool hasOblique = false;
    bool hasOrtho = false;
};

// True when bytes, a whole record, hold an image record whose footprint certainly does not
// hold the point, so that its full read can be left out; its numbers are noted in pending.
bool PassOverImageRecord(const std::uint8_t* bytes, const Location& point,
                         PassedOverNumbers& pending);
// Takes the noted numbers into the record, as full reads of the passed-over records would
// have, and forgets them. Called before the record's next read.
void ApplyPassedOver(PassedOverNumbers& pending, ImageCatalogRecord& record);

// The string up to its first NUL byte.
void TruncateAtNul(std::string& text);
