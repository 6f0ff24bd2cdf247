/*
 * Pins down ComputeHitScore by exact expected values. Oblique hits score by their crosshair's
 * distance from a favoured point, plus an edge term and a type bonus of 100. Ortho hits score by
 * centre distance or by resolution, as the file name's type code selects. The boolean argument
 * adds a term for each direction. The helpers give crosshairs as fractions of the frame, and
 * crosshairs that are not finite or lie far outside it must still give finite scores.
 */
#include "search/score/HitScore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The largest expected score is 41107, so this absolute tolerance still demands near-exact
// arithmetic.
constexpr double Tolerance = 1e-9;
// Distance from the oblique frame's favoured point (1016, 1018) to its corner (0, 3056).
const double CornerDistance = std::sqrt(1016.0 * 1016.0 + 2038.0 * 2038.0);

// X 0.5 and Y 2/3 land on the favoured point, column 1016 and row 1018. DirectionIndex 2 is the
// direction whose cardinal term is 40000.
WarehouseHitData ObliqueHit(double x, double y, const wchar_t* level = L"Community") {
    WarehouseHitData hit;
    hit.Type = L"Oblique";
    hit.Level = level;
    hit.Crosshair = {x, y};
    hit.DirectionIndex = 2;
    return hit;
}

// DirectionIndex 4 carries a cardinal term of 0, so these hits score the same whichever way the
// flag is set.
WarehouseHitData OrthoHit(const wchar_t* name, double x, double y, double resolution) {
    WarehouseHitData hit;
    hit.Type = L"Ortho";
    hit.Level = L"Community";
    hit.Name = name;
    hit.Crosshair = {x, y};
    hit.Resolution = resolution;
    hit.DirectionIndex = 4;
    return hit;
}

TEST(HitScore, ObliqueHitAtTheFavouredPoint) {
    // px 1016, py 1018: base 1 + 1, edge term 5, oblique 100.
    EXPECT_NEAR(ComputeHitScore(ObliqueHit(0.5, 2.0 / 3.0), false), 107.0, Tolerance);
    // A neighborhood level adds 1000 to the same hit. With the flag true, direction index 2 adds
    // 40000 on top.
    EXPECT_NEAR(ComputeHitScore(ObliqueHit(0.5, 2.0 / 3.0, L"neighborhood"), false), 1107.0,
                Tolerance);
    EXPECT_NEAR(ComputeHitScore(ObliqueHit(0.5, 2.0 / 3.0, L"neighborhood"), true), 41107.0,
                Tolerance);
    // The type is matched regardless of case, so OBLIQUE scores like Oblique.
    WarehouseHitData upper = ObliqueHit(0.5, 2.0 / 3.0);
    upper.Type = L"OBLIQUE";
    EXPECT_NEAR(ComputeHitScore(upper, false), 107.0, Tolerance);
}

TEST(HitScore, ObliqueHitNearTheEdge) {
    // X 0.05: px 101 (915 from the favoured column), m = 101.6.
    const double base = (CornerDistance - 915.0) / CornerDistance + 1.0;
    // Being off the favoured column lowers the distance part of the base and shrinks the edge term
    // from 5 to 0.508.
    EXPECT_NEAR(ComputeHitScore(ObliqueHit(0.05, 2.0 / 3.0), false), base + 0.508 + 100.0,
                Tolerance);
    // Y 0.25: py 2292, 1274 rows below the favoured point; m = trunc(0.25 * 3056) = 764.
    const double rowBase = (CornerDistance - 1274.0) / CornerDistance +
                           (2037.3333333333333 - 1274.0) * 0.0004908376963350785;
    // Being off the favoured row keeps the full edge term of 5, but the second part of the base
    // comes from the row gap instead of the plain 1.
    EXPECT_NEAR(ComputeHitScore(ObliqueHit(0.5, 0.25), false), rowBase + 5.0 + 100.0, Tolerance);
}

