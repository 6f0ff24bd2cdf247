// A canvas over a bitmap surface of one colour, with pixel reads, and small generated overlay
// bitmaps, for the overlay tests.
#pragma once

#include "drawing/canvas/Canvas.h"
#include "drawing/surfaces/BitmapSurface.h"
#include "imaging/core/ImageBitmap.h"
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace overlaytest {

struct TestCanvas {
    TestCanvas(int width, int height, COLORREF colour)
        : surface(std::make_shared<QVTDrawing::BitmapSurface>(width, height)) {
        EXPECT_TRUE(canvas.SetSurface(surface).IsSuccess());
        surface->BeginDraw();
        surface->EndDraw();
        EXPECT_TRUE(surface->Fill(colour));
    }
    COLORREF Pixel(int x, int y) {
        const COLORREF colour = GetPixel(surface->BeginDraw(), x, y);
        surface->EndDraw();
        return colour;
    }
    void SetPixelAt(int x, int y, COLORREF colour) {
        SetPixel(surface->BeginDraw(), x, y, colour);
        surface->EndDraw();
    }

    QVTDrawing::Canvas canvas;
    std::shared_ptr<QVTDrawing::BitmapSurface> surface;
};

// An overlay whose pixel (column, row from the top) has the colour the function gives
// (0x00BBGGRR; the top byte goes into the fourth byte of a 32-bit overlay).
inline QVTImaging::ImageBitmap MakeOverlay(int width, int height, int bitCount,
                                           const std::function<COLORREF(int, int)>& colour) {
    QVTImaging::ImageBitmap bitmap;
    EXPECT_TRUE(bitmap.Create(width, height, bitCount == 24 ? 1 : 0).IsSuccess());
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            BYTE* pixel = bitmap.PixelAddress(row, column);
            const COLORREF value = colour(column, row);
            pixel[0] = GetBValue(value);
            pixel[1] = GetGValue(value);
            pixel[2] = GetRValue(value);
            if (bitCount == 32)
                pixel[3] = static_cast<BYTE>(value >> 24);
        }
    return bitmap;
}

inline QVTImaging::ImageBitmap MakeGreyOverlay(int width, int height, BYTE grey) {
    return MakeOverlay(width, height, 24, [grey](int, int) { return RGB(grey, grey, grey); });
}

} // namespace overlaytest
