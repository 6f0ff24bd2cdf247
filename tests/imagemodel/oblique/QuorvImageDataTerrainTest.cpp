/*
 * Checks how the oblique model uses a ground-plane mesh of depths and a gridded elevation source
 * when converting between pixels and ground. Helpers load a 17 x 17 grid of depths, shaped as a
 * hill, into the model's ground plane through the ground-plane trailer. BuildGroundPlaneMesh must
 * then succeed before the mesh is used; loading the depths alone leaves the flat model in charge.
 * Other tests hand an ElevationSource to the iterate-over-terrain conversions and check
 * convergence, fallbacks to the flat point, and the status codes returned when the mesh or the
 * source cannot answer.
 */
#include "imagemodel/oblique/QuorvImageData.h"
#include "imagemodel/terrain/ElevationSource.h"
#include "imagemodel/trailers/GroundPlaneTrailer.h"
#include "tests/imagemodel/oblique/CameraFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace camerafixtures;
using namespace QuorvantelInternalUseOnlyTypes;

namespace {

// Grid side in cells. The centre cell is (17 - 1) / 2 = 8 in both directions, which is where
// HillAt peaks.
constexpr std::uint32_t MeshSide = 17;
constexpr double HillHeight = 100.0;
const XYPair<double> CentrePixel(Width / 2, Height / 2);

// A hill of 100 m under the image centre, falling off over a few grid cells.
double HillAt(std::uint32_t row, std::uint32_t col) {
    // The height falls off as a Gaussian of the distance from the centre cell. At (8, 8) it is 100
    // m; two cells off, exp(-4 / 8) gives about 60.7 m; six cells off, exp(-36 / 8) gives about
    // 1.1 m.
    const double dr = row - (MeshSide - 1) / 2.0;
    const double dc = col - (MeshSide - 1) / 2.0;
    return HillHeight * std::exp(-(dr * dr + dc * dc) / 8.0);
}

// Loads the mesh's depths as the ground-plane trailer does, every depth the camera's height
// above the hill.
void LoadHillDepths(QuorvImageData& data, std::uint32_t rows = MeshSide,
                    std::uint32_t cols = MeshSide) {
    TrailerQuorvantelInternalOnly::GroundPlaneTrailer trailer;
    trailer.numberOfRows = static_cast<std::int32_t>(rows);
    trailer.numberOfColumns = static_cast<std::int32_t>(cols);
    trailer.imageToGroundRatio = 1.0;
    // Stored row-major at index r * cols + c, so each depth lines up with HillAt's row and column.
    trailer.groundPlaneData.reset(new double[rows * cols]);
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c)
            trailer.groundPlaneData[r * cols + c] = data.GetAltitude() - HillAt(r, c);
    // An ASSERT in a void helper returns only from the helper and the calling test carries on, so
    // callers that need the mesh check BuildGroundPlaneMesh themselves.
    ASSERT_TRUE(trailer.ApplyToGroundPlane(data.GetGroundPlane()).IsSuccess());
}

QuorvImageData CameraOverHill() {
    QuorvImageData data = FullModel(20);
    LoadHillDepths(data);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function and this one
    // returns the model.
    EXPECT_TRUE(data.BuildGroundPlaneMesh().IsSuccess());
    return data;
}

// An elevation source of 21 x 21 cells over 0.1 degree around the camera.
ElevationSource SourceOf(double (*elevation)(double east, double north)) {
    // The outline spans 0.1 degree, half either side of the camera in x and y. Row 0 is fed north
    // = 1 and row 20 north = 0; column 0 is fed east = 0 and column 20 east = 1. The callback
    // therefore receives fractions across the outline.
    ElevationSource source{GeoCoordSys(1)};
    const double half = 0.05 * Degree;
    source.SetOutline(Location(CameraLocation.x - half, CameraLocation.y + half),
                      Location(CameraLocation.x + half, CameraLocation.y - half));
    std::vector<double> values(21 * 21);
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 21; ++c)
            values[r * 21 + c] = elevation(c / 20.0, 1.0 - r / 20.0);
    EXPECT_TRUE(source.SetGrid(21, 21, values.data()).IsSuccess());
    return source;
}

} // namespace

TEST(QuorvImageDataTerrainTest, BuildingTheMeshPutsItToUse) {
    QuorvImageData data = FullModel(20);
    // Taken before any depths are loaded, so this is the footprint corner of the flat model.
    const Location flatCorner = data.GetFootprint().GetVertexRef(0);
    LoadHillDepths(data);
    // Loading the depths alone does not make the mesh usable; only a successful build does.
    EXPECT_FALSE(data.IsGroundPlaneUsable());
    ASSERT_TRUE(data.BuildGroundPlaneMesh().IsSuccess());
    EXPECT_TRUE(data.IsGroundPlaneUsable());
    EXPECT_EQ(data.GetFlags() & QuorvImageData::GroundPlaneFlag, QuorvImageData::GroundPlaneFlag);
    EXPECT_EQ(data.GetGroundPlane().GetFlags(), GroundPlane::CompleteFlags);
    // After the build, the footprint is recomputed through the mesh, while projecting at elevation
    // 0 still gives the earlier flat corner.
    EXPECT_EQ(data.GetFootprint().GetVertexRef(0), data.NormalizedToGround({-0.5, -0.5}));
    EXPECT_EQ(flatCorner, data.PixelToGroundAtElevation({0, 0}, 0.0));
}

