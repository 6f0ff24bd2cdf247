/*
 * Supplies the JPEG traits that the generic format frame calls to open an image, decode it step by
 * step and close it, and forwards the module's free functions to that frame. OpenDecoder reads the
 * header, StartWork starts decompression and allocates the rows, RowsWork reads one scanline per
 * call until done, and FinishWork builds the header and hands out the rows. CloseDecoder ends the
 * library object. The explicit instantiations at the end emit the frame templates for these traits
 * here.
 */
#include "imaging/jpeg/JPEGFormatLoader.h"
#include "imaging/core/DibConversion.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "imaging/jpeg/JPEGMessages.h"
#include "imaging/jpeg/internal/JPEGDecompressor.h"
#include "imaging/jpeg/internal/JPEGLibrary.h"

#include <new>

namespace QVTJPEG {
namespace {

// Makes a zeroed BITMAPINFO behind a shared pointer and returns null instead of throwing when
// memory runs out, so FinishWork can report 23001.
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

// The row and finish steps run only once StartWork has started the decompression and stored the
// pixel buffer.
bool IsDecoding(const jpegImageData& record) {
    return record.decompressor->IsStarted() && record.decompressor->IsCreated() && record.bits;
}

} // namespace

// A nothrow allocation leaves the decompressor null when there is no memory; OpenDecoder then
// answers 23001.
jpegImageData::jpegImageData() : decompressor(new (std::nothrow) JpegDecompressor()) {}

jpegImageData::~jpegImageData() = default;

std::wstring JPEGFormat::GetMessageText(std::int32_t code) {
    return QVTJPEG::GetMessageText(code);
}

bool JPEGFormat::IsFormatFile(const std::wstring& path) {
    return QVTJPEG::IsFormatFile(path);
}

ReturnStatusPoolPtr JPEGFormat::LoadFromFile(const std::wstring& path,
                                             std::shared_ptr<BITMAPINFO>& header,
                                             QVTImaging::PixelBuffer& bits) {
    return QVTJPEG::LoadFromFile(path, header, bits);
}

ReturnStatusPoolPtr JPEGFormat::OpenDecoder(ImageData& record) {
    if (!record.decompressor)
        return Failure(OutOfMemory);
    // A header that is not a complete image, or an output other than 1, 3 or 4 components, fails
    // here. The library object is destroyed so that nothing stays open.
    if (!record.decompressor->ReadHeader(record.file) || !record.decompressor->HasDibLayout()) {
        record.decompressor->Destroy();
        return Failure(NotJPEGFile);
    }
    return SuccessStatus();
}

// Finish runs only when every row was read; otherwise Destroy drops the object unfinished. Finish
// already destroys the object, so the Destroy after it then has nothing left to do.
void JPEGFormat::CloseDecoder(ImageData& record) {
    // Finishing a decompression with rows still unread is a library error.
    if (record.decompressor->IsStarted() && record.decompressor->AllRowsRead())
        record.decompressor->Finish();
    record.decompressor->Destroy();
}

ReturnStatusPoolPtr JPEGFormat::StartWork(ImageData& record) {
    // The size check comes before Start, so an image too big for a pixel buffer never begins
    // decompressing. For example, 1000 x 1000 at 3 components needs 3,000,000 bytes.
    if (record.decompressor->ImageSize() > QVTImaging::MaxPixelBufferBytes)
        return Failure(OutOfMemory);
    if (!record.decompressor->Start())
        return Failure(LoadFailed);
    // The output size is fixed once Start has run, so the stored stride matches every row
    // ReadNextRow writes.
    record.stride = record.decompressor->Stride();
    record.rowsDone = 0;
    QVTImaging::PixelBuffer bits =
        QVTImaging::PixelBuffer::Allocate(record.decompressor->ImageSize());
    if (!bits)
        return Failure(OutOfMemory);
    // The buffer goes into the record only after it is allocated, so IsDecoding stays false after
    // a failed start.
    record.bits = std::move(bits);
    return SuccessStatus();
}

ReturnStatusPoolPtr JPEGFormat::RowsWork(ImageData& record, bool& done) {
    done = false;
    if (!IsDecoding(record))
        return Failure(ImageDataNotFound);
    // A halted record reads nothing more.
    if (!record.halt) {
        // The source never suspends: a scanline that does not come would never come.
        if (!record.decompressor->ReadNextRow(record.bits))
            return Failure(LoadFailed);
        ++record.rowsDone;
    }
    // With a height of 3, the third successful call sets done. A halted record is done at once but
    // reports 23022.
    done = record.halt || record.rowsDone >= record.decompressor->Height();
    if (record.halt)
        return Failure(ProcessingHalted);
    return SuccessStatus();
}

ReturnStatusPoolPtr JPEGFormat::FinishWork(ImageData& record, std::shared_ptr<BITMAPINFO>& header,
                                           QVTImaging::PixelBuffer& bits) {
    if (!IsDecoding(record))
        return Failure(ImageDataNotFound);
    std::shared_ptr<BITMAPINFO> block = NewHeader();
    if (!block)
        return Failure(OutOfMemory);
    // The header carries the file's density converted to pixels per metre, and its bit count is 8
    // x the components.
    record.decompressor->FillHeader(*block, true);
    QVTImaging::PixelBuffer rows = record.bits;
    // A grey image comes out as an 8-bit DIB and is widened to 24 bits with the grey palette. If
    // that fails, the outputs are left unchanged.
    if (record.decompressor->Components() == 1) {
        RGBQUAD palette[256];
        BuildDibPalette(palette);
        ReturnStatusPoolPtr status = QVTImaging::ConvertDibTo24Bit(block, rows, palette);
        if (!status.IsSuccess())
            return status;
    }
    // The outputs are set only here, after every step has succeeded.
    header = std::move(block);
    bits = std::move(rows);
    return SuccessStatus();
}

// These free functions forward straight to the frame's static members for this format.
ReturnStatusPoolPtr ValidateImageHandle(ImageHandle handle) {
    return JPEGFrame::ValidateImageHandle(handle);
}

ReturnStatusPoolPtr OpenImageRecord(const std::wstring& path, ImageHandle& handle) {
    return JPEGFrame::OpenImageRecord(path, handle);
}

void CloseImage(ImageHandle handle) {
    JPEGFrame::CloseImage(handle);
}

ReturnStatusPoolPtr StartDecode(ImageHandle handle) {
    return JPEGFrame::StartDecode(handle);
}

ReturnStatusPoolPtr DecodeRows(ImageHandle handle, bool& done) {
    return JPEGFrame::DecodeRows(handle, done);
}

ReturnStatusPoolPtr FinishDecode(ImageHandle handle, std::shared_ptr<BITMAPINFO>& header,
                                 QVTImaging::PixelBuffer& bits) {
    return JPEGFrame::FinishDecode(handle, header, bits);
}

DWORD WorkerThreadProc(LPVOID argument) {
    return JPEGFrame::WorkerThreadProc(argument);
}

void OnJobFinished(LoadJPEG* owner) {
    JPEGFrame::OnJobFinished(owner);
}

ReturnStatusPoolPtr PoolResultToStatus(ThreadPoolResult result) {
    return JPEGFrame::PoolResultToStatus(result);
}

} // namespace QVTJPEG

// Explicit instantiations emit the loader, async loader and frame code for JPEGFormat in this
// translation unit.
template class QVTImaging::FormatLoader<QVTJPEG::JPEGFormat>;
template class QVTImaging::FormatLoaderAsync<QVTJPEG::JPEGFormat>;
template class QVTImaging::FormatFrame<QVTJPEG::JPEGFormat>;

// Global accessors to the frame's image map, its lock and its worker pool.
QVTJPEG::JPEGFrame::ImageMap& jpegImageMap() {
    return QVTJPEG::JPEGFrame::Images();
}

SemaphoreHandleManager& jpegImageMapLock() {
    return QVTJPEG::JPEGFrame::ImagesLock();
}

QVTJPEG::JPEGFrame::Pool& jpegThreadPool() {
    return QVTJPEG::JPEGFrame::WorkerPool();
}
