/*
 * Checks that SearchLocalWarehouse turns index records that cover a point into WarehouseHitData
 * entries, and that it follows link records into nested index files. Each test writes index files
 * into a temporary folder with the metadataindex builder. It then searches through the fixture's
 * Search helper, which expects the call to succeed and returns whatever hits it produced.
 */
#include "search/local/LocalWarehouseSearch.h"

#include "tests/support/MetaDataIndexBuilder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using metadataindex::ImageRecord;
using metadataindex::IndexFile;
using metadataindex::IndexRecord;

constexpr double Latitude = 0.6995;
constexpr double Longitude = -1.4995;

// A type 4 record with full camera data, so the search has geometry to derive an azimuth and a
// crosshair from. Its box runs from (-1.5, 0.7) to (-1.499, 0.699) and so contains the searched
// point, on which the camera also sits.
IndexRecord NadirRecord(const std::string& name) {
    IndexRecord r = ImageRecord(4, name, -1.5, 0.7, -1.499, 0.699);
    r.altitude = 1000.0;
    r.bearing = 0.3;
    r.cameraLocation = Location(Longitude, Latitude);
    r.focalLength = 100.0;
    r.focalPlane = XYPair<double>(36.0, 24.0);
    r.shotResolution = "Neighborhood";
    return r;
}

class LocalWarehouseSearchTest : public ::testing::Test {
protected:
    std::vector<std::shared_ptr<WarehouseHitData>> Search(double latitude, double longitude) {
        std::vector<std::shared_ptr<WarehouseHitData>> hits;
        // Latitude comes before longitude here, the reverse of Location's order. A false return
        // fails the test, but the hits gathered are still handed back.
        EXPECT_TRUE(SearchLocalWarehouse(folder.Wide("w/index.dat"), latitude, longitude, hits));
        return hits;
    }
    TempFolder folder;
};

TEST_F(LocalWarehouseSearchTest, FoundRecordsBecomeHits) {
    IndexFile top;
    top.records = {
        NadirRecord("N1.KVQ"),
        metadataindex::LinkRecord("sub\\index.dat", Location(-1.5, 0.7), Location(-1.499, 0.699))};
    IndexFile sub;
    IndexRecord ortho = ImageRecord(3, "O1.kvo", -1.5, 0.7, -1.499, 0.699);
    sub.records = {ortho};
    metadataindex::WriteIndex(folder.Native("w/index.dat"), top);
    metadataindex::WriteIndex(folder.Native("w/sub/index.dat"), sub);
    // Hits come in the order the walk meets them: first the top file's image, then the image of
    // the file its link names.
    auto hits = Search(Latitude, Longitude);
    ASSERT_EQ(hits.size(), 2u);
    const WarehouseHitData& oblique = *hits[0];
    EXPECT_EQ(oblique.Name, L"N1.KVQ");
    EXPECT_EQ(oblique.Key, L"@N1.KVQ");
    EXPECT_EQ(oblique.Folder, folder.Wide("w/"));
    EXPECT_EQ(oblique.Level, L"Neighborhood");
    EXPECT_EQ(oblique.ImageSize, XYPair<double>(4000.0, 3000.0));
    EXPECT_EQ(oblique.Type, L"Oblique");
    EXPECT_EQ(oblique.ShotDate, L"20240517");
    EXPECT_DOUBLE_EQ(oblique.Resolution, 0.15);
    EXPECT_NEAR(oblique.Crosshair.x, 0.5, 1e-4);
    EXPECT_NEAR(oblique.Crosshair.y, 0.5, 1e-4);
    EXPECT_NE(oblique.ShotAzimuth, 0.0);
    EXPECT_EQ(oblique.DirectionIndex, DirectionIndexFromAzimuth(oblique.ShotAzimuth));
    const WarehouseHitData& orthoHit = *hits[1];
    EXPECT_EQ(orthoHit.Type, L"Ortho");
    // The image from the nested file carries the link's folder into both its key and its folder,
    // with the backslash as written in the link.
    EXPECT_EQ(orthoHit.Key, L"@sub\\O1.kvo");
    EXPECT_EQ(orthoHit.Folder, folder.Wide("w/") + L"sub\\");
    EXPECT_EQ(orthoHit.Level, L"Community");
}

TEST_F(LocalWarehouseSearchTest, UnknownImageKindStillBecomesAHit) {
    IndexFile top;
    top.records = {ImageRecord(2, "plain.jpg", -1.5, 0.7, -1.499, 0.699)};
    metadataindex::WriteIndex(folder.Native("w/index.dat"), top);
    auto hits = Search(Latitude, Longitude);
    ASSERT_EQ(hits.size(), 1u);
    // A type 2 record yields no camera geometry, so the azimuth and crosshair stay zero and the
    // direction index is 2.
    EXPECT_EQ(hits[0]->ShotAzimuth, 0.0);
    EXPECT_EQ(hits[0]->DirectionIndex, 2);
    EXPECT_EQ(hits[0]->Crosshair, XYPair<double>(0.0, 0.0));
}

TEST_F(LocalWarehouseSearchTest, PointOutsideGivesNoHits) {
    IndexFile top;
    top.records = {NadirRecord("N1.KVQ")};
    metadataindex::WriteIndex(folder.Native("w/index.dat"), top);
    // The point (0.5, -1.3) lies outside the record's box, so the search succeeds with no hits.
    EXPECT_TRUE(Search(0.5, -1.3).empty());
}

TEST_F(LocalWarehouseSearchTest, MissingIndexAnswersFalse) {
    std::vector<std::shared_ptr<WarehouseHitData>> hits;
    // A missing index makes the search answer false and leaves the list empty.
    EXPECT_FALSE(SearchLocalWarehouse(folder.Wide("none/index.dat"), Latitude, Longitude, hits));
    EXPECT_TRUE(hits.empty());
}

} // namespace
