/*
 * Draws a fixed scene of a hatched polygon, a chord and transparent text once as the reference,
 * then five times in each of four threads at once, each on its own device context, and expects
 * every thread's last picture to equal the reference.
 */
#include "GdiTestSurface.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using gditest::Surface;
using gditest::Use;

// What one thread draws on its own device context: shapes, text, a stretch.
std::vector<COLORREF> DrawScene() {
    Surface surface(64, 32);
    Use font(surface.dc(), CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial"));
    Use brush(surface.dc(), CreateHatchBrush(HS_DIAGCROSS, gditest::kRed));
    const POINT points[] = {{2, 2}, {60, 5}, {30, 30}};
    Polygon(surface.dc(), points, 3);
    Chord(surface.dc(), 10, 0, 40, 30, 0, 0, 0, 0);
    SetBkMode(surface.dc(), TRANSPARENT);
    TextOutW(surface.dc(), 3, 8, L"Quorn", 5);
    return surface.Pixels();
}

TEST(GdiThreads, SeparateDeviceContextsDrawTheSameFromSeveralThreads) {
    const std::vector<COLORREF> expected = DrawScene();
    // Each thread writes only its own slot, and joining before the comparison makes every result
    // complete.
    std::vector<std::vector<COLORREF>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result] {
            for (int round = 0; round < 5; ++round)
                result = DrawScene();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}

} // namespace
