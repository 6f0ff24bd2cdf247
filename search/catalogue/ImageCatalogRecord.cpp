/*
 * Reads one catalogue record from a QuorIO stream into an ImageCatalogRecord, and answers ground
 * and box queries on the record's shape. The record's bytes are read at once and taken field by
 * field through a FieldCursor into a thread-local ParsedRecord. Only when every field has been
 * read does ApplyRecord move the result into the caller's record, so a failed read leaves that
 * record unchanged. The low byte of the type after the 64-byte polygon selects the link, oblique
 * or ortho layout. A link path longer than the record reads on from the stream, and the stream is
 * then repositioned to where the next record starts. A separate path saves the kind-specific bytes
 * of image records lying clear of a point, and ApplyPassedOver applies them later.
 */
#include "search/catalogue/ImageCatalogRecord.h"

#include "foundation/io/QuorIOMessages.h"
#include "foundation/measures/TypesMessages.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The common part starts at 148 after the 80 bytes of oblique numbers (5 × 8 + 16 + 8 + 16), or at
// 140 after the 72 bytes of ortho numbers (3 × 8 + 16 + 32).
constexpr std::uint32_t ObliqueCommonOffset = 148;
constexpr std::uint32_t OrthoCommonOffset = 140;
// 64 bytes of polygon plus the 4-byte type; the kind-specific fields start here.
constexpr std::uint32_t LinkPathOffset = 68;

// The record's bytes read so far, taken field by field; a field that does not fit fails.
class FieldCursor {
public:
    // offset counts the bytes already taken, and size the bytes at hand.
    FieldCursor(const std::uint8_t* data, std::uint32_t size, std::uint32_t offset)
        : data(data), size(size), offset(offset) {}

    // count is checked against size first, so size − count cannot wrap and offset + count is never
    // formed. For example, with size 100 and offset 90, a count of 16 fails because 90 > 84.
    bool Fits(std::uint32_t count) const { return count <= size && offset <= size - count; }
    // Does no check of its own, so each call must follow a Fits for at least the same count.
    const std::uint8_t* Take(std::uint32_t count) {
        const std::uint8_t* field = data + offset;
        offset += count;
        return field;
    }
    std::uint32_t Offset() const { return offset; }
    std::uint32_t Size() const { return size; }

private:
    const std::uint8_t* data;
    std::uint32_t size;
    std::uint32_t offset;
};

// memcpy allows unaligned bytes. The double is read in host byte order, while U32At is always
// little-endian.
double DoubleAt(const std::uint8_t* bytes) {
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::uint32_t U32At(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Radians beyond this are no place on the earth, however the angle is counted.
constexpr double CoordinateLimit = 16.0 * 3.14159265358979323846;

// NaN fails both comparisons, so a NaN coordinate is unusable.
bool IsUsablePoint(const Location& p) {
    return std::abs(p.x) <= CoordinateLimit && std::abs(p.y) <= CoordinateLimit;
}

// Only NaN becomes zero; infinities pass through.
double AngleOrZero(double radians) {
    return std::isnan(radians) ? 0.0 : radians;
}

// Wraps inner under MetaDataReadFailed, naming the field.
ReturnStatusPoolPtr FieldFailure(const wchar_t* field, ReturnStatusPoolPtr& inner) {
    return MakeStatus(QVTTypes::MetaDataReadFailed,
                      QVTTypes::GetMessageText(QVTTypes::MetaDataReadFailed), field, inner);
}

// 21019 around a short read: the field needs more bytes than remain of the file.
ReturnStatusPoolPtr MissingField(const wchar_t* field, std::uint32_t available,
                                 std::uint32_t needed) {
    // none is the short read's own empty inner status.
    ReturnStatusPoolPtr none;
    ReturnStatusPoolPtr inner = MakeStatus(
        QuorIO::ShortRead, QuorIO::GetMessageText(QuorIO::ShortRead), available, needed, none);
    return FieldFailure(field, inner);
}

// The 8-bit fixed-width text fields of the common image part, in file order.
struct TextField {
    const wchar_t* name;
    std::uint32_t width;
    std::wstring ImageCatalogRecord::*member;
};
// The widths total 495 bytes. camera_used is listed last but is read first, ahead of the image
// sizes.
constexpr std::array<TextField, 11> TrailingTexts{{
    {L"image_name", 48, &ImageCatalogRecord::image_name},
    {L"project_name", 24, &ImageCatalogRecord::project_name},
    {L"collection_name", 24, &ImageCatalogRecord::collection_name},
    {L"county", 24, &ImageCatalogRecord::county},
    {L"municipality", 24, &ImageCatalogRecord::municipality},
    {L"shot_resolution", 24, &ImageCatalogRecord::shot_resolution},
    {L"property_type", 24, &ImageCatalogRecord::property_type},
    {L"shot_description", 255, &ImageCatalogRecord::shot_description},
    {L"image_ext", 16, &ImageCatalogRecord::image_ext},
    {L"RPL", 16, &ImageCatalogRecord::RPL},
    {L"camera_used", 16, &ImageCatalogRecord::camera_used},
}};
// The index of camera_used in TrailingTexts. ParseCommonPart reads it on its own and loops over
// only the ten texts before it.
constexpr std::size_t CameraUsedText = 10;

// 8-bit text in the thread's ANSI code page to wide text, reusing the output's storage.
bool AnsiToWide(std::string_view text, std::wstring& out) {
    // The output is sized to the byte count, and the converter gets no more room than that; if
    // that is too little it answers 0 and this answers false. The output is then trimmed to the
    // characters made.
    out.clear();
    // Empty input never reaches MultiByteToWideChar, which fails on a zero length.
    if (text.empty())
        return true;
    const int count = static_cast<int>(text.size());
    out.resize(text.size());
    const int made = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), count, out.data(), count);
    if (made <= 0)
        return false;
    out.resize(static_cast<std::size_t>(made));
    return true;
}

