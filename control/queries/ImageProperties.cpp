// The image-properties text: the kind of the image data, its resolution, size and corners, and
// what the oblique or ortho model adds.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/queries/TextFormat.h"
#include "control/resources/Resources.h"
#include "foundation/numeric/SaturatingCast.h"
#include "imagemodel/oblique/QuorvImageData.h"
#include "imagemodel/ortho/OrthoImageData.h"

#include <climits>
#include <cmath>
#include <cstdint>

using QuorvantelInternalUseOnlyTypes::ImageData;
using QuorvantelInternalUseOnlyTypes::OrthoImageData;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;
using namespace ControlResources;

namespace {

// Each line ends with CR LF.
constexpr const wchar_t* LineEnd = L"\r\n";
// The low four bits of the oblique flags select the kind: 2 gives the nadir line, 3 the
// ortho-photo line, and any other value the oblique line.
constexpr std::uint32_t KindBits = 0x0F;
constexpr std::uint32_t NadirKind = 2;
constexpr std::uint32_t OrthoPhotoKind = 3;
// Only a masked camera mount equal to 0x200 reads as right-mounted. Every other value prints as
// left-mounted.
constexpr std::uint32_t MountBits = 0xF00;
constexpr std::uint32_t RightMountCode = 0x200;

std::wstring Line(const std::wstring& text) {
    return text + LineEnd;
}

// Converts a value from the coordinate system's length unit into feet.
double InFeet(int unit, double value) {
    return LengthMeasure(unit, value).Get(LengthFoot);
}

// A value printed with "%d": truncated, held to the int range; a value that is not a number
// prints as the smallest int.
int Truncated(double value) {
    return std::isnan(value) ? INT_MIN : SaturatingCast<int>(value);
}

} // namespace

std::wstring CQuorvantelViewerCtrl::GetImageProperties() const {
    // Returns an empty text when no image data is held.
    return imageData ? BuildImagePropertiesText(*imageData) : std::wstring();
}

// The resolution prints with "%.3f", so 0.25 feet shows as 0.250. Oblique lines go before the
// common lines, ortho lines after them, and any other data type gets only the common lines.
std::wstring CQuorvantelViewerCtrl::BuildImagePropertiesText(const ImageData& data) {
    const double resolution =
        InFeet(data.GetCoordSys().GetLengthUnit(), data.GetStoredResolution());
    const std::wstring common =
        Line(ViewerText::Format(LoadResourceString(IDS_RESOLUTION_LINE), resolution)) +
        Line(ViewerText::Format(LoadResourceString(IDS_IMAGE_SIZE_LINE), Truncated(data.GetWidth()),
                                Truncated(data.GetHeight()))) +
        FormatCornerText(data.GetFootprint());
    if (const auto* oblique = dynamic_cast<const QuorvImageData*>(&data))
        return FormatObliqueProperties(*oblique) + common;
    if (const auto* ortho = dynamic_cast<const OrthoImageData*>(&data))
        return common + FormatOrthoProperties(*ortho);
    return common;
}

// Reads vertices 0 to 3, so the polygon needs at least four. Label i is string
// IDS_CORNER_UPPER_LEFT + i, and each line gives latitude (y) before longitude (x).
std::wstring CQuorvantelViewerCtrl::FormatCornerText(const GeometryObjects::GeoObject& polygon) {
    std::wstring text;
    const std::wstring format = LoadResourceString(IDS_SHOT_CORNER_LINE);
    for (int i = 0; i < 4; ++i) {
        const std::wstring label = LoadResourceString(IDS_CORNER_UPPER_LEFT + i);
        const Location& vertex = polygon.GetVertexRef(i);
        text += Line(ViewerText::Format(format, label.c_str(), vertex.y, vertex.x));
    }
    return text;
}

std::wstring CQuorvantelViewerCtrl::FormatObliqueProperties(const QuorvImageData& data) {
    // For example, flags 0x13 give kind 3. That prints the ortho-photo line and then a mount line,
    // which only this kind adds.
    const std::uint32_t kind = data.GetFlags() & KindBits;
    const UINT kindLine = kind == NadirKind        ? IDS_NADIR_DATA
                          : kind == OrthoPhotoKind ? IDS_ORTHO_PHOTO_DATA
                                                   : IDS_OBLIQUE_DATA;
    std::wstring text = Line(LoadResourceString(kindLine));
    if (kind == OrthoPhotoKind)
        text += Line(LoadResourceString((data.GetCameraMount() & MountBits) == RightMountCode
                                            ? IDS_RIGHT_MOUNTED
                                            : IDS_LEFT_MOUNTED));
    return text;
}

std::wstring CQuorvantelViewerCtrl::FormatOrthoProperties(const OrthoImageData& data) {
    const bool northUp = data.IsNorthUp();
    std::wstring text =
        Line(LoadResourceString(northUp ? IDS_NORTH_UP_ORTHO : IDS_ORTHO_NOT_NORTH_UP));
    const auto& bounds = data.GetBoundingPolygon();
    // The bounding corners are listed only when they differ from the footprint.
    if (bounds != data.GetFootprint())
        text += Line(LoadResourceString(IDS_BOUNDING_POLYGON)) + FormatCornerText(bounds);
    const GeoCoordSys& system = data.GetCoordSys();
    // A north-up image prints edges 1 and 2 (vertex 0 to 1 and 1 to 2); any other image prints all
    // four. The i % 4 closes edge 4 from vertex 3 back to vertex 0.
    const int lastEdge = northUp ? 2 : 4;
    const std::wstring format = LoadResourceString(IDS_EDGE_LINE);
    for (int i = 1; i <= lastEdge; ++i) {
        const double feet =
            system.Distance(bounds.GetVertexRef(i - 1), bounds.GetVertexRef(i % 4)).Get(LengthFoot);
        text += Line(ViewerText::Format(format, i, feet));
    }
    return text;
}
