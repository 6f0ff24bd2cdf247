// Rendering open JPEG 2000 images: a region at a scale with a limit on quality layers, in
// steps, handed out as a 24-bit bottom-up DIB or as a bitmap handle. Every operation follows
// the image access protocol (JPEG2000ImageTable.h): 15014 for a handle that is not open,
// 15015, 15016 or 15017 when the image cannot be reached, 15002 for a library error or any
// other exception (the image stays open and its lock free).
//
// The image keeps its compositor between operations: the scale, the region, the layer limit
// and the rendered pixels of the last PrepareRegion stay, which the refine and current-
// rendering forms rely on.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/jpeg2000/JP2KImageData.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>

namespace QVTJPEG2000 {

// The image size in pixels at full resolution (15001 when the compositor cannot be made).
ReturnStatusPoolPtr GetImageSize(ImageHandle handle, unsigned& width, unsigned& height);

// Starts rendering the region (x, y, width by height, in pixels of the image at the scale; the
// part outside the scaled image is dropped) with at most layers quality layers (0 or less: all)
// and makes the first processing step. 15019 for a width or height below 1, a scale that is not
// a positive number or too large, or a region that misses the scaled image; 15001 when the
// compositor or its buffer cannot be had.
ReturnStatusPoolPtr PrepareRegion(ImageHandle handle, int x, int y, int width, int height,
                                  int layers, double scale);
// Up to two processing steps; complete tells whether the rendering is done. 15017 before a
// PrepareRegion; 15022 (complete set) when the image is halted.
ReturnStatusPoolPtr ProcessRegion(ImageHandle handle, bool& complete);
// Renders the same region again with another layer limit and makes the first step. 15017 before
// a PrepareRegion, 15001 when the buffer cannot be had.
ReturnStatusPoolPtr SetQualityLayers(ImageHandle handle, int layers);
// Processes until the rendering is done (complete true). 15017 before a PrepareRegion; 15022
// when the image is halted.
ReturnStatusPoolPtr IsRenderComplete(ImageHandle handle, bool& complete);

// The rendering as a 24-bit bottom-up DIB of at most width by height pixels (from the top left
// of the rendered region): a new header block, and the pixels in bits; an empty bits holder
// receives a new block, a held block must cover the pixels. 15017 before a PrepareRegion, 15001
// when there is no rendering or memory is short, 15019 for a width or height of 0, 15018 when
// the pixels cannot be copied (a held block too small included).
ReturnStatusPoolPtr CopyRegionToDib(ImageHandle handle, unsigned width, unsigned height,
                                    std::shared_ptr<BITMAPINFO>& header,
                                    QVTImaging::PixelBuffer& bits);
// The whole current rendering into bits alone (no header); codes as above.
ReturnStatusPoolPtr CopyRegionToDib(ImageHandle handle, QVTImaging::PixelBuffer& bits);
// A bitmap of the current rendering, owned by the image: valid until the image renders anew or
// closes; the caller must not delete it. Width and height are not used. 15017 before a
// PrepareRegion, 15001 when there is no rendering.
ReturnStatusPoolPtr GetRegionBitmap(ImageHandle handle, unsigned width, unsigned height,
                                    HBITMAP& bitmap);
ReturnStatusPoolPtr GetRegionBitmap(ImageHandle handle, HBITMAP& bitmap);

// PrepareRegion, ProcessRegion until complete, then the DIB or the bitmap; the first failure.
ReturnStatusPoolPtr RenderRegionToDib(ImageHandle handle, int x, int y, int width, int height,
                                      int layers, double scale, std::shared_ptr<BITMAPINFO>& header,
                                      QVTImaging::PixelBuffer& bits);
ReturnStatusPoolPtr RenderRegionToBitmap(ImageHandle handle, int x, int y, int width, int height,
                                         int layers, double scale, HBITMAP& bitmap);
// SetQualityLayers, IsRenderComplete until complete, then the current rendering.
ReturnStatusPoolPtr RefineRegionToDib(ImageHandle handle, int layers,
                                      QVTImaging::PixelBuffer& bits);
ReturnStatusPoolPtr RefineRegionToBitmap(ImageHandle handle, int layers, HBITMAP& bitmap);

// Decodes the whole image that starts at the stream's position at scale 1.0 and closes it
// again; the stream stays open wherever the decoder left it. An image without sub-sampled
// components, palette or channel definitions is decoded tile after tile straight into the DIB
// (the compositor's pixels, limits and codes; a tile missing from the code-stream fails 15002).
ReturnStatusPoolPtr LoadFromStream(int layers, QuorIO::QuorIOBase& stream,
                                   std::shared_ptr<BITMAPINFO>& header,
                                   QVTImaging::PixelBuffer& bits);

// Copies rows of 32-bit pixels (top row first, sourceRowBytes apart; 0 means 4 x columns) into
// the bits as a 24-bit bottom-up DIB, padding bytes zeroed. 15012 for a null or unreadable
// source, a negative row count, or bits that do not cover rows x the DIB stride.
ReturnStatusPoolPtr CopyBgraToBgrBottomUp(int rows, unsigned columns, const BYTE* source,
                                          QVTImaging::PixelBuffer& bits,
                                          std::uint64_t sourceRowBytes = 0);

} // namespace QVTJPEG2000
