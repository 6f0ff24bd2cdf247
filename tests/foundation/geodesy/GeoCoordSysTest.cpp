/*
 * Checks the coordinate-system layer: free functions that map any description or code to the
 * single geographic system, the default provider interface, and GeoCoordSys, which builds a
 * functions object for a selected code and forwards every geometric query to it. A replacement
 * nothrow operator new, switched by a flag that a scoped guard sets and clears, makes that
 * functions object impossible to build. This lets the tests check how selection, construction,
 * copying and assignment record the failure and what a system without functions answers. The guard
 * is used only around the calls under test, because the flag refuses every nothrow allocation in
 * the process.
 */
#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <new>
#include <optional>

namespace {
// While set, every nothrow allocation of this program fails.
std::atomic<bool> refuseNothrowAllocation{false};
} // namespace

// Replaces the global nothrow operator new for the whole test program. While the flag is set it
// answers null at once. Otherwise it forwards to the throwing operator new and turns any exception
// into null, so callers see only the nothrow contract.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Checked before allocating, so a refused request never reaches the heap.
    if (refuseNothrowAllocation)
        return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

// Makes nothrow allocations fail for its lifetime.
struct NothrowAllocationRefused {
    // The guard does not count nesting: the destructor clears the flag unconditionally, so an
    // inner guard ending would lift an outer guard's refusal.
    NothrowAllocationRefused() { refuseNothrowAllocation = true; }
    ~NothrowAllocationRefused() { refuseNothrowAllocation = false; }
};

bool IsNoLocation(const Location& location) {
    // No location is shown by both coordinates being NaN; a NaN in one coordinate alone does not
    // count.
    return std::isnan(location.x) && std::isnan(location.y);
}

TEST(GeoCoordSys, EveryDescriptionNamesTheGeographicSystem) {
    // Preset to -1 before each call, so a call that left the value untouched could not pass by
    // reusing the previous 1.
    int code = -1;
    EXPECT_TRUE(GetCoordSysCode(1000000, 100000, 10400, 816, code).IsSuccess());
    EXPECT_EQ(code, 1);
    code = -1;
    EXPECT_TRUE(GetCoordSysCode(1, 2, 3, 4, code).IsSuccess());
    EXPECT_EQ(code, 1);
    code = -1;
    EXPECT_TRUE(GetCoordSysCode(L"UTM", L"Zone 17", L"NAD83", L"Feet", code).IsSuccess());
    EXPECT_EQ(code, 1);
    // Includes zero and a negative code: each one maps to the same latitude/longitude type.
    for (int anyCode : {1, 0, -5, 12345}) {
        int type = 0;
        EXPECT_TRUE(GetCoordSysType(anyCode, type).IsSuccess());
        EXPECT_EQ(type, LatLonSystemType);
    }
    int p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    // Parameters for code 7 are the same four numbers given to the first lookup, whichever code is
    // asked for.
    EXPECT_TRUE(DefaultCoordSysInterface().GetCoordSysParameters(7, p1, p2, p3, p4).IsSuccess());
    EXPECT_EQ(p1, 1000000);
    EXPECT_EQ(p2, 100000);
    EXPECT_EQ(p3, 10400);
    EXPECT_EQ(p4, 816);
}

// The source and destination codes (1 and 99) play no part; the location comes back unchanged.
TEST(GeoCoordSys, ConversionCopiesTheLocation) {
    Location target;
    EXPECT_TRUE(ConvertCoordSysLocation(1, Location(0.25, -0.5), 99, target).IsSuccess());
    EXPECT_EQ(target, Location(0.25, -0.5));
}

TEST(GeoCoordSys, UnofferedOperationsAnswerNotSupported) {
    LatLonGeoCoordSysInterface& provider = DefaultCoordSysInterface();
    // Preset so the test can see that the unsupported name query writes nothing (checked on
    // names[0] below).
    std::wstring names[4] = {L"a", L"b", L"c", L"d"};
    ReturnStatusPoolPtr results[] = {
        provider.GetCoordSysNames(1, names[0], names[1], names[2], names[3]),
        provider.ReservedOperation1(0),
        provider.ReservedOperation2(0, 0),
        provider.ReservedOperation3(0, 0, 0),
        provider.ReservedOperation4(0, 0, 0, 0),
    };
    for (const auto& result : results) {
        EXPECT_FALSE(result.IsSuccess());
        // Each unsupported operation answers failure with code 9000 and the text "Not Supported".
        EXPECT_EQ(result.Code(), 9000);
        EXPECT_EQ(result.Message(), L"Not Supported");
    }
    EXPECT_EQ(names[0], L"a");
    // The reserved queries answer true for any argument, unlike the reserved operations, which
    // fail.
    EXPECT_TRUE(provider.ReservedQuery1(0));
    EXPECT_TRUE(provider.ReservedQuery2(0));
}

