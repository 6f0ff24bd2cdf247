/*
 * Carries out the JPEG steps of step-wise decoding on a decompressor and the record's pixel
 * buffer: open reads the header, start checks the size and allocates the rows, the row step is
 * called again and again until done, and finish builds a header and hands out the bits. Each step
 * answers a status and never throws, since any exception ends as ExceptionCaught. The row and
 * finish steps first check that the decompressor has started and that the buffer covers the image,
 * so a call out of order answers ImageDataNotFound.
 */
#include "imaging/jpeg/internal/JPEGSteps.h"
#include "imaging/core/DibConversion.h"
#include "imaging/jpeg/JPEGMessages.h"

#include <new>

namespace QVTJPEG {
namespace {

// Allocates a zeroed header without throwing; an empty pointer means no memory, which the caller
// answers as OutOfMemory.
std::shared_ptr<BITMAPINFO> NewHeader() {
    BITMAPINFO* info = new (std::nothrow) BITMAPINFO{};
    if (!info)
        return {};
    try {
        return std::shared_ptr<BITMAPINFO>(info);
    } catch (const std::bad_alloc&) {
        return {}; // the shared pointer has freed the block
    }
}

} // namespace

ReturnStatusPoolPtr OpenDecoderStep(JpegDecompressor& decompressor, QuorIO::QuorIOBase& file) {
    try {
        if (decompressor.ReadHeader(file) && decompressor.HasDibLayout())
            return SuccessStatus();
        // Destroying here means the decompressor holds no library state after a NotJPEGFile
        // answer.
        decompressor.Destroy();
        return Failure(NotJPEGFile);
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

ReturnStatusPoolPtr StartDecodeStep(JpegDecompressor& decompressor, QVTImaging::PixelBuffer& bits) {
    try {
        // The size is checked before Start when the decompressor exists, so an image over the
        // pixel buffer cap answers OutOfMemory without starting the decompression.
        if (decompressor.IsCreated() && decompressor.ImageSize() > QVTImaging::MaxPixelBufferBytes)
            return Failure(OutOfMemory);
        if (!decompressor.Start())
            return Failure(LoadFailed);
        bits = QVTImaging::PixelBuffer::Allocate(decompressor.ImageSize());
        if (!bits)
            return Failure(OutOfMemory);
        return SuccessStatus();
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

ReturnStatusPoolPtr DecodeRowStep(JpegDecompressor& decompressor,
                                  const QVTImaging::PixelBuffer& bits, bool halt, bool& done) {
    done = false;
    try {
        if (!decompressor.IsStarted() || !bits.Covers(decompressor.ImageSize()))
            return Failure(ImageDataNotFound);
        // Halt is tested only after the checks above, so a halted call before the start step still
        // answers ImageDataNotFound and leaves done false.
        if (halt) {
            done = true;
            return Failure(ProcessingHalted);
        }
        // The source never suspends: a scanline that does not come would never come.
        if (!decompressor.ReadNextRow(bits)) {
            done = true;
            return Failure(LoadFailed);
        }
        // done turns true only on the call that reads the last row, so the caller keeps calling
        // until then.
        done = decompressor.AllRowsRead();
        return SuccessStatus();
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

ReturnStatusPoolPtr FinishDecodeStep(JpegDecompressor& decompressor,
                                     const QVTImaging::PixelBuffer& recordBits,
                                     std::shared_ptr<BITMAPINFO>& header,
                                     QVTImaging::PixelBuffer& bits) {
    try {
        if (!decompressor.IsStarted() || !recordBits.Covers(decompressor.ImageSize()))
            return Failure(ImageDataNotFound);
        std::shared_ptr<BITMAPINFO> newHeader = NewHeader();
        if (!newHeader)
            return Failure(OutOfMemory);
        decompressor.FillHeader(*newHeader, true);
        // Rows that no row step reached are zeroed in the record's own buffer, so a halted or
        // failed decode still hands out defined pixels.
        decompressor.ZeroUnreadRows(recordBits);
        QVTImaging::PixelBuffer newBits = recordBits;
        // One component means grey: the grey ramp palette lets the conversion widen each 8-bit
        // value to 24 bits.
        if (decompressor.Components() == 1) {
            RGBQUAD palette[256];
            BuildDibPalette(palette);
            ReturnStatusPoolPtr status = QVTImaging::ConvertDibTo24Bit(newHeader, newBits, palette);
            if (!status.IsSuccess())
                return status;
        }
        // The caller's header and bits are assigned only after every step has succeeded, so on any
        // failure they stay as they were.
        header = std::move(newHeader);
        bits = std::move(newBits);
        return SuccessStatus();
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

} // namespace QVTJPEG