// Text up to the first NUL, or the whole width when there is none, since substr clamps npos.
std::string_view FixedText(const std::uint8_t* bytes, std::uint32_t width) {
    std::string_view text(reinterpret_cast<const char*>(bytes), width);
    return text.substr(0, text.find('\0'));
}

// What a record carries, read before anything of the caller's record changes.
struct ParsedRecord {
    GeometryObjects::ImagePolygonGeoObject polygon;
    std::uint32_t type = 0;
    // Indexed by ValueIndex.
    double values[14] = {};
    BoundingBox box;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t flightDate = 0;
    std::int32_t processingDate = 0;
    std::array<std::wstring, TrailingTexts.size()> texts;
    std::wstring path;
    // Bytes of a long path read beyond the record's 675.
    std::uint32_t extraBytes = 0;
};
// Slot order matches what TakeDoubles writes for the oblique layout: camera_location's 16 bytes
// fill CameraY then CameraX, and focal_plane fills FocalPlaneX then FocalPlaneY.
enum ValueIndex {
    AltitudeValue,
    ElevationValue,
    BearingValue,
    PitchValue,
    RollValue,
    CameraY,
    CameraX,
    FocalLengthValue,
    FocalPlaneX,
    FocalPlaneY,
    OrthoWidthValue,
    OrthoHeightValue,
    PixelSizeValue,
};

// Upper-left then lower-right corner, latitude before longitude each.
BoundingBox BoxFromCorners(const std::uint8_t* bytes) {
    // The box takes (left, bottom) as its low corner and (right, top) as its high corner, with x
    // as the longitude.
    const double top = DoubleAt(bytes);
    const double left = DoubleAt(bytes + 8);
    const double bottom = DoubleAt(bytes + 16);
    const double right = DoubleAt(bytes + 24);
    return BoundingBox(Location(left, bottom), Location(right, top));
}

struct NumberField {
    const wchar_t* name;
    // Bytes of the field; each 8 of them give one double.
    std::uint32_t size;
};

// Reads the doubles of the named fields into values in order, failing at the first field that
// does not fit.
ReturnStatusPoolPtr TakeDoubles(FieldCursor& cursor, const NumberField* fields, std::size_t count,
                                double* values) {
    // values advances by size / 8 for each field, so the fields land in consecutive slots. Fields
    // before a failure have already been written into the parse buffer.
    for (std::size_t i = 0; i < count; ++i) {
        if (!cursor.Fits(fields[i].size))
            return MissingField(fields[i].name, cursor.Size() - cursor.Offset(), fields[i].size);
        const std::uint8_t* bytes = cursor.Take(fields[i].size);
        for (std::uint32_t k = 0; k < fields[i].size / 8; ++k)
            *values++ = DoubleAt(bytes + 8 * k);
    }
    return SuccessStatus();
}

