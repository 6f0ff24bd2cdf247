/*
 * Runs a point search over a local metadata index and turns each image record it returns into a
 * WarehouseHitData. The index is given the geographic system before it is opened, so every
 * returned record carries that system. Each record is filled into a hit straight after it is
 * returned, while the index still stands in the file that held it; MakeImageKey depends on this.
 */
#include "search/local/LocalWarehouseSearch.h"

#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "foundation/io/QuorFile.h"
#include "foundation/text/PathUtils.h"
#include "imagemodel/hits/LimitedImageData.h"
#include "search/catalogue/LimitedImageDataBuilder.h"
#include "search/local/MetaDataFile.h"

#include <new>

namespace {

// The describing values of the geographic system on its ellipsoid.
constexpr int GeographicSystemType = 1000000;
constexpr int GeographicDatum = 100000;
constexpr int GeographicEllipsoid = 10400;
constexpr int GeographicUnit = 816;

// Turns the fixed describing values into a system code and selects it. If either step fails, the
// search fails before the index is opened.
bool SelectGeographicSystem(GeoCoordSys& system) {
    int code = 0;
    if (!GetCoordSysCode(GeographicSystemType, GeographicDatum, GeographicEllipsoid, GeographicUnit,
                         code)
             .IsSuccess())
        return false;
    return system.SelectCoordSystem(code).IsSuccess();
}

void FillHit(const MetaDataFile& index, const MetaDataFileHit& record, const Location& point,
             const GeoCoordSys& system, WarehouseHitData& hit) {
    hit.Name = record.image_name;
    hit.Key = index.MakeImageKey(record);
    hit.Folder = PathDirectory(index.ImagePathFromKey(hit.Key));
    hit.Level = record.shot_resolution;
    hit.ImageSize = XYPair<double>(record.image_width, record.image_height);
    hit.Type = record.GetKind() == CatalogOrthoRecord ? L"Ortho" : L"Oblique";
    hit.ShotDate = std::to_wstring(record.flight_date);
    hit.Resolution = record.pixel_size.Get(LengthMetre);
    // When the record's model cannot be built, the azimuth is 0 and Crosshair keeps its value.
    // Azimuth 0 gives 0 + 225 = 225 degrees, and trunc(225/90) = 2, so such hits get direction
    // index 2.
    QVTImaging::LimitedImageData light;
    if (BuildLimitedImageData(record, point, system, light).IsSuccess()) {
        hit.ShotAzimuth = light.GetShotAzimuth().Get(AngleRadian, false);
        hit.Crosshair = light.GetLocationFraction();
    } else {
        hit.ShotAzimuth = 0.0;
    }
    hit.DirectionIndex = DirectionIndexFromAzimuth(hit.ShotAzimuth);
}

} // namespace

bool SearchLocalWarehouse(const std::wstring& indexPath, double latitude, double longitude,
                          std::vector<std::shared_ptr<WarehouseHitData>>& hits) {
    GeoCoordSys system;
    if (!SelectGeographicSystem(system))
        return false;
    MetaDataFile index;
    index.SetCoordSys(system);
    if (!index.Open(indexPath, CreateReadOnlyFile).IsSuccess())
        return false;
    const Location point(longitude, latitude);
    std::shared_ptr<MetaDataFileHit> record;
    // Stops at the first failed search, whether that is the end of the records or an error; the
    // hits appended so far stay in the list.
    while (index.SearchMetaDataFile(point, point, MetaDataContainsPoint, record).IsSuccess()) {
        // An allocation failure ends the loop, but the call still answers true with the hits
        // found.
        auto hit = std::shared_ptr<WarehouseHitData>(new (std::nothrow) WarehouseHitData());
        if (!hit)
            break;
        FillHit(index, *record, point, system, *hit);
        hits.push_back(std::move(hit));
    }
    (void)index.Close(); // read only: nothing to report on closing
    return true;
}
