// Whole-image JPEG decoding into a bottom-up DIB, header reads, and the JPEG file test.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/BitmapRegion.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <memory>
#include <string>

namespace QVTJPEG {

// Decodes the image at the stream's current position. Colour files give 24 bits per pixel,
// CMYK files 32 (the colours of their inks), grey files are widened to 24; pixels per metre
// are 0. The outputs are set only on success. 23005 no JPEG header; 23001 no memory (or an
// image beyond the pixel buffer cap); 23002 a library error, an empty stream included; 23010
// a scanline the library does not hand back.
ReturnStatusPoolPtr DecodeImage(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& header,
                                QVTImaging::PixelBuffer& bits);
// DecodeImage; a failure is 23010 over it.
ReturnStatusPoolPtr LoadFromStream(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& header,
                                   QVTImaging::PixelBuffer& bits);
// Opens the file for reading (a failure is 23010 over the stream's status) and decodes it.
ReturnStatusPoolPtr LoadFromFile(const std::wstring& path, std::shared_ptr<BITMAPINFO>& header,
                                 QVTImaging::PixelBuffer& bits);
// Opens the file and decodes only the rows and columns of the plan (the rows between them
// passed over), into a new DIB of the plan's size; a failure is 23010 over the cause. The
// pixels are those the whole decode would give there.
ReturnStatusPoolPtr LoadShrunkFromFile(const std::wstring& path, const QVTImaging::ShrinkPlan& plan,
                                       std::shared_ptr<BITMAPINFO>& header,
                                       QVTImaging::PixelBuffer& bits);
// The output size and 8 x the components from the file's header alone; false, outputs
// unchanged, when the file cannot be read as a JPEG image.
bool GetImageInfo(const std::wstring& path, XYPair<unsigned int>& size, int& bitCount);
// The same from the stream's position on; the stream is left where the header ends.
bool GetImageInfo(QuorIO::QuorIOBase& stream, XYPair<unsigned int>& size, int& bitCount);
// True when the file starts with a complete JPEG header (a file of tables alone answers false).
bool IsFormatFile(const std::wstring& path);

} // namespace QVTJPEG
