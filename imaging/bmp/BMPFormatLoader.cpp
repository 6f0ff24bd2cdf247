/*
 * Supplies the BMP bodies of the frame's step-wise decode and forwards the module's public entry
 * points to the frame. OpenDecoder reads the headers into the record. StartWork checks the file
 * length, allocates the rows and sets the row size. RowsWork is called repeatedly and reads a few
 * rows at a time until done, and FinishWork hands the header and rows to the caller. Each step
 * relies on the record state that the step before it left.
 */
#include "imaging/bmp/BMPFormatLoader.h"
#include "foundation/io/QuorIOMessages.h"
#include "imaging/bmp/BMPDecoder.h"
#include "imaging/bmp/BMPMessages.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace QVTBMP {
namespace {

// The bytes the record's file holds after its position; false when it cannot tell.
bool RemainingBytes(QuorIO::QuorIOBase& file, std::uint64_t& remaining) {
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    if (!file.GetPosition(position).IsSuccess() || !file.GetSize(size).IsSuccess())
        return false;
    remaining = size > position ? size - position : 0;
    return true;
}

std::shared_ptr<BITMAPINFO> NewHeader() {
    BITMAPINFO* info = new (std::nothrow) BITMAPINFO{};
    if (info == nullptr)
        return {};
    try {
        return std::shared_ptr<BITMAPINFO>(info);
    } catch (const std::bad_alloc&) {
        return {}; // the shared pointer has freed the block
    }
}

} // namespace

std::wstring BMPFormat::GetMessageText(std::int32_t code) {
    return QVTBMP::GetMessageText(code);
}

bool BMPFormat::IsFormatFile(const std::wstring& path) {
    return QVTBMP::IsFormatFile(path);
}

ReturnStatusPoolPtr BMPFormat::LoadFromFile(const std::wstring& path,
                                            std::shared_ptr<BITMAPINFO>& header,
                                            QVTImaging::PixelBuffer& bits) {
    return QVTBMP::LoadFromFile(path, header, bits);
}

ReturnStatusPoolPtr BMPFormat::OpenDecoder(ImageData& record) {
    record.info = BITMAPINFO{};
    // No palette is passed because images under 24 bits are refused just below; the stream is left
    // at the first pixel row, where RowsWork reads on.
    if (!ReadBitmapHeaders(record.file, record.info, nullptr))
        return Failure(NotBMPFile);
    if (record.info.bmiHeader.biBitCount < 24)
        return Failure(DepthTooLow);
    return SuccessStatus();
}

void BMPFormat::CloseDecoder(ImageData&) {
    // No decoder state: the file closes with the record.
}

ReturnStatusPoolPtr BMPFormat::StartWork(ImageData& record) {
    const BITMAPINFOHEADER& header = record.info.bmiHeader;
    if (header.biWidth <= 0 || header.biHeight <= 0 || header.biBitCount == 0 ||
        header.biSizeImage == 0)
        return Failure(LoadFailed);
    std::uint64_t remaining = 0;
    // A file too short for its rows fails before allocation, while a file that cannot report its
    // size or position goes on and relies on the reads.
    if (RemainingBytes(record.file, remaining) && remaining < header.biSizeImage) {
        ReturnStatusPoolPtr shortRead =
            QuorIO::MakeIOStatus(QuorIO::ShortRead, StatusArgument(remaining));
        return Failure(LoadFailed, shortRead);
    }
    QVTImaging::PixelBuffer bits = QVTImaging::PixelBuffer::Allocate(header.biSizeImage);
    if (!bits)
        return Failure(OutOfMemory);
    record.bits = std::move(bits);
    record.rowsDone = 0;
    // biSizeImage was set to stride times height at open, so the division gives the stride
    // exactly; example: 3600 bytes over a height of 12 give 300 bytes per row.
    record.rowSize = header.biSizeImage / static_cast<std::uint32_t>(header.biHeight);
    return SuccessStatus();
}

