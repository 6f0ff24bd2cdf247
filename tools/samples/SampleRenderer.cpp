/*
 * Renders the sample scene into 24-bit bitmaps, then shrinks or cuts them. RenderOblique and
 * RenderOrtho each hand Render a per-pixel shader, and Render creates the bitmap and walks it row
 * by row. The shader maps the pixel centre to its ground point and to where its ray lies at each
 * box's height. ShadeRay then picks the highest box face the ray enters, or the ground colour.
 * CoarsestPixelSize measures ground steps for the line width; ShrinkBitmap makes thumbnails by
 * nearest sampling, and CropBitmap cuts tiles.
 */
#include "tools/samples/SampleRenderer.h"

#include "imaging/core/ImagingMessages.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace sampleimages {

using QuorvantelInternalUseOnlyTypes::ImageData;
using QuorvantelInternalUseOnlyTypes::OrthoImageData;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;

namespace {

// Depth flag of ImageBitmap::Create for 24 bits per pixel.
constexpr BYTE Depth24 = 1;
// The largest side of a sample.
constexpr double MaxSide = 65536.0;

enum class Face { None, Top, NorthSouthWall, EastWestWall };

// Where the trace from the point at the box's height (t = 0) down to the ground point (t = 1)
// first enters the footprint, and through which face; Face::None when it misses.
Face EnterFootprint(const SceneBox& box, const LocalPoint& high, const LocalPoint& ground,
                    double& enter) {
    // Clips t in [0, 1] against each axis's interval, keeping the latest entry and earliest exit.
    // The face stays Top when no axis moves the entry above 0, meaning the ray is already over the
    // footprint at box height. Example: box west 0, east 10; high east -5, ground east 5 gives
    // step 10, t1 = 0.5, t2 = 1.5, so it enters at 0.5 through an east-west wall.
    double from = 0.0;
    double to = 1.0;
    Face face = Face::Top;
    const double start[2] = {high.east, high.north};
    const double step[2] = {ground.east - high.east, ground.north - high.north};
    const double low[2] = {box.west, box.south};
    const double highEdge[2] = {box.east, box.north};
    const Face wall[2] = {Face::EastWestWall, Face::NorthSouthWall};
    for (int axis = 0; axis < 2; ++axis) {
        // A ray with no movement on this axis misses unless it already lies within the box's
        // range.
        if (step[axis] == 0.0) {
            if (start[axis] < low[axis] || start[axis] > highEdge[axis])
                return Face::None;
            continue;
        }
        double t1 = (low[axis] - start[axis]) / step[axis];
        double t2 = (highEdge[axis] - start[axis]) / step[axis];
        if (t1 > t2)
            std::swap(t1, t2);
        if (t1 > from) {
            from = t1;
            face = wall[axis];
        }
        to = std::min(to, t2);
        // An empty interval means the ray never lies over the footprint between box height and
        // ground.
        if (from > to)
            return Face::None;
    }
    enter = from;
    return face;
}

// Accepts only whole sizes from 1 to 65536 pixels; anything else, NaN included, fails.
bool HasWholeSize(const ImageData& model, std::uint32_t& width, std::uint32_t& height) {
    const double w = model.GetWidth();
    const double h = model.GetHeight();
    if (!(w >= 1.0 && h >= 1.0 && w <= MaxSide && h <= MaxSide) || w != std::floor(w) ||
        h != std::floor(h))
        return false;
    width = static_cast<std::uint32_t>(w);
    height = static_cast<std::uint32_t>(h);
    return true;
}

// Bytes go in blue, green, red order.
void PutPixel(BYTE* pixel, const Bgr& colour) {
    pixel[0] = colour.blue;
    pixel[1] = colour.green;
    pixel[2] = colour.red;
}

// A new bitmap of the model's size whose pixels the shader colours, row by row.
ReturnStatusPoolPtr Render(const ImageData& model, QVTImaging::ImageBitmap& bitmap,
                           const std::function<Bgr(const XYPair<double>&)>& shade) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!HasWholeSize(model, width, height))
        return QVTImaging::Failure(QVTImaging::InvalidParameter);
    ReturnStatusPoolPtr status = bitmap.Create(width, height, Depth24);
    if (!status.IsSuccess())
        return QVTImaging::Failure(QVTImaging::OutOfMemory, status);
    for (std::uint32_t row = 0; row < height; ++row) {
        // Each pixel is shaded at its centre, hence the +0.5 offsets.
        BYTE* pixel = bitmap.PixelSpan(row, 0, width);
        if (pixel == nullptr)
            return QVTImaging::Failure(QVTImaging::InternalError);
        for (std::uint32_t column = 0; column < width; ++column, pixel += 3)
            PutPixel(pixel, shade(XYPair<double>(column + 0.5, row + 0.5)));
    }
    return SuccessStatus();
}

} // namespace