TEST(HitScore, CardinalTermsOrderTheDirections) {
    // This is the score without direction terms. Each case must add exactly its term when the flag
    // is true and nothing when it is false; indices outside 0 to 3 add nothing.
    const double plain = ComputeHitScore(ObliqueHit(0.5, 2.0 / 3.0), false);
    const struct {
        int index;
        double term;
    } cases[] = {{0, 30000.0}, {1, 10000.0}, {2, 40000.0}, {3, 20000.0}, {4, 0.0}, {-1, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        WarehouseHitData hit = ObliqueHit(0.5, 2.0 / 3.0);
        hit.DirectionIndex = static_cast<std::int16_t>(c.index);
        EXPECT_NEAR(ComputeHitScore(hit, true), plain + c.term, Tolerance);
        EXPECT_NEAR(ComputeHitScore(hit, false), plain, Tolerance);
    }
}

TEST(HitScore, CatalogueOrthoHitIsScoredByCentreDistance) {
    // Type code "NR  ": at the centre the base is 1; 764 rows off it is 1/764.
    EXPECT_NEAR(ComputeHitScore(OrthoHit(L"Town 2004NeighOrtho.kvo", 0.5, 0.5, 0.01), false),
                1.0 + 5.0, Tolerance);
    // Moving Y from 0.5 to 0.25 drops the base from 1 to 1/764. Ortho hits get the edge term 5 but
    // no bonus of 100.
    EXPECT_NEAR(ComputeHitScore(OrthoHit(L"Town 2004NeighOrtho.kvo", 0.5, 0.25, 0.01), false),
                1.0 / 764.0 + 5.0, Tolerance);
}

TEST(HitScore, UnnamedAndSectorTileHitsAreScoredByResolution) {
    const struct {
        const wchar_t* name;
        double resolution;
        double base;
    } cases[] = {
        {L"image.kvo", 0.01, 0.01},                      // "OM  ", r = 10
        {L"image.kvo", 0.0005, 0.1},                     // r = 0.5
        {L"image.jpg", 0.01, 0.01},                      // empty code matches "OM.."
        {L"Town 2004OrthoSectorTile5.kvo", 0.02, 0.005}, // "SR  "
        {L"image.kvr", 0.01, 1.0 / 764.0},               // "OG  ": by centre distance
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        EXPECT_NEAR(ComputeHitScore(OrthoHit(c.name, 0.5, 0.25, c.resolution), false), c.base + 5.0,
                    Tolerance);
    }
}

TEST(HitScore, NonFiniteCrosshairCountsAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and infinite coordinates must score exactly like the origin, so the test compares with
    // EXPECT_EQ rather than EXPECT_NEAR.
    const double atOrigin = ComputeHitScore(ObliqueHit(0.0, 0.0), false);
    EXPECT_TRUE(std::isfinite(atOrigin));
    EXPECT_EQ(ComputeHitScore(ObliqueHit(nan, nan), false), atOrigin);
    EXPECT_EQ(ComputeHitScore(ObliqueHit(inf, -inf), false), atOrigin);
    EXPECT_EQ(ComputeHitScore(OrthoHit(L"Town 2004NeighOrtho.kvo", nan, inf, 0.01), false),
              ComputeHitScore(OrthoHit(L"Town 2004NeighOrtho.kvo", 0.0, 0.0, 0.01), false));
}

TEST(HitScore, CrosshairFarOutsideTheFrameGivesAFiniteLowScore) {
    // Pixel positions beyond the 32-bit range: their squares would overflow 32 bits.
    for (double far : {1e6, -1e6, 1e12, -1e12}) {
        SCOPED_TRACE(far);
        const double oblique = ComputeHitScore(ObliqueHit(far, far), false);
        EXPECT_TRUE(std::isfinite(oblique));
        EXPECT_LT(oblique, 100.0);
        const double ortho =
            ComputeHitScore(OrthoHit(L"Town 2004NeighOrtho.kvo", far, -far, 0.01), false);
        EXPECT_TRUE(std::isfinite(ortho));
        // Far-off ortho hits must go negative, while far-off oblique hits need only stay below
        // 100.
        EXPECT_LT(ortho, 0.0);
    }
}

} // namespace
