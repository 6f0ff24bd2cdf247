// One libjpeg decompression over a stream: header, start, rows into a bottom-up DIB, finish.
//
// The whole-image decoder runs it from start to end; the step-wise decoding of the format
// frame keeps one in its image record and reads one row per step. Output rows are blue,
// green, red for colour files (the library writes that order directly), one byte for grey
// files, and for CMYK and YCCK files the colours their inverted inks mean (each of cyan,
// magenta and yellow times black, as stored) as blue, green, red and an opaque fourth byte.
// Library errors leave as JpegLibraryError; the library object is then gone, and IsCreated
// answers false.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/jpeg/internal/JPEGLibrary.h"
#include "platform/gdi.h"

#include <cstdint>

namespace QVTJPEG {

class JpegDecompressor {
public:
    JpegDecompressor();
    // Destroys the library object without finishing it.
    ~JpegDecompressor();
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;

    // Creates the library object over the stream at its current position, reads the header up
    // to the first scan and works out the output size. False when the header is incomplete.
    bool ReadHeader(QuorIO::QuorIOBase& stream);
    // True for output of 1, 3 or 4 components, the layouts a DIB can hold.
    bool HasDibLayout() const;
    // Starts the decompression; false when the library did not start it.
    bool Start();

    std::uint32_t Width() const { return cinfo_.output_width; }
    std::uint32_t Height() const { return cinfo_.output_height; }
    int Components() const { return cinfo_.output_components; }
    WORD BitCount() const { return static_cast<WORD>(8 * Components()); }
    // Bytes per DIB row: width x components, rounded up to a multiple of 4.
    std::uint64_t Stride() const;
    // Stride x height: the bytes of the decoded image.
    std::uint64_t ImageSize() const;
    std::uint32_t RowsDone() const { return rowsDone_; }
    bool AllRowsRead() const { return rowsDone_ >= Height(); }

    // Reads the next scanline into its bottom-up row of bits and zeroes the row's padding.
    // False when no row came (the source never suspends, so none would come later), or when
    // bits cannot hold the image.
    bool ReadNextRow(const QVTImaging::PixelBuffer& bits);
    // Reads the next scanline into a row of Width() x Components() bytes, in the DIB's order.
    bool ReadRowInto(BYTE* row);
    // Passes over count scanlines without reading them out; false when fewer remain.
    bool SkipRows(std::uint32_t count);
    // Zeroes every row that no scanline has reached.
    void ZeroUnreadRows(const QVTImaging::PixelBuffer& bits) const;
    // The decoded bitmap's header. Pixels per metre are 0, or with densityFromFile the file's
    // density converted from its unit (dots per inch or per centimetre; no unit gives 0).
    void FillHeader(BITMAPINFO& info, bool densityFromFile) const;

    // Reads on to the end of the image, then destroys the library object.
    void Finish();
    // Destroys the library object when it still exists.
    void Destroy();
    bool IsCreated() const { return created_ && cinfo_.mem != nullptr; }
    bool IsStarted() const { return started_ && IsCreated(); }

private:
    j_common_ptr Common();

    jpeg_decompress_struct cinfo_{};
    JpegErrorManager error_{};
    bool created_ = false;
    bool started_ = false;
    bool reverseComponents_ = false; // the library's output order is not blue, green, red
    bool inks_ = false;              // the library's output is inverted CMYK
    std::uint32_t rowsDone_ = 0;
};

} // namespace QVTJPEG
