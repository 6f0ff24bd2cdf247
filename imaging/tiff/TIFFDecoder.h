// Whole-image TIFF decoding into a bottom-up DIB, header reads, and the TIFF file test.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <memory>
#include <string>

namespace QVTTIFF {

// Decodes the first image of the TIFF at the stream's current position through libtiff's RGBA
// conversion. Palette and RGB files give 32 bits per pixel (alpha 255 without an alpha
// sample), other files of three 8-bit samples 24 and any other layout of three or more
// samples 32. The stream is only read, whatever it allows. The outputs are set only on
// success. 24005 not a TIFF; 24020 fewer than 3 samples (other than palette and RGB); 24001
// no memory, or an image beyond the pixel buffer cap; 24010 the pixels cannot be read;
// 24002 an exception.
ReturnStatusPoolPtr DecodeImage(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& header,
                                QVTImaging::PixelBuffer& bits);
// DecodeImage; a failure is 24010 over it.
ReturnStatusPoolPtr LoadFromStream(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& header,
                                   QVTImaging::PixelBuffer& bits);
// Opens the file for reading (a failure is 24010 over the stream's status) and decodes it.
ReturnStatusPoolPtr LoadFromFile(const std::wstring& path, std::shared_ptr<BITMAPINFO>& header,
                                 QVTImaging::PixelBuffer& bits);
// The size and SamplesPerPixel x BitsPerSample of the file's first image (8 for an 8-bit
// palette file); false, outputs unchanged, when the file cannot be read as a TIFF.
bool GetImageInfo(const std::wstring& path, XYPair<unsigned int>& size, int& bitCount);
// The same for the TIFF that starts at the stream's position.
bool GetImageInfo(QuorIO::QuorIOBase& stream, XYPair<unsigned int>& size, int& bitCount);
// True when libtiff opens the file and its first directory has a width and a length.
bool IsFormatFile(const std::wstring& path);

} // namespace QVTTIFF
