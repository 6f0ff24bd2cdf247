// CopyrightDrawingObject: a line of text over a corner of the view. The text is rendered once
// per change into a small bitmap (black text with a white copy one pixel down and right, on the
// key grey 0x7F7F7F) that every draw blends into the surface. RestoreCopyrightDrawingObject
// keeps the pixels under the text before blending and can put them back.
#pragma once

#include "drawing/canvas/DrawingObject.h"
#include "drawing/overlays/OverlayBlend.h"
#include "drawing/overlays/RestoreDrawingObject.h"
#include "imaging/core/ImageBitmap.h"
#include "platform/gdi.h"

#include <string>

namespace QVTDrawing {

// The corner of the view the text goes to; any value not listed acts as bottom right.
enum CopyrightPosition : int {
    CopyrightTopLeft = 0,
    CopyrightTopRight = 1,
    CopyrightBottomLeft = 2,
    CopyrightBottomRight = 3,
    CopyrightCentred = 4,
};

// The top-left corner of a bitmap of the size in the view (right and bottom inclusive); the
// centred place halves a signed difference.
XYPair<int> PlaceCopyright(int position, const ViewRectangle& view, int width, int height);

class CopyrightDrawingObject : public DrawingObject {
public:
    static constexpr COLORREF KeyColour = 0x7F7F7F;

    CopyrightDrawingObject();

    // Stores the text; the next draw renders it again.
    void SetText(const std::wstring& value);
    const std::wstring& GetText() const { return text; }
    const QVTImaging::ImageBitmap& GetRendered() const { return rendered; }

    // Success, drawing nothing, without a surface. 26009 when the text cannot be measured or
    // rendered, 26010 around a failure of the bitmap copy or of the blend.
    ReturnStatusPoolPtr Draw(Canvas* canvas, const ViewRectangle& view) override;
    // The box the text takes in the view; false before it is rendered, after a new text or
    // when it misses the view.
    bool BoxInView(const ViewRectangle& view, ViewRectangle& box) const;

    // Set by the owner. With the icon flag the bitmap leaves room for a 16 x 16 icon after the
    // text.
    bool iconFlag = false;
    int blendLevel = 100;
    int pointSize = 12;
    int position = CopyrightBottomRight;

private:
    // Renders the text into the bitmap; a memory device context that cannot be made leaves
    // the rendering pending.
    ReturnStatusPoolPtr Render(HDC surfaceDC);

    bool needsRender = true;
    std::wstring text;
    QVTImaging::ImageBitmap rendered;
    OverlayOffsetsCache prepared;
};

class RestoreCopyrightDrawingObject : public RestoringOverlay<CopyrightDrawingObject> {};

} // namespace QVTDrawing
