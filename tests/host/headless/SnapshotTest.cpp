// Snapshots: what the host shows, and its PNG file read back.
#include "HostFixture.h"
#include "tests/support/TempFolder.h"

#include <png.h>

#include <cstring>

namespace {

using SnapshotTest = HostTest;

// Paints a pattern in every WM_PAINT: each pixel its own colour.
std::optional<LRESULT> PaintPattern(HWND window, UINT message, WPARAM, LPARAM) {
    // Only the invalid rectangle is painted, and colour values wrap at 256: pixel (300, 10) gets
    // RGB(44, 10, 54).
    if (message != WM_PAINT)
        return std::nullopt;
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    for (int y = paint.rcPaint.top; y < paint.rcPaint.bottom; ++y)
        for (int x = paint.rcPaint.left; x < paint.rcPaint.right; ++x)
            SetPixel(dc, x, y, RGB(x % 256, y % 256, (x + y) % 256));
    EndPaint(window, &paint);
    return 0;
}

// Reads a PNG file as B, G, R, 0 pixels.
bool ReadPng(const std::string& path, platform::WindowPixels& out) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // The simplified libpng API needs a zeroed png_image with its version set before the read
    // starts.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // With BGRA, each 32-bit pixel reads as 0xAARRGGBB on a little-endian machine, which matches
    // WindowPixels once the alpha is masked off.
    image.format = PNG_FORMAT_BGRA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    // A row stride of 0 tells libpng to use the minimal stride for the width.
    const bool read = png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) != 0;
    for (auto& pixel : out.pixels)
        pixel &= 0xFFFFFF; // drop the opaque alpha
    return read;
}

TEST_F(SnapshotTest, ThePngReadsBackEqualToTheWindowsPixels) {
    recorder.handler = PaintPattern;
    InvalidateRect(child, nullptr, TRUE);
    // Pump delivers the WM_PAINT queued by InvalidateRect, so the child is painted before its
    // pixels are read.
    host->Pump();
    platform::WindowPixels window;
    ASSERT_TRUE(platform::ReadWindowPixels(child, window));
    const auto shown = host->Snapshot();
    EXPECT_EQ(shown.width, 400);
    EXPECT_EQ(shown.height, 300);
    EXPECT_EQ(shown.pixels, window.pixels);

    TempFolder folder;
    ASSERT_TRUE(host->WritePng(folder.Native("shot.png")));
    platform::WindowPixels read;
    ASSERT_TRUE(ReadPng(folder.Native("shot.png"), read));
    EXPECT_EQ(read.width, 400);
    EXPECT_EQ(read.height, 300);
    EXPECT_EQ(read.pixels, window.pixels);
    // A path into a folder that does not exist makes WritePng fail; it does not create the folder.
    EXPECT_FALSE(host->WritePng(folder.Native("missing/folder/shot.png")));
}

TEST_F(SnapshotTest, TheRegionClipsWhatTheHostShows) {
    recorder.handler = PaintPattern;
    InvalidateRect(child, nullptr, TRUE);
    host->Pump();
    const RECT visible{10, 20, 110, 70};
    SetWindowRgn(child, CreateRectRgnIndirect(&visible), TRUE);
    const auto shown = host->Snapshot();
    // Outside the region the host's own light grey shows. The region's right and bottom edges are
    // exclusive, so (109, 69) is inside and (110, 69) is not.
    const std::uint32_t hostPixel = 0xC0C0C0;
    platform::WindowPixels window;
    platform::ReadWindowPixels(child, window);
    auto at = [](const platform::WindowPixels& p, int x, int y) {
        return p.pixels[static_cast<std::size_t>(y) * p.width + x];
    };
    EXPECT_EQ(at(shown, 10, 20), at(window, 10, 20));
    EXPECT_EQ(at(shown, 109, 69), at(window, 109, 69));
    EXPECT_EQ(at(shown, 9, 20), hostPixel);
    EXPECT_EQ(at(shown, 110, 69), hostPixel);
    EXPECT_EQ(at(shown, 200, 200), hostPixel);
}

TEST(SnapshotBars, ScrollBarsOfAPersonsWindowShowAsStrips) {
    headless::HostOptions options;
    options.width = 100;
    options.height = 80;
    options.settings.scrollBarThickness = 17;
    options.background = RGB(10, 20, 30);
    windowtest::TestWindow recorder; // outlives the host, which destroys its window
    headless::HeadlessHost host(options);
    HWND child = host.CreateChild(windowtest::TestWindow::ClassName(), &recorder, WS_VSCROLL);
    ASSERT_NE(child, nullptr);
    RECT client{};
    GetClientRect(child, &client);
    // The 17-pixel vertical bar takes its width from the 100-pixel host, leaving a client width of
    // 83, so pixel 82 is the last white client pixel and pixel 83 is the first bar pixel.
    EXPECT_EQ(client.right, 83);
    const auto shown = host.Snapshot();
    EXPECT_EQ(shown.pixels[82], 0xFFFFFFu); // the white client
    EXPECT_EQ(shown.pixels[83], 0xE0E0E0u); // the bar
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    // Outside the child's region the host's own background shows.
    const RECT left{0, 0, 50, 80};
    SetWindowRgn(child, CreateRectRgnIndirect(&left), TRUE);
    // Pixel 60 of the top row lies beyond the region's right edge at 50. The background RGB(10,
    // 20, 30) shows there as 0x0A141E, with red in the high byte.
    EXPECT_EQ(host.Snapshot().pixels[60], 0x0A141Eu);
}

} // namespace