// File order: camera_used (16), width and height (little-endian 32-bit), pixel_size (double),
// flight and processing dates, then the ten texts from image_name to RPL. missing reports the
// bytes left at the failing field.
ReturnStatusPoolPtr ParseCommonPart(FieldCursor& cursor, ParsedRecord& parsed) {
    auto missing = [&](const wchar_t* field, std::uint32_t size) {
        return MissingField(field, cursor.Size() - cursor.Offset(), size);
    };
    // inner stays empty; a failed conversion has no status of its own to wrap.
    ReturnStatusPoolPtr inner;
    if (!cursor.Fits(16))
        return missing(L"camera_used", 16);
    std::string_view camera = FixedText(cursor.Take(16), 16);
    if (!AnsiToWide(camera, parsed.texts[CameraUsedText]))
        return FieldFailure(L"camera_used", inner);
    const NumberField integers[] = {{L"image_width", 4}, {L"image_height", 4}};
    std::uint32_t sizes[2];
    for (int i = 0; i < 2; ++i) {
        if (!cursor.Fits(4))
            return missing(integers[i].name, 4);
        sizes[i] = U32At(cursor.Take(4));
    }
    parsed.width = sizes[0];
    parsed.height = sizes[1];
    const NumberField pixelSize{L"pixel_size", 8};
    if (auto status = TakeDoubles(cursor, &pixelSize, 1, &parsed.values[PixelSizeValue]);
        !status.IsSuccess())
        return status;
    if (!cursor.Fits(4))
        return missing(L"flight_date", 4);
    // The dates reinterpret the unsigned bits as signed.
    parsed.flightDate = static_cast<std::int32_t>(U32At(cursor.Take(4)));
    if (!cursor.Fits(4))
        return missing(L"processing_date", 4);
    parsed.processingDate = static_cast<std::int32_t>(U32At(cursor.Take(4)));
    for (std::size_t i = 0; i < CameraUsedText; ++i) {
        const TextField& field = TrailingTexts[i];
        if (!cursor.Fits(field.width))
            return missing(field.name, field.width);
        if (!AnsiToWide(FixedText(cursor.Take(field.width), field.width), parsed.texts[i]))
            return FieldFailure(field.name, inner);
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr ParseObliqueNumbers(FieldCursor& cursor, ParsedRecord& parsed) {
    const NumberField fields[] = {
        {L"altutide", 8},   {L"elevation", 8},        {L"camera_bearing", 8}, {L"pitch_angle", 8},
        {L"roll_angle", 8}, {L"camera_location", 16}, {L"focal_length", 8},   {L"focal_plane", 16},
    };
    // 80 bytes into the slots from AltitudeValue through FocalPlaneY.
    return TakeDoubles(cursor, fields, std::size(fields), parsed.values);
}

ReturnStatusPoolPtr ParseOrthoNumbers(FieldCursor& cursor, ParsedRecord& parsed) {
    // 24 bytes into altitude, elevation and bearing, then 16 into the ortho pixel sizes and 32
    // into the box: 72 bytes in all.
    const NumberField fields[] = {{L"altutide", 8}, {L"elevation", 8}, {L"camera_bearing", 8}};
    if (auto status = TakeDoubles(cursor, fields, std::size(fields), parsed.values);
        !status.IsSuccess())
        return status;
    const NumberField pixels[] = {{L"ortho_pixel_width", 8}, {L"ortho_pixel_height", 8}};
    if (auto status = TakeDoubles(cursor, pixels, 2, &parsed.values[OrthoWidthValue]);
        !status.IsSuccess())
        return status;
    if (!cursor.Fits(32))
        return MissingField(L"bounding_box", cursor.Size() - cursor.Offset(), 32);
    parsed.box = BoxFromCorners(cursor.Take(32));
    return SuccessStatus();
}

ReturnStatusPoolPtr ParseImageFields(FieldCursor& cursor, bool ortho, ParsedRecord& parsed) {
    // The kind-specific numbers come first in the file, then the common part.
    auto status = ortho ? ParseOrthoNumbers(cursor, parsed) : ParseObliqueNumbers(cursor, parsed);
    if (!status.IsSuccess())
        return status;
    return ParseCommonPart(cursor, parsed);
}

// The path and box of a link record. A path longer than the record's bytes is read on from
// the stream, never beyond its end.
ReturnStatusPoolPtr ParseLinkFields(FieldCursor& cursor, RecordReader& reader,
                                    std::uint32_t fileRemaining, ParsedRecord& parsed) {
    ReturnStatusPoolPtr inner;
    if (!cursor.Fits(4))
        return MissingField(L"path", cursor.Size() - cursor.Offset(), 4);
    // The byte count of the path, bounded by MaxStringRecordCount.
    const std::uint32_t count = U32At(cursor.Take(4));
    if (count > MaxStringRecordCount) {
        inner = MakeStatus(QuorIO::InvalidElementSize,
                           QuorIO::GetMessageText(QuorIO::InvalidElementSize), count);
        return FieldFailure(L"path", inner);
    }
    const std::uint32_t inRecord = cursor.Size() - cursor.Offset();
    // Path and box together, as far as they lie beyond the bytes at hand.
    const std::uint64_t tail = std::uint64_t{count} + 32;
    // When the path and box both fit in the record, they are taken straight from it.
    if (tail <= inRecord) {
        std::string_view text(reinterpret_cast<const char*>(cursor.Take(count)), count);
        if (!AnsiToWide(text, parsed.path))
            return FieldFailure(L"path", inner);
        parsed.box = BoxFromCorners(cursor.Take(32));
        return SuccessStatus();
    }
    // Otherwise the bytes left in the record plus those after it in the file must cover both
    // fields; path and box are checked apart so the error names the one that runs short. For
    // example, with 100 bytes in the record and a 200-byte path, tail is 232 and 132 more bytes
    // are read, which extraBytes records.
    const std::uint64_t available = std::uint64_t{inRecord} + fileRemaining;
    if (count > available)
        return MissingField(L"path", static_cast<std::uint32_t>(available), count);
    if (tail > available)
        return MissingField(L"bounding_box", static_cast<std::uint32_t>(available - count), 32);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(tail));
    // Takes the rest of the record, which always fits.
    std::memcpy(bytes.data(), cursor.Take(inRecord), inRecord);
    parsed.extraBytes = static_cast<std::uint32_t>(tail - inRecord);
    auto status = reader.Read(bytes.data() + inRecord, parsed.extraBytes);
    if (!status.IsSuccess())
        return FieldFailure(L"path", status);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), count);
    if (!AnsiToWide(text, parsed.path))
        return FieldFailure(L"path", inner);
    parsed.box = BoxFromCorners(bytes.data() + count);
    return SuccessStatus();
}

