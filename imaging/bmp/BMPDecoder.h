// Reading Windows BMP files: uncompressed, bottom-up images of 8, 16, 24 or 32 bits per pixel.
// 8- and 16-bit images are widened to 24 bits; 24- and 32-bit images are kept as they are.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "foundation/geometry/XYPair.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QVTBMP {

inline constexpr WORD BitmapFileType = 0x4D42; // "BM"
inline constexpr std::uint32_t FileHeaderSize = 14;
inline constexpr std::uint32_t PaletteEntries = 256;

// Reads and checks the file header and the bitmap header (with its first colour entry) at the
// stream's position, reads an 8-bit file's palette when palette (256 entries) is given, sets
// biSizeImage to height x stride and leaves the stream at the first pixel row. False for a
// header this reader does not take: not "BM", biSize other than 40, a size of 0 or below (a
// top-down image included), a bit count other than 8, 16, 24 or 32, compression, a palette of
// more than 256 entries, or pixel rows beyond the pixel buffer cap.
bool ReadBitmapHeaders(QuorIO::QuorIOBase& stream, BITMAPINFO& info, RGBQUAD* palette);

// Decodes the image at the stream's position. 25001 no memory; 25005 a header not taken;
// 25010 over the stream's status when the pixel rows cannot be read, or over the widening's
// failure. header and bits change only on success.
ReturnStatusPoolPtr DecodeImage(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& header,
                                QVTImaging::PixelBuffer& bits);
// DecodeImage; a failure is 25010 over it.
ReturnStatusPoolPtr LoadFromStream(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& header,
                                   QVTImaging::PixelBuffer& bits);
// Opens the file for reading (a failure is 25010 over the stream's status) and decodes it.
ReturnStatusPoolPtr LoadFromFile(const std::wstring& path, std::shared_ptr<BITMAPINFO>& header,
                                 QVTImaging::PixelBuffer& bits);
// The size and bit count from the file's headers; false, outputs unchanged, when the file
// cannot be read as a BMP image.
bool GetImageInfo(const std::wstring& path, XYPair<unsigned int>& size, int& bitCount);
// True when the file starts with the 14-byte file header of signature "BM".
bool IsFormatFile(const std::wstring& path);

} // namespace QVTBMP