TEST(QuorvImageDataTerrainTest, CentrePixelLandsOnTheHillNotOnTheFlatGround) {
    QuorvImageData data = CameraOverHill();
    const Location onHill = data.PixelToGround(CentrePixel);
    const Location flat = data.PixelToGroundAtElevation(CentrePixel, 0.0);
    // The hill raises the ground under the centre, so the ray stops short: more than 50 m before
    // the flat point, and nearer the camera.
    EXPECT_GT(Metres(data, onHill, flat), 50.0);
    EXPECT_LT(Metres(data, CameraLocation, onHill), Metres(data, CameraLocation, flat));
    // The centre ray passes through the mesh point on the hill top.
    const Location atHillTop =
        data.PixelToGroundAtElevation(data.NormalizedToPixel({0, 0}), HillHeight);
    // Normalised (0, 0) converted at the 100 m hill height must agree with the mesh conversion
    // within 1 mm, and the mesh must report that height at the same point.
    EXPECT_LE(Metres(data, data.NormalizedToGround({0, 0}), atHillTop), 1e-3);
    double elevation = 0.0;
    ASSERT_TRUE(data.GetElevationAt(atHillTop, elevation).IsSuccess());
    EXPECT_NEAR(elevation, HillHeight, 1e-3);
}

TEST(QuorvImageDataTerrainTest, RoundTripsOverTheMeshWithinAThousandthOfAPixel) {
    EXPECT_LE(WorstRoundTrip(CameraOverHill()), 1e-3);
    QuorvImageData right = FullModel(200);
    // Mount 0x200 makes the camera right-mounted, so the mesh round trip is also checked through
    // the mirrored path.
    right.SetCameraMount(0x200);
    LoadHillDepths(right);
    ASSERT_TRUE(right.BuildGroundPlaneMesh().IsSuccess());
    EXPECT_LE(WorstRoundTrip(right), 1e-3);
}

TEST(QuorvImageDataTerrainTest, GroundPointOffTheMeshConvertsWithTheFlatEstimate) {
    QuorvImageData data = CameraOverHill();
    // 20 km from the camera lies beyond the mesh, so conversions there must match the flat
    // estimate at elevation 0.
    const Location far = data.GetCoordSys().MoveByDistanceAndBearing(
        CameraLocation, LengthMeasure(LengthMetre, 20000.0), Degrees(20));
    EXPECT_EQ(data.GroundToNormalized(far), data.GroundToNormalizedAtElevation(far, 0.0));
    // Seeded with -1 so the test can see that a failing lookup leaves the output untouched.
    double elevation = -1.0;
    const ReturnStatusPoolPtr status = data.GetElevationAt(far, elevation);
    // The outer status carries a second code in status->inner, and both codes are checked.
    ASSERT_EQ(status.Code(), 21007);
    EXPECT_EQ(status->inner.Code(), 21005);
    EXPECT_EQ(elevation, -1.0);
}

TEST(QuorvImageDataTerrainTest, MeshWithoutEveryDepthIsNotBuilt) {
    QuorvImageData data = FullModel(20);
    LoadHillDepths(data);
    // Clearing the ground plane's flags after loading makes the depths look incomplete, which is
    // the state BuildGroundPlaneMesh rejects.
    data.GetGroundPlane().SetFlags(0);
    const Location before = data.GetFootprint().GetVertexRef(1);
    EXPECT_EQ(data.BuildGroundPlaneMesh().Code(), 21003);
    EXPECT_FALSE(data.IsGroundPlaneUsable());
    // A failed build leaves the footprint, the pixel conversions and the elevation lookups as they
    // were on the flat model.
    EXPECT_EQ(data.GetFootprint().GetVertexRef(1), before);
    EXPECT_EQ(data.PixelToGround(CentrePixel), data.PixelToGroundAtElevation(CentrePixel, 0.0));
    double elevation = 0.0;
    EXPECT_EQ(data.GetElevationAt(CameraLocation, elevation).Code(), 21003);
}

TEST(QuorvImageDataTerrainTest, MeshWithOneRowOrColumnIsNotBuilt) {
    // Tries a 1 x 5 and a 5 x 1 grid. Neither can be built, and the flat model must still round
    // trip.
    for (const auto& [rows, cols] : {std::pair{1u, 5u}, std::pair{5u, 1u}}) {
        QuorvImageData data = FullModel(20);
        LoadHillDepths(data, rows, cols);
        EXPECT_EQ(data.BuildGroundPlaneMesh().Code(), 21003);
        EXPECT_FALSE(data.IsGroundPlaneUsable());
        EXPECT_LE(WorstRoundTrip(data), 1e-3);
    }
}

