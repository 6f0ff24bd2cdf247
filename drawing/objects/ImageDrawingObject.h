// ImageDrawingObject: the drawing object that paints the loaded image into the view.
//
// On every draw it works out which image pixels lie behind the view, asks the image to load
// them at the view's zoom, paints white the parts of the view the image does not cover, and
// stretches the pixels it gets (nearest pixel, COLORONCOLOR) onto the surface: in one transfer,
// or tile by tile for a tiled image. Each transfer reaches the far edge of its last pixel, so
// that neighbouring tiles meet exactly and the image lines up with what is drawn over it.
// Loading is synchronous.
#pragma once

#include "drawing/canvas/DrawingObject.h"
#include "foundation/geometry/XYBox.h"
#include "imagemodel/image/Image.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/tiled/ImageTile.h"
#include "platform/gdi.h"

#include <memory>
#include <vector>

namespace QVTDrawing {

class ImageDrawingObject : public DrawingObject {
public:
    ImageDrawingObject() = default;
    ~ImageDrawingObject() override;

    void SetImage(std::shared_ptr<QVTImaging::Image> value);
    const std::shared_ptr<QVTImaging::Image>& GetImage() const { return image; }

    // Success, drawing nothing, without a surface; 26001 without an image; 26009 when the
    // image cannot load or hand out the pixels; 26010 with the system error when a transfer
    // fails.
    ReturnStatusPoolPtr Draw(Canvas* canvas, const ViewRectangle& view) override;

    // True when the last draw chose every view pixel's source from its place in the whole
    // zoomed image (tiles, or a bitmap of the whole image stretched as one), so that any part of
    // the view drawn alone equals the same part of a whole drawing at the same scroll position.
    // False after a draw from a region cut at another size or place.
    bool DrewFromImagePositions() const { return drawnFromImagePositions; }

private:
    // The tiles of a tiled image's last load, with the rectangle they cover; false (and no
    // tiles) for any other image.
    bool TakeTiles(std::vector<QVTImaging::ImageTile>& tiles,
                   QVTImaging::ImageRectangle& covered) const;
    // A JPEG 2000 image's region drawn from its loader's whole buffer, without a cut of it;
    // false for any other image or when the loader holds its region cut already.
    bool TakeBufferedRegion(QVTImaging::ImageBitmap& bitmap, QVTImaging::ImageRectangle& covered,
                            XYPair<int>& offset, QVTImaging::ImageResolution& resolution) const;
    bool HoldsWholeImage(const QVTImaging::ImageBitmap& bitmap, const XYPair<int>& offset) const;
    ReturnStatusPoolPtr DrawTiles(Canvas* canvas, HDC dc,
                                  const std::vector<QVTImaging::ImageTile>& tiles);

    std::shared_ptr<QVTImaging::Image> image;
    bool drawnFromImagePositions = false;
};

} // namespace QVTDrawing
