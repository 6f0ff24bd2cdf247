// Speed of the geodetic inverse (distance and bearing) and direct (moves by distance and
// bearing, and by east and north offsets) on lines of 10 m to 10 km, each beside the
// reference geodesic library on the same ellipsoid (GRS80).
#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geodesy/GeoFunctionsLatLon.h"

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Multiplying converts degrees to radians; dividing converts radians back.
constexpr double Degree = std::numbers::pi / 180.0;
// Every line index is taken modulo this count.
constexpr std::size_t LineCount = 256;

// One line in both libraries' terms: radians and metres here, degrees there.
struct Line {
    double lat1, lon1, lat2, lon2; // degrees
    double azimuth;                // degrees
    double length;                 // metres
    double east, north;            // metres, from the reference geodesic
    Location p, q;
};

const GeographicLib::Geodesic& Reference() {
    static const GeographicLib::Geodesic geodesic(GeoFunctionsLatLon::Grs80SemiMajorAxis,
                                                  GeoFunctionsLatLon::Grs80Flattening);
    return geodesic;
}

// Lines of one length spread over latitudes -70 to 70 degrees and all azimuths.
std::vector<Line> MakeLines(double length) {
    std::vector<Line> lines(LineCount);
    for (std::size_t i = 0; i < LineCount; ++i) {
        Line& line = lines[i];
        // 37 is odd, so (i × 37) mod 256 is a permutation. Each of the 256 latitude steps is used
        // once, in an order unrelated to the azimuth's. For example, i = 1 gives -70 + 140 × 37 /
        // 256 ≈ -49.77.
        line.lat1 = -70.0 + 140.0 * static_cast<double>((i * 37) % LineCount) / LineCount;
        // 101 is odd as well, giving another permutation: longitudes from -170 up to about 168.7
        // in steps of 340 / 256.
        line.lon1 = -170.0 + 340.0 * static_cast<double>((i * 101) % LineCount) / LineCount;
        // Azimuths step by 360 / 256 = 1.40625 degrees starting at -180, so the 256 lines cover
        // every direction once.
        line.azimuth = -180.0 + 360.0 * static_cast<double>(i) / LineCount;
        line.length = length;
        double azimuth2 = 0.0;
        // The reference supplies the end point and the forward azimuth there, and both feed the
        // offsets below.
        Reference().Direct(line.lat1, line.lon1, line.azimuth, length, line.lat2, line.lon2,
                           azimuth2);
        // The mean of the start and end azimuths serves as one bearing for splitting the length
        // into east and north components.
        const double midAzimuth = (line.azimuth + azimuth2) / 2.0 * Degree;
        line.east = length * std::sin(midAzimuth);
        line.north = length * std::cos(midAzimuth);
        // Location takes longitude first, and both coordinates in radians.
        line.p = Location(line.lon1 * Degree, line.lat1 * Degree);
        line.q = Location(line.lon2 * Degree, line.lat2 * Degree);
    }
    return lines;
}

const GeoCoordSys& Geographic() {
    // One system built once and shared by every measured loop, so construction stays out of the
    // timings.
    static const GeoCoordSys system(1);
    return system;
}

void BM_InverseMidLatitude(benchmark::State& state) {
    const std::vector<Line> lines = MakeLines(static_cast<double>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        // Cycling through the 256 lines changes the input on each iteration.
        const Line& line = lines[i++ % LineCount];
        LengthMeasure distance;
        AngleMeasure bearing;
        Geographic().DistanceAndBearing(line.p, line.q, distance, bearing);
        benchmark::DoNotOptimize(distance);
        benchmark::DoNotOptimize(bearing);
    }
    // One line per iteration, so the items rate reads as lines per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_InverseReference(benchmark::State& state) {
    const std::vector<Line> lines = MakeLines(static_cast<double>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const Line& line = lines[i++ % LineCount];
        double s12 = 0.0, azi1 = 0.0, azi2 = 0.0;
        Reference().Inverse(line.lat1, line.lon1, line.lat2, line.lon2, s12, azi1, azi2);
        benchmark::DoNotOptimize(s12);
        benchmark::DoNotOptimize(azi1);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DirectMidLatitude(benchmark::State& state) {
    const std::vector<Line> lines = MakeLines(static_cast<double>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const Line& line = lines[i++ % LineCount];
        const Location moved = Geographic().MoveByDistanceAndBearing(
            line.p, LengthMeasure(LengthMetre, line.length), AngleMeasure(line.azimuth * Degree));
        benchmark::DoNotOptimize(moved);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_OffsetsMidLatitude(benchmark::State& state) {
    const std::vector<Line> lines = MakeLines(static_cast<double>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const Line& line = lines[i++ % LineCount];
        const Location moved = Geographic().MoveByOffsets(
            line.p, LengthMeasure(LengthMetre, line.east), LengthMeasure(LengthMetre, line.north));
        benchmark::DoNotOptimize(moved);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DirectReference(benchmark::State& state) {
    const std::vector<Line> lines = MakeLines(static_cast<double>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const Line& line = lines[i++ % LineCount];
        double lat2 = 0.0, lon2 = 0.0;
        Reference().Direct(line.lat1, line.lon1, line.azimuth, line.length, lat2, lon2);
        benchmark::DoNotOptimize(lat2);
        benchmark::DoNotOptimize(lon2);
    }
    state.SetItemsProcessed(state.iterations());
}

// The reference moved by offsets: azimuth and length from the components, then its direct.
void BM_OffsetsReference(benchmark::State& state) {
    const std::vector<Line> lines = MakeLines(static_cast<double>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const Line& line = lines[i++ % LineCount];
        // atan2(east, north) is the bearing clockwise from north. The length recovered is
        // line.length up to rounding, so both sides move by the same line.
        const double azimuth = std::atan2(line.east, line.north) / Degree;
        const double length = std::sqrt(line.east * line.east + line.north * line.north);
        double lat2 = 0.0, lon2 = 0.0;
        Reference().Direct(line.lat1, line.lon1, azimuth, length, lat2, lon2);
        benchmark::DoNotOptimize(lat2);
        benchmark::DoNotOptimize(lon2);
    }
    state.SetItemsProcessed(state.iterations());
}

void LineLengths(benchmark::internal::Benchmark* benchmark) {
    // Four lengths, 10 m to 10 km, each a separate run.
    for (int metres : {10, 100, 1000, 10000})
        benchmark->Arg(metres);
}

} // namespace

BENCHMARK(BM_InverseMidLatitude)->Apply(LineLengths);
BENCHMARK(BM_InverseReference)->Apply(LineLengths);
BENCHMARK(BM_DirectMidLatitude)->Apply(LineLengths);
BENCHMARK(BM_DirectReference)->Apply(LineLengths);
BENCHMARK(BM_OffsetsMidLatitude)->Apply(LineLengths);
BENCHMARK(BM_OffsetsReference)->Apply(LineLengths);