TEST(QuorvImageDataTerrainTest, CopiesCarryTheMeshOnlyWhenItIsInUse) {
    const QuorvImageData meshed = CameraOverHill();
    const QuorvImageData copy(meshed);
    EXPECT_TRUE(copy.IsGroundPlaneUsable());
    EXPECT_EQ(copy.PixelToGround(CentrePixel), meshed.PixelToGround(CentrePixel));
    QuorvImageData unused = FullModel(20);
    LoadHillDepths(unused);
    QuorvImageData target = CameraOverHill();
    // Assigning from a model whose depths were loaded but never built drops the target's mesh and
    // does not carry the unbuilt depths, leaving zero rows.
    target = unused;
    EXPECT_FALSE(target.GetGroundPlane().HasPoints());
    EXPECT_EQ(target.GetGroundPlane().GetRows(), 0u);
}

TEST(QuorvImageDataTerrainTest, IteratingOverAFlatSourceMatchesItsElevation) {
    // A plateau at 150 m everywhere, so the iterated point must equal the single conversion at 150
    // m.
    const ElevationSource plateau = SourceOf([](double, double) { return 150.0; });
    for (const QuorvImageData& data :
         {FullModel(20), MakeCamera(1, 20, 45), MakeCamera(2, 20, 30)}) {
        for (const XYPair<double>& pixel : {CentrePixel, XYPair<double>(300, 2000)}) {
            const Location ground = data.PixelToGroundOverTerrain(pixel, plateau, true);
            EXPECT_LE(Metres(data, ground, data.PixelToGroundAtElevation(pixel, 150.0)), 1e-6);
            // With false as the last argument no iteration is done, and the result is the plain
            // PixelToGround.
            EXPECT_EQ(data.PixelToGroundOverTerrain(pixel, plateau, false),
                      data.PixelToGround(pixel));
            const XYPair<double> back = data.GroundToPixelOverTerrain(ground, plateau);
            // Only the full model (kind 3) is held to a thousandth of a pixel on the way back; the
            // closed-form kinds are allowed one pixel.
            EXPECT_LE(PixelDistance(back, pixel), data.GetCameraModelKind() == 3 ? 1e-3 : 1.0);
        }
    }
}

TEST(QuorvImageDataTerrainTest, IteratingOverASlopeConvergesOnIt) {
    // Rising 200 m northwards over the source, about 0.018 per metre.
    const ElevationSource slope = SourceOf([](double, double north) { return 200.0 * north; });
    const QuorvImageData data = FullModel(0);
    // At the converged point, projecting again at the source's own elevation there lands within 5
    // cm of the same point. An elevation over 100 m means the point lies in the northern half of
    // the source.
    const Location ground = data.PixelToGroundOverTerrain(CentrePixel, slope, true);
    double elevation = 0.0;
    ASSERT_TRUE(slope.GetElevation(nullptr, ground, elevation, BilinearElevation));
    EXPECT_GT(elevation, 100.0);
    EXPECT_LE(Metres(data, ground, data.PixelToGroundAtElevation(CentrePixel, elevation)), 0.05);
}

TEST(QuorvImageDataTerrainTest, IterationFailuresKeepTheFlatPoint) {
    const QuorvImageData data = FullModel(20);
    const XYPair<double> n(0.1, 0.1);
    Location out;
    ElevationSource empty{GeoCoordSys(1)};
    // A source with no grid fails, yet out still receives the flat point for n.
    EXPECT_EQ(data.IterateOverTerrain(n, out, empty).Code(), 21003);
    EXPECT_EQ(out, data.NormalizedToGround(n));
    ElevationSource elsewhere = SourceOf([](double, double) { return 10.0; });
    // Moving the outline away from the camera makes the grid miss the ray. This gives a different
    // failure code, and out again receives the flat point.
    elsewhere.SetOutline(Location(0.1, 0.2), Location(0.2, 0.1));
    EXPECT_EQ(data.IterateOverTerrain(n, out, elsewhere).Code(), 21006);
    EXPECT_EQ(out, data.NormalizedToGround(n));
    // The reverse conversion falls back to elevation 0 in the same way.
    EXPECT_EQ(data.GroundToPixelOverTerrain(out, elsewhere),
              data.GroundToPixelAtElevation(out, 0.0));
}

TEST(QuorvImageDataTerrainTest, IterationStopsAfterTenRefinementsOnADivergingSlope) {
    // Steeper than the view ray: each refinement overshoots further.
    const ElevationSource cliff = SourceOf([](double, double north) { return 20000.0 * north; });
    // Only success is checked, not where the point lands; the call must return even though each
    // refinement overshoots further.
    const QuorvImageData data = FullModel(0, 10.0);
    Location out;
    EXPECT_TRUE(data.IterateOverTerrain({0, 0}, out, cliff).IsSuccess());
}
