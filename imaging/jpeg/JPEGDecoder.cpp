/*
 * Decodes JPEG data from a file or stream into a BITMAPINFO header and pixel buffer, either whole
 * or cut down to a ShrinkPlan's rows and columns. It also reads a file's size and bit count, or
 * tests whether a file is JPEG at all. Decode and DecodeShrunk do the work through
 * JpegDecompressor and hand their result to Deliver, which widens one-component images to 24 bits.
 * The public functions open files for shared reading and turn any exception into ExceptionCaught
 * or false.
 */
#include "imaging/jpeg/JPEGDecoder.h"
#include "foundation/io/QuorFile.h"
#include "imaging/core/DibConversion.h"
#include "imaging/jpeg/JPEGMessages.h"
#include "imaging/jpeg/internal/JPEGDecompressor.h"
#include "platform/file.h"

#include <cstring>
#include <new>
#include <vector>

namespace QVTJPEG {
namespace {

// Returns an empty pointer instead of throwing when either the BITMAPINFO or the shared pointer's
// control block cannot be allocated, so callers test one null for both.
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

// Each step runs only after the previous one succeeded, so the status is the first failure or the
// open's result.
ReturnStatusPoolPtr OpenForReading(QuorIO::QuorFile& file, const std::wstring& path) {
    ReturnStatusPoolPtr status = file.SetPath(path);
    if (status.IsSuccess())
        status = file.SetAccess(GENERIC_READ);
    if (status.IsSuccess())
        status = file.SetShareMode(FILE_SHARE_READ);
    if (status.IsSuccess())
        status = file.Open();
    return status;
}

// Widens a decoded grey image to 24 bits through the grey ramp.
ReturnStatusPoolPtr ExpandGrey(std::shared_ptr<BITMAPINFO>& header, QVTImaging::PixelBuffer& bits) {
    RGBQUAD palette[256];
    BuildDibPalette(palette);
    return QVTImaging::ConvertDibTo24Bit(header, bits, palette);
}

// Hands out a decoded DIB, a grey one widened to 24 bits first.
ReturnStatusPoolPtr Deliver(bool grey, std::shared_ptr<BITMAPINFO>& header,
                            QVTImaging::PixelBuffer& bits, std::shared_ptr<BITMAPINFO>& headerOut,
                            QVTImaging::PixelBuffer& bitsOut) {
    // The out parameters change only after a successful conversion; on failure the caller's header
    // and bits keep their old values.
    if (grey) {
        ReturnStatusPoolPtr status = ExpandGrey(header, bits);
        if (!status.IsSuccess())
            return status;
    }
    headerOut = std::move(header);
    bitsOut = std::move(bits);
    return SuccessStatus();
}

ReturnStatusPoolPtr Decode(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& headerOut,
                           QVTImaging::PixelBuffer& bitsOut) {
    JpegDecompressor decompressor;
    // A header with no DIB layout is reported as not JPEG, not as a load failure.
    if (!decompressor.ReadHeader(stream) || !decompressor.HasDibLayout())
        return Failure(NotJPEGFile);
    // The size is checked before Start and before any allocation, so an oversized image costs no
    // buffer.
    if (decompressor.ImageSize() > QVTImaging::MaxPixelBufferBytes)
        return Failure(OutOfMemory);
    if (!decompressor.Start())
        return Failure(NotJPEGFile);

    std::shared_ptr<BITMAPINFO> header = NewHeader();
    QVTImaging::PixelBuffer bits = QVTImaging::PixelBuffer::Allocate(decompressor.ImageSize());
    if (!header || !bits)
        return Failure(OutOfMemory);
    decompressor.FillHeader(*header, false);
    // The source never suspends: a scanline that does not come would never come. (Data that
    // ends early still gives every row, the source supplying an end-of-image marker.)
    for (std::uint32_t row = 0; row < decompressor.Height(); ++row) {
        // A row that fails ends the decode with LoadFailed, and the local header and bits are
        // dropped.
        if (!decompressor.ReadNextRow(bits))
            return Failure(LoadFailed);
    }
    const bool grey = decompressor.Components() == 1;
    decompressor.Finish();

    return Deliver(grey, header, bits, headerOut, bitsOut);
}

// Decodes the plan's rows and columns of the image; the rows between them are passed over.
ReturnStatusPoolPtr DecodeShrunk(QuorIO::QuorIOBase& stream, const QVTImaging::ShrinkPlan& plan,
                                 std::shared_ptr<BITMAPINFO>& headerOut,
                                 QVTImaging::PixelBuffer& bitsOut) {
    JpegDecompressor decompressor;
    if (!decompressor.ReadHeader(stream) || !decompressor.HasDibLayout())
        return Failure(NotJPEGFile);
    // Only the last planned row and column are compared with the image, so the plan must list them
    // in ascending order; a plan with more entries than its own height or width is refused as
    // well.
    if (plan.rows.size() > plan.height || plan.columns.size() > plan.width ||
        (!plan.rows.empty() && plan.rows.back() >= decompressor.Height()) ||
        (!plan.columns.empty() && plan.columns.back() >= decompressor.Width()))
        return Failure(LoadFailed);
    if (!decompressor.Start())
        return Failure(NotJPEGFile);

    const auto components = static_cast<std::uint32_t>(decompressor.Components());
    // Each output row is padded to a multiple of four bytes: a plan width of 10 with 3 components
    // gives 30 bytes, rounded up to 32.
    const std::uint64_t stride = (std::uint64_t{plan.width} * components + 3) & ~std::uint64_t{3};
    std::shared_ptr<BITMAPINFO> header = NewHeader();
    QVTImaging::PixelBuffer bits = QVTImaging::PixelBuffer::Allocate(stride * plan.height);
    std::vector<BYTE> row(std::size_t{decompressor.Width()} * components);
    if (!header || !bits)
        return Failure(OutOfMemory);
    std::memset(bits.get(), 0xFF, bits.size()); // rows no line of the plan reaches stay white
    *header = BITMAPINFO{};
    // The header takes the plan's width and height rather than the source size, with the
    // decompressor's bit count.
    header->bmiHeader = QVTImaging::MakeBitmapHeader(
        plan.width, static_cast<std::int32_t>(plan.height), decompressor.BitCount());
    // Target row 0 lands in the last buffer row: with a plan height of 4, targets 0 to 3 go to
    // buffer rows 3, 2, 1 and 0.
    for (std::uint32_t target = 0; target < plan.rows.size(); ++target) {
        // Before each read, the decompressor skips from the rows already consumed up to the next
        // planned row.
        if (!decompressor.SkipRows(plan.rows[target] - decompressor.RowsDone()) ||
            !decompressor.ReadRowInto(row.data()))
            return Failure(LoadFailed);
        QVTImaging::CopyKeptPixels(row.data(), plan.columns, components,
                                   bits.get() + (plan.height - target - 1) * stride);
    }
    const bool grey = components == 1;
    // Destroy is called rather than Finish; rows after the last planned one are left unread.
    decompressor.Destroy();

    return Deliver(grey, header, bits, headerOut, bitsOut);
}

} // namespace

// A failure to open and a failure to decode both come back as LoadFailed wrapping the cause.
ReturnStatusPoolPtr LoadShrunkFromFile(const std::wstring& path, const QVTImaging::ShrinkPlan& plan,
                                       std::shared_ptr<BITMAPINFO>& header,
                                       QVTImaging::PixelBuffer& bits) {
    try {
        QuorIO::QuorFile file;
        ReturnStatusPoolPtr status = OpenForReading(file, path);
        if (status.IsSuccess())
            status = DecodeShrunk(file, plan, header, bits);
        if (!status.IsSuccess())
            return Failure(LoadFailed, status);
        return SuccessStatus();
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

ReturnStatusPoolPtr DecodeImage(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& header,
                                QVTImaging::PixelBuffer& bits) {
    try {
        return Decode(stream, header, bits);
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

ReturnStatusPoolPtr LoadFromStream(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& header,
                                   QVTImaging::PixelBuffer& bits) {
    ReturnStatusPoolPtr status = DecodeImage(stream, header, bits);
    if (!status.IsSuccess())
        return Failure(LoadFailed, status);
    return SuccessStatus();
}

// Only a failure to open is wrapped in LoadFailed here; a decode failure is returned as
// DecodeImage gave it.
ReturnStatusPoolPtr LoadFromFile(const std::wstring& path, std::shared_ptr<BITMAPINFO>& header,
                                 QVTImaging::PixelBuffer& bits) {
    try {
        QuorIO::QuorFile file;
        ReturnStatusPoolPtr status = OpenForReading(file, path);
        if (!status.IsSuccess())
            return Failure(LoadFailed, status);
        return DecodeImage(file, header, bits);
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

bool GetImageInfo(const std::wstring& path, XYPair<unsigned int>& size, int& bitCount) {
    try {
        QuorIO::QuorFile file;
        return OpenForReading(file, path).IsSuccess() && GetImageInfo(file, size, bitCount);
    } catch (...) {
        return false;
    }
}

// Only the header is read, with no DIB-layout check, so this can report size and bit count for a
// file Decode refuses.
bool GetImageInfo(QuorIO::QuorIOBase& stream, XYPair<unsigned int>& size, int& bitCount) {
    try {
        JpegDecompressor decompressor;
        if (!decompressor.ReadHeader(stream))
            return false;
        size = XYPair<unsigned int>(decompressor.Width(), decompressor.Height());
        bitCount = decompressor.BitCount();
        return true;
    } catch (...) {
        return false;
    }
}

bool IsFormatFile(const std::wstring& path) {
    try {
        QuorIO::QuorFile file;
        if (!OpenForReading(file, path).IsSuccess())
            return false;
        // The library is used directly with require_image FALSE, so only JPEG_HEADER_OK counts: a
        // tables-only stream, or a call that never reaches jpeg_read_header, leaves result at some
        // other value.
        jpeg_decompress_struct cinfo{};
        JpegErrorManager error;
        cinfo.err = InitJpegErrorManager(&error);
        int result = JPEG_SUSPENDED;
        CallJpegLibrary(reinterpret_cast<j_common_ptr>(&cinfo), [&] {
            jpeg_create_decompress(&cinfo);
            SetStreamSource(&cinfo, file);
            result = jpeg_read_header(&cinfo, FALSE);
        });
        jpeg_destroy_decompress(&cinfo);
        return result == JPEG_HEADER_OK;
    } catch (...) {
        return false; // a library error has destroyed the library object
    }
}

} // namespace QVTJPEG