// A default system has code 0 and no functions. Selecting code 1 builds functions whose length
// unit is 1, the metre of the test name. Constructing with code 5 gives unit 1 too, since every
// code selects the same geographic functions.
TEST(GeoCoordSys, SelectionGivesGeographicFunctionsInMetres) {
    GeoCoordSys system;
    EXPECT_EQ(system.GetCode(), 0);
    EXPECT_FALSE(system.HasFunctions());
    EXPECT_TRUE(system.SelectCoordSystem(1).IsSuccess());
    EXPECT_TRUE(system.HasFunctions());
    EXPECT_EQ(system.GetCode(), 1);
    EXPECT_EQ(system.GetLengthUnit(), 1);
    // A degree of latitude at the equator.
    EXPECT_NEAR(system.Distance(Location(0, 0), Location(0, 0.017453292519943295)).Get(1),
                110574.389, 0.01);
    EXPECT_EQ(GeoCoordSys(5).GetCode(), 5);
    EXPECT_EQ(GeoCoordSys(5).GetLengthUnit(), 1);
}

TEST(GeoCoordSys, WithoutFunctionsEveryAnswerIsImpossible) {
    // Default-constructed and never selected, so it has no functions object: every query has
    // nothing to forward to.
    const GeoCoordSys system;
    const Location p(0, 0), q(0.001, 0.001);
    // A length unit of 0 marks the absence of functions; a selected system answers 1.
    EXPECT_EQ(system.GetLengthUnit(), 0);
    const LengthMeasure distance = system.Distance(p, q);
    EXPECT_TRUE(std::isnan(distance.Get(1)));
    EXPECT_EQ(distance.GetUnit(), 0);
    EXPECT_TRUE(std::isnan(system.Bearing(p, q).Get(0, false)));
    EXPECT_TRUE(IsNoLocation(system.MoveByOffsets(p, LengthMeasure(1, 1), LengthMeasure(1, 1))));
    EXPECT_TRUE(
        IsNoLocation(system.MoveByDistanceAndBearing(p, LengthMeasure(1, 1), AngleMeasure(0.5))));
    EXPECT_TRUE(IsNoLocation(system.MoveByRotatedOffsets(p, AngleMeasure(0.5), LengthMeasure(1, 1),
                                                         LengthMeasure(1, 1))));
    EXPECT_TRUE(IsNoLocation(system.Interpolate(p, q, 0.5)));
    EXPECT_TRUE(IsNoLocation(system.ClosestPointOnSegment(p, p, q, true)));

    // Out arguments are left as they were.
    LengthMeasure length(4, 12.0), east(1, 3.0), north(1, 4.0);
    AngleMeasure bearing(0.25);
    system.DistanceAndBearing(p, q, length, bearing);
    system.GetOffsets(p, q, east, north, true);
    EXPECT_EQ(length.Get(4), 12.0);
    EXPECT_EQ(bearing.Get(0, false), 0.25);
    EXPECT_EQ(east.Get(1), 3.0);
    EXPECT_EQ(north.Get(1), 4.0);
}

TEST(GeoCoordSys, ForwardsToItsFunctions) {
    const GeoCoordSys system(1);
    const Location p(0.1, 0.8), q(0.1001, 0.8002);
    LengthMeasure distance;
    AngleMeasure bearing;
    system.DistanceAndBearing(p, q, distance, bearing);
    // The combined call must match the separate calls exactly, not just within a tolerance.
    EXPECT_EQ(distance.Get(1), system.Distance(p, q).Get(1));
    EXPECT_EQ(bearing.Get(0, false), system.Bearing(p, q).Get(0, false));
    LengthMeasure east, north;
    system.GetOffsets(p, q, east, north, false);
    const Location moved = system.MoveByOffsets(p, east, north);
    EXPECT_NEAR(moved.x, q.x, 1e-12);
    EXPECT_NEAR(moved.y, q.y, 1e-12);
    const Location again = system.MoveByDistanceAndBearing(p, distance, bearing);
    EXPECT_NEAR(again.x, q.x, 1e-12);
    EXPECT_NEAR(again.y, q.y, 1e-12);
    // A rotated move along the bearing with a zero second offset is a plain move by distance and
    // bearing, so it must also land on q.
    const Location rotated =
        system.MoveByRotatedOffsets(p, bearing, distance, LengthMeasure(1, 0.0));
    EXPECT_NEAR(rotated.x, q.x, 1e-12);
    EXPECT_NEAR(rotated.y, q.y, 1e-12);
    EXPECT_EQ(system.Interpolate(p, q, 0.0), p);
    // The query point lies on the segment's line beyond its end at longitude 0.2, so clamping
    // answers that end.
    EXPECT_EQ(system.ClosestPointOnSegment(Location(0.3, 0.8), p, Location(0.2, 0.8), true),
              Location(0.2, 0.8));
}