// Only the first min(boxes, atBoxHeights) boxes are tried. best starts at -1, so any entry, even
// one at height 0, beats the ground colour.
Bgr ShadeRay(const GroundScene& scene, const LocalPoint& ground,
             const std::vector<LocalPoint>& atBoxHeights) {
    const std::vector<SceneBox>& boxes = scene.GetBoxes();
    double best = -1.0;
    Bgr colour = scene.GroundColour(ground);
    const std::size_t count = std::min(boxes.size(), atBoxHeights.size());
    for (std::size_t i = 0; i < count; ++i) {
        const SceneBox& box = boxes[i];
        double enter = 0.0;
        const Face face = EnterFootprint(box, atBoxHeights[i], ground, enter);
        if (face == Face::None)
            continue;
        // The height at which the ray enters the box; the highest entry is met first.
        const double entryHeight = box.height * (1.0 - enter);
        // On equal entry heights the earlier box keeps its colour.
        if (entryHeight <= best)
            continue;
        best = entryHeight;
        colour = face == Face::Top            ? box.top
                 : face == Face::EastWestWall ? box.eastWestWall
                                              : box.northSouthWall;
    }
    return colour;
}

ReturnStatusPoolPtr RenderOblique(const QuorvImageData& camera, const GroundScene& scene,
                                  QVTImaging::ImageBitmap& bitmap) {
    const std::vector<SceneBox>& boxes = scene.GetBoxes();
    // One vector is refilled for every pixel rather than allocated per pixel; the shader captures
    // it by reference.
    std::vector<LocalPoint> atBoxHeights(boxes.size());
    return Render(camera, bitmap, [&](const XYPair<double>& pixel) {
        // Boxes stand on the camera's stored ground elevation, so each box's point is traced at
        // that elevation plus the box height.
        const double groundElevation = camera.GetElevation();
        const LocalPoint ground =
            scene.ToLocal(camera.PixelToGroundAtElevation(pixel, groundElevation));
        for (std::size_t i = 0; i < boxes.size(); ++i)
            atBoxHeights[i] = scene.ToLocal(
                camera.PixelToGroundAtElevation(pixel, groundElevation + boxes[i].height));
        return ShadeRay(scene, ground, atBoxHeights);
    });
}

ReturnStatusPoolPtr RenderOrtho(const OrthoImageData& ortho, const GroundScene& scene,
                                QVTImaging::ImageBitmap& bitmap) {
    const std::vector<SceneBox>& boxes = scene.GetBoxes();
    // Seen from straight above every box point lies over its ground point.
    std::vector<LocalPoint> atBoxHeights(boxes.size());
    return Render(ortho, bitmap, [&](const XYPair<double>& pixel) {
        const LocalPoint ground =
            scene.ToLocal(ortho.NormalizedToGround(ortho.PixelToNormalized(pixel)));
        // The ground point stands for every box height, so a box is entered only through its top.
        std::fill(atBoxHeights.begin(), atBoxHeights.end(), ground);
        return ShadeRay(scene, ground, atBoxHeights);
    });
}

