// AnnotationArrayDrawingObject: draws the owner's annotations onto the canvas, projected from
// the ground through the image data. Line annotations are drawn as blue lines of width 3 that
// break where a point is hidden, point annotations as blue dots of width 5; other annotations
// are not drawn.
#pragma once

#include "drawing/annotations/Annotation.h"
#include "drawing/canvas/Canvas.h"

#include <memory>
#include <vector>

namespace QVTDrawing {

class AnnotationArrayDrawingObject : public DrawingObject {
public:
    using Annotations =
        std::vector<std::shared_ptr<QuorvantelInternalUseOnlyAnnotation::Annotation>>;

    static constexpr COLORREF PenColour = 0xFF0000;
    static constexpr int LineWidth = 3;
    static constexpr int PointWidth = 5;

    // The vector stays the owner's and must outlive the object.
    explicit AnnotationArrayDrawingObject(const Annotations* annotations)
        : annotations(annotations) {}

    // Always success.
    ReturnStatusPoolPtr Draw(Canvas* canvas, const ViewRectangle& view) override;

private:
    static void DrawPoint(Canvas& canvas, const ViewRectangle& view, const Location& location);
    static void DrawLine(Canvas& canvas, const std::vector<Location>& points);

    const Annotations* annotations;
};

} // namespace QVTDrawing