ReturnStatusPoolPtr ParsePolygon(FieldCursor& cursor, ParsedRecord& parsed) {
    ReturnStatusPoolPtr inner;
    // The cursor is still at offset 0 here, so Size is the number of bytes remaining.
    if (!cursor.Fits(64))
        return MissingField(L"shot_polygon", cursor.Size(), 64);
    const std::uint8_t* bytes = cursor.Take(64);
    for (int i = 0; i < 4; ++i) {
        // Each 16-byte corner holds the latitude and then the longitude, stored as x = longitude,
        // y = latitude.
        const Location corner(DoubleAt(bytes + 16 * i + 8), DoubleAt(bytes + 16 * i));
        // SetVertex reports failure through inner.
        parsed.polygon.SetVertex(inner, i, corner);
        if (!inner.IsSuccess())
            return FieldFailure(L"shot_polygon", inner);
    }
    if (!cursor.Fits(4))
        return MissingField(L"type", cursor.Size() - cursor.Offset(), 4);
    parsed.type = U32At(cursor.Take(4));
    return SuccessStatus();
}

// The fields that only one of the two image kinds carries.
void ApplyKindFields(const ParsedRecord& parsed, ImageCatalogRecord& record, bool ortho) {
    const double* v = parsed.values;
    if (ortho) {
        // The ortho pixel sizes carry no unit, and the box comes from the file's corners.
        record.SetOrthoPixelWidth(LengthNone, v[OrthoWidthValue]);
        record.SetOrthoPixelHeight(LengthNone, v[OrthoHeightValue]);
        record.bounding_box = parsed.box;
    } else {
        // NaN pitch and roll become zero.
        record.SetPitchAngle(AngleOrZero(v[PitchValue]));
        record.SetRollAngle(AngleOrZero(v[RollValue]));
        record.camera_location = Location(v[CameraX], v[CameraY]);
        record.focal_length = v[FocalLengthValue];
        record.focal_plane = XYPair<double>(v[FocalPlaneX], v[FocalPlaneY]);
    }
}