// Under refused allocation, construction with a code, copy construction and copy assignment each
// keep CoordSystemNotSupported as their selection status, answer unit 0 and have no functions. The
// codes differ: the failed constructor leaves 0, while the failed assignment keeps the target's
// previous code 3.
TEST(GeoCoordSys, ConstructionAndAssignmentKeepTheirSelectionFailure) {
    const GeoCoordSys source(7);
    EXPECT_TRUE(source.SelectionStatus().IsSuccess());
    std::optional<GeoCoordSys> selected, copied;
    GeoCoordSys assigned(3);
    {
        const NothrowAllocationRefused refused; // no functions object can be made
        selected.emplace(5);
        copied.emplace(source);
        assigned = source;
    }
    // The same three checks run for each object, whichever way its selection failed.
    for (const GeoCoordSys* system : {&*selected, &*copied, &assigned}) {
        EXPECT_EQ(system->SelectionStatus().Code(), GeoCoordSys::CoordSystemNotSupported);
        EXPECT_EQ(system->GetLengthUnit(), 0);
        EXPECT_FALSE(system->HasFunctions());
    }
    EXPECT_EQ(selected->GetCode(), 0);
    EXPECT_EQ(assigned.GetCode(), 3);

    // A direct selection returns its own result and clears the kept one.
    EXPECT_TRUE(assigned.SelectCoordSystem(4).IsSuccess());
    EXPECT_TRUE(assigned.SelectionStatus().IsSuccess());
}

// A selection that cannot be made (no functions object for the code) after a good one: the
// good one's code and functions keep answering, as the global system does when the module's
// start-up selection fails.
TEST(GeoCoordSys, AFailedSelectionLeavesThePreviousSystemWorking) {
    GeoCoordSys system;
    ASSERT_TRUE(system.SelectCoordSystem(1).IsSuccess());
    // One degree of latitude north from the origin on the equator, in radians.
    const Location p(0, 0), q(0, 0.017453292519943295);
    const double metres = system.Distance(p, q).Get(1);
    ReturnStatusPoolPtr failed;
    {
        const NothrowAllocationRefused refused;
        // Selecting a different code while allocation is refused must fail without replacing the
        // working functions.
        failed = system.SelectCoordSystem(7);
    }
    EXPECT_EQ(failed.Code(), GeoCoordSys::CoordSystemNotSupported);
    EXPECT_EQ(system.GetCode(), 1);
    EXPECT_TRUE(system.HasFunctions());
    EXPECT_EQ(system.GetLengthUnit(), 1);
    EXPECT_EQ(system.Distance(p, q).Get(1), metres);
    // Moving the measured distance due north must reach q again, which shows the old functions are
    // still in use.
    EXPECT_NEAR(system.MoveByOffsets(p, LengthMeasure(1, 0.0), LengthMeasure(1, metres)).y, q.y,
                1e-12);
}

// A copy does not share the source's functions object; it builds its own from the code. So copying
// a never-selected system (code 0, no functions) still yields working functions in unit 1.
TEST(GeoCoordSys, CopiesBuildTheirOwnFunctionsFromTheCode) {
    const GeoCoordSys never;
    const GeoCoordSys copy(never);
    EXPECT_EQ(copy.GetCode(), 0);
    EXPECT_EQ(copy.GetLengthUnit(), 1);

    GeoCoordSys target;
    const GeoCoordSys source(7);
    target = source;
    EXPECT_EQ(target.GetCode(), 7);
    EXPECT_EQ(target.GetLengthUnit(), 1);
    // Self-assignment must keep code 7 and not drop the functions it rebuilds from.
    target = target;
    EXPECT_EQ(target.GetCode(), 7);
    EXPECT_TRUE(target.CopyCoordSystem(never).IsSuccess());
    EXPECT_EQ(target.GetCode(), 0);
    EXPECT_EQ(target.GetLengthUnit(), 1);
}

TEST(GeoCoordSys, InitSelectsTheStandardSystem) {
    GeoCoordSys system;
    // The arguments play no part: initialisation always selects code 1.
    EXPECT_TRUE(InitLatLonCoordSys(3, 4, 5, L"anything", system).IsSuccess());
    EXPECT_EQ(system.GetCode(), 1);
    EXPECT_EQ(system.GetLengthUnit(), 1);
    // GlobalCoordSys hands out the same object on every call.
    EXPECT_EQ(&GlobalCoordSys(), &GlobalCoordSys());
}

// Only 12000 through 12002 have text; the codes next to that range, 11999 and 12003, answer an
// empty string.
TEST(GeoCoordSys, MessageTable) {
    EXPECT_EQ(GeoCoordSys::GetMessageText(12000), L"CoordSystem");
    EXPECT_EQ(GeoCoordSys::GetMessageText(GeoCoordSys::CoordSystemNotSupported),
              L"The specified coordinate system is not supported.");
    EXPECT_EQ(GeoCoordSys::GetMessageText(12002), L"Unable to complete the request.");
    EXPECT_EQ(GeoCoordSys::GetMessageText(12003), L"");
    EXPECT_EQ(GeoCoordSys::GetMessageText(11999), L"");
}

} // namespace
