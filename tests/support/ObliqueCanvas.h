// A canvas over a generated oblique image: the test camera looking north 45 degrees down,
// shown at a tenth of its size on a 360 x 240 bitmap surface, with ground points picked by
// image pixel and a point behind the camera.
#pragma once

#include "drawing/canvas/Canvas.h"
#include "drawing/surfaces/BitmapSurface.h"
#include "tests/imagemodel/oblique/CameraFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace obliquecanvas {

using QVTDrawing::Canvas;
using QVTDrawing::ViewRectangle;

inline constexpr int ViewWidth = 360;
inline constexpr int ViewHeight = 240;
inline constexpr COLORREF White = 0xFFFFFF;

class ObliqueCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera = std::make_shared<QuorvantelInternalUseOnlyTypes::QuorvImageData>(
            camerafixtures::MakeCamera(3, 0, -45));
        surface = std::make_shared<QVTDrawing::BitmapSurface>(ViewWidth, ViewHeight);
        ASSERT_TRUE(canvas.SetSurface(surface).IsSuccess());
        ASSERT_TRUE(surface->Fill(White));
        canvas.SetViewInfo(TenthView());
        canvas.SetImageData(camera);
    }

    // The whole image at a tenth of its size, centred.
    static std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageViewInfo> TenthView() {
        auto view = std::make_shared<QuorvantelInternalUseOnlyTypes::ImageViewInfo>(
            XYPair<unsigned>(3600, 2400), XYPair<int>(ViewWidth, ViewHeight));
        XYPair<int> total;
        view->SetScrollPosition(view->SetZoom(0.1, total));
        return view;
    }

    // The ground point seen at the view point.
    Location Ground(int x, int y) {
        return camera->PixelToGround(canvas.ViewToImage(XYPair<int>(x, y)));
    }

    // A point on the ground behind the camera.
    Location Behind(double metresSouth = 1500.0) {
        return camera->GetCoordSys().MoveByOffsets(camerafixtures::CameraLocation,
                                                   LengthMeasure(LengthMetre, 0),
                                                   LengthMeasure(LengthMetre, -metresSouth));
    }

    COLORREF Pixel(int x, int y) {
        HDC dc = surface->BeginDraw();
        const COLORREF colour = GetPixel(dc, x, y);
        surface->EndDraw();
        return colour;
    }

    int CountPixels(COLORREF colour) {
        HDC dc = surface->BeginDraw();
        int count = 0;
        for (int y = 0; y < ViewHeight; ++y)
            for (int x = 0; x < ViewWidth; ++x)
                count += GetPixel(dc, x, y) == colour ? 1 : 0;
        surface->EndDraw();
        return count;
    }

    ViewRectangle WholeView() const {
        return ViewRectangle(XYPair<int>(0, 0), XYPair<int>(ViewWidth - 1, ViewHeight - 1));
    }

    std::shared_ptr<QuorvantelInternalUseOnlyTypes::QuorvImageData> camera;
    std::shared_ptr<QVTDrawing::BitmapSurface> surface;
    Canvas canvas;
};

} // namespace obliquecanvas