void ApplyImageFields(const ParsedRecord& parsed, ImageCatalogRecord& record, bool ortho) {
    const double* v = parsed.values;
    // Altitude and elevation carry no unit, and the bearing turns NaN into zero; the pixel size,
    // set below, is in metres.
    record.SetAltitude(LengthNone, v[AltitudeValue]);
    record.SetElevation(LengthNone, v[ElevationValue]);
    record.SetCameraBearing(AngleOrZero(v[BearingValue]));
    ApplyKindFields(parsed, record, ortho);
    record.image_width = parsed.width;
    record.image_height = parsed.height;
    record.SetPixelSize(LengthMetre, v[PixelSizeValue]);
    record.flight_date = parsed.flightDate;
    record.processing_date = parsed.processingDate;
}

// Moves the parsed record into the caller's; the texts trade storage with the parse buffers.
void ApplyRecord(ParsedRecord& parsed, ImageCatalogRecord& record) {
    record.shotPolygon.Assign(parsed.polygon);
    record.type = parsed.type;
    // The kind is read back from the record after type is set.
    const std::uint8_t kind = record.GetKind();
    if (kind == CatalogLinkRecord) {
        std::swap(record.path, parsed.path);
        record.bounding_box = parsed.box;
        return;
    }
    // Records of other kinds keep only the polygon and the type.
    if (kind < CatalogObliqueRecord || kind > CatalogObliqueRecord5)
        return;
    ApplyImageFields(parsed, record, kind == CatalogOrthoRecord);
    // The swap hands the record's old strings back to the thread-local buffers, so the next parse
    // reuses their storage; AnsiToWide clears them before use.
    for (std::size_t i = 0; i < TrailingTexts.size(); ++i)
        std::swap(record.*(TrailingTexts[i].member), parsed.texts[i]);
}

ReturnStatusPoolPtr ParseRecord(FieldCursor& cursor, RecordReader& reader,
                                std::uint32_t fileRemaining, ParsedRecord& parsed) {
    if (auto status = ParsePolygon(cursor, parsed); !status.IsSuccess())
        return status;
    // The low byte of type selects the layout. Unknown kinds succeed with only the polygon and
    // type.
    switch (parsed.type & 0xFF) {
    case CatalogLinkRecord:
        return ParseLinkFields(cursor, reader, fileRemaining, parsed);
    case CatalogObliqueRecord:
    case CatalogObliqueRecord4:
    case CatalogObliqueRecord5:
        return ParseImageFields(cursor, false, parsed);
    case CatalogOrthoRecord:
        return ParseImageFields(cursor, true, parsed);
    default:
        return SuccessStatus();
    }
}

// The same range of kinds that ApplyRecord treats as image records.
bool IsImageKind(std::uint32_t type) {
    const std::uint32_t kind = type & 0xFF;
    return kind >= CatalogObliqueRecord && kind <= CatalogObliqueRecord5;
}