ReturnStatusPoolPtr BMPFormat::RowsWork(ImageData& record, bool& done) {
    done = false;
    if (!record.bits)
        return Failure(ImageDataNotFound);
    const std::uint32_t height = static_cast<std::uint32_t>(record.info.bmiHeader.biHeight);
    // At most RowsPerStep rows per call. Example: a height of 7 reads 3, then 3, then 1 row, and a
    // call after the last row reads none.
    const std::uint32_t rows =
        record.rowsDone < height ? std::min(RowsPerStep, height - record.rowsDone) : 0;
    const std::uint64_t offset = std::uint64_t{record.rowsDone} * record.rowSize;
    const std::uint64_t size = std::uint64_t{rows} * record.rowSize;
    // The 64-bit offset and size are checked against the buffer before the read, so the read lands
    // only inside the allocated rows.
    if (!record.bits.Covers(offset + size))
        return Failure(ImageDataNotFound);
    std::uint32_t count = static_cast<std::uint32_t>(size);
    ReturnStatusPoolPtr status = record.file.ReadValue(record.bits.get() + offset, count);
    if (!status.IsSuccess())
        return Failure(LoadFailed, status);
    record.rowsDone += rows;
    // A halt keeps the rows this step read and sets done, then reports ProcessingHalted so the
    // caller stops stepping.
    done = record.halt || record.rowsDone >= height;
    if (record.halt)
        return Failure(ProcessingHalted);
    return SuccessStatus();
}

ReturnStatusPoolPtr BMPFormat::FinishWork(ImageData& record, std::shared_ptr<BITMAPINFO>& header,
                                          QVTImaging::PixelBuffer& bits) {
    if (!record.bits)
        return Failure(ImageDataNotFound);
    // A header block the caller already holds is reused and overwritten in place, so anything else
    // sharing that block sees the new header too.
    std::shared_ptr<BITMAPINFO> block = header ? header : NewHeader();
    if (!block) {
        bits.reset();
        return Failure(OutOfMemory);
    }
    std::memcpy(block.get(), &record.info, sizeof(BITMAPINFO));
    header = std::move(block);
    // bits is assigned from the record's buffer, which the record still holds after this step.
    bits = record.bits;
    return SuccessStatus();
}

// The free functions below forward to the frame instantiated for this module, so callers reach it
// without naming the frame type.
ReturnStatusPoolPtr ValidateImageHandle(ImageHandle handle) {
    return BMPFrame::ValidateImageHandle(handle);
}

ReturnStatusPoolPtr OpenImageRecord(const std::wstring& path, ImageHandle& handle) {
    return BMPFrame::OpenImageRecord(path, handle);
}

void CloseImage(ImageHandle handle) {
    BMPFrame::CloseImage(handle);
}

ReturnStatusPoolPtr StartDecode(ImageHandle handle) {
    return BMPFrame::StartDecode(handle);
}

ReturnStatusPoolPtr DecodeRows(ImageHandle handle, bool& done) {
    return BMPFrame::DecodeRows(handle, done);
}

ReturnStatusPoolPtr FinishDecode(ImageHandle handle, std::shared_ptr<BITMAPINFO>& header,
                                 QVTImaging::PixelBuffer& bits) {
    return BMPFrame::FinishDecode(handle, header, bits);
}

DWORD WorkerThreadProc(LPVOID argument) {
    return BMPFrame::WorkerThreadProc(argument);
}

void OnJobFinished(LoadBMP* owner) {
    BMPFrame::OnJobFinished(owner);
}

ReturnStatusPoolPtr PoolResultToStatus(ThreadPoolResult result) {
    return BMPFrame::PoolResultToStatus(result);
}

} // namespace QVTBMP

// Instantiates the frame templates for BMPFormat here, so other files use them through the aliases
// without instantiating them again.
template class QVTImaging::FormatLoader<QVTBMP::BMPFormat>;
template class QVTImaging::FormatLoaderAsync<QVTBMP::BMPFormat>;
template class QVTImaging::FormatFrame<QVTBMP::BMPFormat>;

// These give code outside the namespace the frame's module-wide image map, its lock and its worker
// pool for BMP.
QVTBMP::BMPFrame::ImageMap& bmpImageMap() {
    return QVTBMP::BMPFrame::Images();
}

SemaphoreHandleManager& bmpImageMapLock() {
    return QVTBMP::BMPFrame::ImagesLock();
}

QVTBMP::BMPFrame::Pool& bmpThreadPool() {
    return QVTBMP::BMPFrame::WorkerPool();
}
