// Rendering a GroundScene through an image model: every pixel shows what its ray meets.
//
// A pixel is taken at its centre (column + 0.5, row + 0.5 in the model's pixel coordinates).
// Oblique: the camera model gives the pixel's ground point at its stored elevation and at each
// box's height above it (PixelToGroundAtElevation). The ray runs straight between those points, so
// a box is seen on its top when the point at the box's height lies inside its footprint, and on a
// wall when the ray's trace from that point down to the ground crosses the footprint; of several
// boxes the one the ray enters highest is seen. Ortho: the pixel's ground point alone; a box
// shows its top over its footprint. No anti-aliasing.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imagemodel/oblique/QuorvImageData.h"
#include "imagemodel/ortho/OrthoImageData.h"
#include "imaging/core/ImageBitmap.h"
#include "tools/samples/SampleScene.h"

#include <vector>

namespace sampleimages {

// The colour seen along a ray given its ground point and, for each box of the scene in order,
// its point at that box's height (all in the local frame).
Bgr ShadeRay(const GroundScene& scene, const LocalPoint& ground,
             const std::vector<LocalPoint>& atBoxHeights);

// The scene through the camera into a new 24-bit bitmap of the model's image size; 22003 for
// a size of 0 or one that is not whole, 22001 when the bitmap cannot be had.
ReturnStatusPoolPtr RenderOblique(const QuorvantelInternalUseOnlyTypes::QuorvImageData& camera,
                                  const GroundScene& scene, QVTImaging::ImageBitmap& bitmap);
ReturnStatusPoolPtr RenderOrtho(const QuorvantelInternalUseOnlyTypes::OrthoImageData& ortho,
                                const GroundScene& scene, QVTImaging::ImageBitmap& bitmap);

// The largest ground size of one pixel step (across or down) at the image's corners, edge
// centres and centre, in metres; the scene's lines are drawn at least twice that wide.
double CoarsestPixelSize(const QuorvantelInternalUseOnlyTypes::ImageData& model,
                         const GroundScene& scene);

// A copy of the bitmap shrunk by nearest pixels to fit width x height, keeping its aspect
// (at least 1 x 1 pixel).
ReturnStatusPoolPtr ShrinkBitmap(const QVTImaging::ImageBitmap& source, std::uint32_t maxWidth,
                                 std::uint32_t maxHeight, QVTImaging::ImageBitmap& out);

// A part of a bitmap (clipped to it) as a new bitmap.
ReturnStatusPoolPtr CropBitmap(const QVTImaging::ImageBitmap& source, std::uint32_t left,
                               std::uint32_t top, std::uint32_t width, std::uint32_t height,
                               QVTImaging::ImageBitmap& out);

} // namespace sampleimages