// The footprint of a whole image record lies clear of p: p is beyond the box of its corners
// by more than the on-edge tolerance, so the polygon test cannot hold it. False whenever in
// doubt (a coordinate not a number, a corner beyond 16 pi).
bool FootprintClearOf(const std::uint8_t* bytes, const Location& p) {
    Location low(DoubleAt(bytes + 8), DoubleAt(bytes));
    Location high = low;
    // The margin grows with the largest magnitude among p and the corners, so the test stays
    // cautious at large coordinates. A NaN in p fails every comparison, which gives false.
    double scale = std::max(std::abs(p.x), std::abs(p.y));
    for (int i = 0; i < 4; ++i) {
        const Location corner(DoubleAt(bytes + 16 * i + 8), DoubleAt(bytes + 16 * i));
        if (!IsUsablePoint(corner))
            return false;
        scale = std::max({scale, std::abs(corner.x), std::abs(corner.y)});
        low = Location(std::min(low.x, corner.x), std::min(low.y, corner.y));
        high = Location(std::max(high.x, corner.x), std::max(high.y, corner.y));
    }
    const double margin = 2.0 * GeometryObjects::kOnEdgeTolerance * scale;
    return p.x < low.x - margin || p.x > high.x + margin || p.y < low.y - margin ||
           p.y > high.y + margin;
}

} // namespace

void TruncateAtNul(std::string& text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
}

// Measures are copied in their own units, and angles in radians. The coordinate system is copied
// only when other has functions; otherwise this record keeps its own.
ImageCatalogRecord& ImageCatalogRecord::Assign(const ImageCatalogRecord& other) {
    if (&other == this)
        return *this;
    image_name = other.image_name;
    project_name = other.project_name;
    collection_name = other.collection_name;
    county = other.county;
    municipality = other.municipality;
    flight_date = other.flight_date;
    processing_date = other.processing_date;
    image_width = other.image_width;
    image_height = other.image_height;
    pixel_size.Set(other.pixel_size.GetUnit(), other.pixel_size.Get(other.pixel_size.GetUnit()));
    shot_resolution = other.shot_resolution;
    property_type = other.property_type;
    shot_description = other.shot_description;
    camera_used = other.camera_used;
    elevation.Set(other.elevation.GetUnit(), other.elevation.Get(other.elevation.GetUnit()));
    altitude.Set(other.altitude.GetUnit(), other.altitude.Get(other.altitude.GetUnit()));
    camera_bearing.Set(AngleRadian, other.camera_bearing.Get(AngleRadian, false));
    pitch_angle.Set(AngleRadian, other.pitch_angle.Get(AngleRadian, false));
    focal_length = other.focal_length;
    image_ext = other.image_ext;
    RPL = other.RPL;
    camera_location = other.camera_location;
    focal_plane = other.focal_plane;
    roll_angle.Set(AngleRadian, other.roll_angle.Get(AngleRadian, false));
    ortho_pixel_width.Set(other.ortho_pixel_width.GetUnit(),
                          other.ortho_pixel_width.Get(other.ortho_pixel_width.GetUnit()));
    ortho_pixel_height.Set(other.ortho_pixel_height.GetUnit(),
                           other.ortho_pixel_height.Get(other.ortho_pixel_height.GetUnit()));
    path = other.path;
    bounding_box = other.bounding_box;
    if (other.coordSys.HasFunctions())
        // A failed copy leaves no functions; the measures say so.
        (void)coordSys.CopyCoordSystem(other.coordSys);
    shotPolygon.Assign(other.shotPolygon);
    type = other.type;
    return *this;
}

bool ImageCatalogRecord::HasUsableGeometry() const {
    // A link is judged by its box corners, and an image by its four polygon vertices.
    if (IsLink())
        return IsUsablePoint(bounding_box.min) && IsUsablePoint(bounding_box.max);
    for (int i = 0; i < 4; ++i) {
        if (!IsUsablePoint(shotPolygon.GetVertexRef(i)))
            return false;
    }
    return true;
}

bool ImageCatalogRecord::ContainsGround(const Location& p) const {
    if (!IsUsablePoint(p) || !HasUsableGeometry())
        return false;
    // A link tests its box; an image tests its polygon through coordSys.
    if (IsLink())
        return bounding_box.ContainsPoint(p);
    return shotPolygon.ContainsPoint(p, coordSys);
}

bool ImageCatalogRecord::Intersects(const Location& a, const Location& b, bool overlap) const {
    if (!IsUsablePoint(a) || !IsUsablePoint(b) || !HasUsableGeometry())
        return false;
    // For a link, a and b are compared as given, while for an image the query box is normalized
    // first. overlap selects overlap over containment.
    if (IsLink()) {
        return bounding_box.max.x >= a.x && bounding_box.min.x <= b.x &&
               bounding_box.min.y <= a.y && bounding_box.max.y >= b.y;
    }
    BoundingBox query(a, b);
    query.Normalize();
    if (overlap)
        return shotPolygon.OverlapsBox(query, coordSys);
    return shotPolygon.ContainsBox(query, coordSys);
}