// Samples a 3 x 3 grid over the corners, edge midpoints and centre, steps one pixel across and
// down from each, and returns the longest ground step. With width 400, i = 2 gives min(400, 399) =
// 399, so the step stays inside the image.
double CoarsestPixelSize(const ImageData& model, const GroundScene& scene) {
    const double width = model.GetWidth();
    const double height = model.GetHeight();
    double coarsest = 0.0;
    for (int i = 0; i <= 2; ++i) {
        for (int j = 0; j <= 2; ++j) {
            // Keep the step inside the image at the far edges.
            const XYPair<double> pixel(std::min(width * i / 2.0, width - 1.0),
                                       std::min(height * j / 2.0, height - 1.0));
            const LocalPoint at = scene.ToLocal(model.PixelToGround(pixel));
            const LocalPoint across =
                scene.ToLocal(model.PixelToGround(XYPair<double>(pixel.x + 1.0, pixel.y)));
            const LocalPoint down =
                scene.ToLocal(model.PixelToGround(XYPair<double>(pixel.x, pixel.y + 1.0)));
            coarsest =
                std::max(coarsest, std::hypot(across.east - at.east, across.north - at.north));
            coarsest = std::max(coarsest, std::hypot(down.east - at.east, down.north - at.north));
        }
    }
    return coarsest;
}

ReturnStatusPoolPtr ShrinkBitmap(const QVTImaging::ImageBitmap& source, std::uint32_t maxWidth,
                                 std::uint32_t maxHeight, QVTImaging::ImageBitmap& out) {
    const std::uint32_t width = static_cast<std::uint32_t>(source.Width());
    // Bitmap heights may be negative; the magnitude is used.
    const std::uint32_t height = static_cast<std::uint32_t>(std::abs(source.Height()));
    if (width == 0 || height == 0 || maxWidth == 0 || maxHeight == 0 || source.BitCount() != 24)
        return QVTImaging::Failure(QVTImaging::InvalidParameter);
    const double scale = std::min(
        {1.0, static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height});
    const auto outWidth = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(width * scale));
    const auto outHeight = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(height * scale));
    ReturnStatusPoolPtr status = out.Create(outWidth, outHeight, Depth24);
    if (!status.IsSuccess())
        return QVTImaging::Failure(QVTImaging::OutOfMemory, status);
    for (std::uint32_t row = 0; row < outHeight; ++row) {
        // Nearest sampling from the centre of each output row: height 300 into 96 rows maps row 0
        // to 0.5 x 300 / 96 = 1.56, so source row 1.
        const auto sourceRow = static_cast<std::uint32_t>((row + 0.5) * height / outHeight);
        BYTE* target = out.PixelSpan(row, 0, outWidth);
        const BYTE* from = source.PixelSpan(sourceRow, 0, width);
        if (target == nullptr || from == nullptr)
            return QVTImaging::Failure(QVTImaging::InternalError);
        for (std::uint32_t column = 0; column < outWidth; ++column) {
            const auto sourceColumn = static_cast<std::uint32_t>((column + 0.5) * width / outWidth);
            std::copy_n(from + sourceColumn * 3, 3, target + column * 3);
        }
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr CropBitmap(const QVTImaging::ImageBitmap& source, std::uint32_t left,
                               std::uint32_t top, std::uint32_t width, std::uint32_t height,
                               QVTImaging::ImageBitmap& out) {
    const auto sourceWidth = static_cast<std::uint32_t>(source.Width());
    const auto sourceHeight = static_cast<std::uint32_t>(std::abs(source.Height()));
    if (source.BitCount() != 24 || left >= sourceWidth || top >= sourceHeight)
        return QVTImaging::Failure(QVTImaging::InvalidParameter);
    // Clips the requested size at the right and bottom edges of the source.
    width = std::min(width, sourceWidth - left);
    height = std::min(height, sourceHeight - top);
    if (width == 0 || height == 0)
        return QVTImaging::Failure(QVTImaging::InvalidParameter);
    ReturnStatusPoolPtr status = out.Create(width, height, Depth24);
    if (!status.IsSuccess())
        return QVTImaging::Failure(QVTImaging::OutOfMemory, status);
    for (std::uint32_t row = 0; row < height; ++row) {
        const BYTE* from = source.PixelSpan(top + row, static_cast<std::int32_t>(left), width);
        BYTE* target = out.PixelSpan(row, 0, width);
        if (from == nullptr || target == nullptr)
            return QVTImaging::Failure(QVTImaging::InternalError);
        std::copy_n(from, static_cast<std::size_t>(width) * 3, target);
    }
    return SuccessStatus();
}

} // namespace sampleimages
