// Canvas: draws an ordered set of drawing objects onto a drawing surface.
//
// It owns the objects through shared pointers, gives each a process-wide unique identifier,
// keeps their z-order (first drawn first, last on top) and offers the objects the conversions
// they need: view to image and back through the view state, image to ground and back through
// the image data. A canvas without view state or image data answers zero points. The
// identifier counter and its lock are shared by every canvas; everything else is used on the
// owner's thread.
#pragma once

#include "drawing/canvas/DrawingObject.h"
#include "drawing/surfaces/DrawingSurface.h"
#include "drawing/view/ImageViewInfo.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/georef/ImageData.h"
#include "platform/gdi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QVTDrawing {

// Hands out the counter's value as an identifier and steps the counter, 0 never being handed
// out: 1, 2, ..., 2147483647, -2147483648, ..., -1, then 1 again.
int NextDrawingObjectId(std::uint32_t& counter);

class Canvas {
public:
    // How long AddDrawingObject waits for the identifier lock.
    static constexpr std::uint32_t IdLockTimeout = 3000; // milliseconds
    static constexpr COLORREF DefaultBackground = 0xFFFFFF;

    Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    virtual ~Canvas();

    // 26003 for an empty pointer, which leaves the surface as it was.
    ReturnStatusPoolPtr SetSurface(std::shared_ptr<DrawingSurface> surface);
    const std::shared_ptr<DrawingSurface>& GetSurface() const { return surface; }
    void SetImageData(std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageData> data);
    void SetViewInfo(std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageViewInfo> view);
    // Puts the object on top and writes its identifier: 26003 for an empty pointer, 26007
    // when the identifier lock cannot be had, 26006 when the object cannot be stored.
    ReturnStatusPoolPtr AddDrawingObject(std::shared_ptr<DrawingObject> object, int* id);
    // Moves the identifier to the top; false when it is not in the z-order.
    bool BringToFront(int id);
    // Draws every visible object, bottom first, into the view rectangle (right and bottom
    // inclusive), which must lie inside the surface's box. 26001 without a surface, 26003 for
    // a rectangle outside the box, 26002 when the surface gives no device context, 26005
    // around the latest failure of an object (the others are drawn all the same).
    ReturnStatusPoolPtr Draw(int left, int top, int right, int bottom, bool fillBackground);
    // Fills the rectangle (right and bottom inclusive) in the background colour.
    ReturnStatusPoolPtr FillBackground(int left, int top, int right, int bottom);
    // The view state's zoom; 0 without a view state.
    double GetZoom();
    // The identifiers from bottom to top.
    const std::vector<int>& GetZOrder() const { return zOrder; }

    virtual XYPair<double> ViewToImage(const XYPair<int>& viewPoint);
    virtual XYPair<int> ImageToView(const XYPair<double>& imagePoint);
    virtual XYPair<int> ImageSegmentToView(const XYPair<double>& p, const XYPair<double>& q);
    virtual XYPair<int> ImageToViewClamped(const XYPair<double>& imagePoint);
    // Whether the point's view position lies beyond the view's drawing limits; false without a
    // view state.
    virtual bool IsOutsideDrawLimits(const XYPair<double>& imagePoint);
    virtual Location PixelToGround(const XYPair<double>& pixel);
    // The pixel of a ground point; (0, 0) with hidden set for a point behind the camera.
    virtual XYPair<double> GroundToPixelChecked(const Location& location, bool* hidden);
    virtual XYPair<double> GroundToPixel(const Location& location);
    virtual bool IsBehindCamera(const Location& location);
    // Where the line from a visible to a hidden point meets the image's horizon.
    virtual bool ClipAtHorizon(const Location& visible, const Location& hidden, Location& out);
    // Answers the previous colour.
    virtual COLORREF SetBackgroundColor(COLORREF colour);
    virtual COLORREF GetBackgroundColor();

private:
    std::shared_ptr<DrawingSurface> surface;
    COLORREF backgroundColour = DefaultBackground;
    std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageData> imageData;
    std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageViewInfo> viewInfo;
    std::map<int, std::shared_ptr<DrawingObject>> objects;
    std::vector<int> zOrder;
};

} // namespace QVTDrawing