ReturnStatusPoolPtr ReadImageCatalogRecord(RecordReader& reader, ImageCatalogRecord& record) {
    ReturnStatusPoolPtr inner;
    if (reader.stream == nullptr)
        return FieldFailure(L"get position", inner);
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    if (inner = reader.stream->GetPosition(position); !inner.IsSuccess())
        return FieldFailure(L"get position", inner);
    if (inner = reader.stream->GetSize(size); !inner.IsSuccess())
        return FieldFailure(L"get position", inner);
    // A position at or past the end leaves 0 bytes. With nothing read, ParsePolygon reports the
    // short read.
    const std::uint32_t remaining = position < size ? size - position : 0;
    // The record's bytes in one read; fields past the end of the file fail by name below.
    std::uint8_t bytes[CatalogRecordSize];
    const std::uint32_t count = remaining < CatalogRecordSize ? remaining : CatalogRecordSize;
    if (count > 0) {
        if (inner = reader.Read(bytes, count); !inner.IsSuccess())
            return FieldFailure(L"shot_polygon", inner);
    }
    // Reused on each call on this thread so that its strings keep their storage. extraBytes is
    // reset because only a long link path sets it.
    thread_local ParsedRecord parsed;
    parsed.extraBytes = 0;
    FieldCursor cursor(bytes, count, 0);
    // remaining − count is the part of the file beyond the bytes just read.
    if (auto status = ParseRecord(cursor, reader, remaining - count, parsed); !status.IsSuccess())
        return status;
    ApplyRecord(parsed, record);
    // On to the next record, from where the reads left the stream.
    const std::int64_t step =
        std::int64_t{CatalogRecordSize} - count - std::int64_t{parsed.extraBytes};
    if (step != 0)
        // A short file ends the next read.
        (void)reader.stream->Seek(QuorIO::SeekCurrent, static_cast<std::int32_t>(step));
    return SuccessStatus();
}

ReturnStatusPoolPtr ReadMetaDataFileHit(QuorIO::QuorIOBase& stream, MetaDataFileHit& hit) {
    RecordReader reader(&stream);
    return ReadImageCatalogRecord(reader, hit);
}

bool PassOverImageRecord(const std::uint8_t* bytes, const Location& point,
                         PassedOverNumbers& pending) {
    // bytes must hold at least the 68 leading bytes plus the larger pending buffer. The type sits
    // after the 64-byte polygon.
    const std::uint32_t type = U32At(bytes + 64);
    if (!IsImageKind(type) || !FootprintClearOf(bytes, point))
        return false;
    // A later record of the same kind overwrites the bytes saved before.
    if ((type & 0xFF) == CatalogOrthoRecord) {
        std::memcpy(pending.ortho.data(), bytes + LinkPathOffset, pending.ortho.size());
        pending.hasOrtho = true;
    } else {
        std::memcpy(pending.oblique.data(), bytes + LinkPathOffset, pending.oblique.size());
        pending.hasOblique = true;
    }
    return true;
}

void ApplyPassedOver(PassedOverNumbers& pending, ImageCatalogRecord& record) {
    // Each kind's own fields are apart from the other's: the order of the two does not matter.
    thread_local ParsedRecord parsed;
    // Each pending buffer is parsed with its own cursor. A parse that fails is skipped and applies
    // nothing.
    if (pending.hasOblique) {
        FieldCursor cursor(pending.oblique.data(),
                           static_cast<std::uint32_t>(pending.oblique.size()), 0);
        if (ParseObliqueNumbers(cursor, parsed).IsSuccess())
            ApplyKindFields(parsed, record, false);
    }
    if (pending.hasOrtho) {
        FieldCursor cursor(pending.ortho.data(), static_cast<std::uint32_t>(pending.ortho.size()),
                           0);
        if (ParseOrthoNumbers(cursor, parsed).IsSuccess())
            ApplyKindFields(parsed, record, true);
    }
    // The flags are cleared so each saved set is applied only once.
    pending.hasOblique = false;
    pending.hasOrtho = false;
}
