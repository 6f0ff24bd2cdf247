/*
 * Decodes a TIFF step by step into a bottom-up DIB for the format-module frame. OpenDecoder opens
 * libtiff over the record's file. StartWork begins libtiff's RGBA reader, reads the tags and
 * allocates the bitmap along with either a one-strip raster or a whole-image raster. Each RowsWork
 * call then converts one strip into its bitmap rows, or converts the whole image in a single call.
 * FinishWork ends the RGBA state and shares the bitmap out with a new header. The RGBA state is
 * always ended before the libtiff handle closes, because ending it frees memory through the
 * handle.
 */
#include "imaging/tiff/TIFFFormatLoader.h"
#include "imaging/tiff/TIFFDecoder.h"
#include "imaging/tiff/TIFFMessages.h"
#include "imaging/tiff/internal/TIFFRaster.h"
#include "imaging/tiff/internal/TIFFReadState.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace QVTTIFF {
namespace {

// libtiff's RGBA rasters hold one packed 32-bit value per pixel.
constexpr std::uint64_t kRasterPixelBytes = 4;

// The start step has allocated what the row and finish steps work on.
bool IsStarted(const tiffImageData& record) {
    // RowsWork and FinishWork both rely on this test, so they refuse to run before a successful
    // StartWork and after a failed StartWork has reset the fields.
    if (!record.libtiff->tiff || record.width == 0 || record.height == 0)
        return false;
    if (!record.bits.Covers(record.stride * record.height))
        return false;
    // In whole-image mode the bitmap itself must hold the full 4-byte-per-pixel raster, because it
    // is converted in place.
    if (record.rowsPerStrip == 0)
        return record.bits.Covers(std::uint64_t{record.width} * record.height * kRasterPixelBytes);
    return record.stripBuffer.Covers(std::uint64_t{record.width} * record.rowsPerStrip *
                                     kRasterPixelBytes);
}

// Forgets what an earlier start step set up.
void ResetDecodeState(tiffImageData& record) {
    record.bits.reset();
    record.stripBuffer.reset();
    record.stride = 0;
    record.width = 0;
    record.height = 0;
    record.rowsPerStrip = 0;
    record.bitCount = 0;
    record.rowsDone = 0;
}

bool BeginRgbaState(tiffImageData& record) {
    // libtiff writes its reason for refusing into a caller-supplied buffer of 1024 characters.
    char message[1024] = {};
    if (!TIFFRGBAImageOK(record.libtiff->tiff.get(), message))
        return false;
    // The 0 argument means libtiff does not stop at the first error while setting up the reader.
    if (!TIFFRGBAImageBegin(&record.libtiff->rgba, record.libtiff->tiff.get(), 0, message))
        return false;
    // This flag is what lets EndRgbaState end the state exactly once.
    record.libtiff->rgbaBegun = true;
    return true;
}

// Sizes the bitmap and the strip raster (or the whole raster); false past the cap or without
// memory.
bool AllocateBuffers(tiffImageData& record) {
    const std::uint64_t bitmapBytes = record.stride * record.height;
    // In whole-image mode the raster spans every row of the image rather than one strip.
    const std::uint64_t rasterRows = record.rowsPerStrip != 0 ? record.rowsPerStrip : record.height;
    const std::uint64_t rasterBytes = std::uint64_t{record.width} * rasterRows * kRasterPixelBytes;
    // Both sizes are tested against the cap before anything is allocated, so an oversized image
    // fails without a partial allocation.
    if (bitmapBytes > QVTImaging::MaxPixelBufferBytes ||
        rasterBytes > QVTImaging::MaxPixelBufferBytes)
        return false;
    if (record.rowsPerStrip == 0) {
        // The whole raster becomes the bitmap in place.
        record.bits = QVTImaging::PixelBuffer::Allocate(rasterBytes);
        return static_cast<bool>(record.bits);
    }
    record.bits = QVTImaging::PixelBuffer::Allocate(bitmapBytes);
    record.stripBuffer = QVTImaging::PixelBuffer::Allocate(rasterBytes);
    // The start step succeeds only when both the bitmap and the strip raster were allocated.
    return record.bits && record.stripBuffer;
}

// Whether the file stores its rows from the bottom of the image up. libtiff reads the
// orientations that start on a side as their twins that start at the top or bottom.
bool StoresRowsUpwards(std::uint16_t orientation) {
    return orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
           orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
}

// The bottom-up bitmap row of raster row i of the strip of k stored rows from rowsDone.
// libtiff fills a strip raster bottom row first, so raster row i is stored row
// rowsDone + k - 1 - i of a file stored top-down (the image row of that number), and stored
// row rowsDone + i of a file stored bottom-up (the bitmap row of that number).
std::uint64_t StripRowInBitmap(const tiffImageData& record, std::uint32_t k, std::uint32_t i) {
    // For example, with a top-down file of height 10, rowsDone 8 and k 2, raster row 0 goes to
    // bitmap row 0, which is the image's bottom row 9. In a bottom-up file, raster row 0 goes to
    // bitmap row 8.
    if (StoresRowsUpwards(record.libtiff->rgba.orientation))
        return std::uint64_t{record.rowsDone} + i;
    return std::uint64_t{record.height} - record.rowsDone - k + i;
}

// Converts the strip raster's k rows into their bitmap rows.
void StoreStrip(tiffImageData& record, std::uint32_t k) {
    // A depth of 32 writes 4 bytes per pixel and keeps alpha; a depth of 24 writes 3.
    const bool fourBytes = record.bitCount == 32;
    const std::uint64_t rowBytes = std::uint64_t{record.width} * (fourBytes ? 4 : 3);
    const std::uint64_t rasterStride = std::uint64_t{record.width} * kRasterPixelBytes;
    for (std::uint32_t i = 0; i < k; ++i) {
        const std::uint64_t bitmapRow = StripRowInBitmap(record, k, i);
        BYTE* row = record.bits.get() + bitmapRow * record.stride;
        RgbaRowToDib(record.stripBuffer.get() + i * rasterStride, row, record.width, fourBytes);
        // The bytes between the pixels and the stride are zeroed so that no row padding is left
        // uninitialised.
        std::memset(row + rowBytes, 0, record.stride - rowBytes);
    }
}

ReturnStatusPoolPtr ReadNextStrip(tiffImageData& record, bool& done) {
    // The last strip may be short. For example, with height 10, rowsPerStrip 4 and rowsDone 8, k
    // is 2.
    const std::uint32_t k = std::min(record.rowsPerStrip, record.height - record.rowsDone);
    auto* raster = reinterpret_cast<std::uint32_t*>(record.stripBuffer.get());
    // rowsDone always sits at a strip start, because every earlier step added a full rowsPerStrip.
    // The final 1 makes libtiff stop on the first error.
    if (!TIFFReadRGBAStripExt(record.libtiff->tiff.get(), record.rowsDone, raster, 1)) {
        // A failed read ends the loop, so the caller does not keep asking for the same strip.
        done = true;
        return Failure(LoadFailed);
    }
    StoreStrip(record, k);
    record.rowsDone += k;
    return SuccessStatus();
}

ReturnStatusPoolPtr ReadWholeImage(tiffImageData& record) {
    auto* raster = reinterpret_cast<std::uint32_t*>(record.bits.get());
    // The whole raster is read top-left oriented into the bitmap buffer, then converted into the
    // DIB layout within the same memory.
    if (!TIFFReadRGBAImageOriented(record.libtiff->tiff.get(), record.width, record.height, raster,
                                   ORIENTATION_TOPLEFT, 1))
        return Failure(LoadFailed);
    RgbaRasterToDib(record.bits.get(), record.width, record.height, record.stride,
                    record.bitCount == 32);
    // Setting rowsDone to the height makes RowsWork report the image as complete.
    record.rowsDone = record.height;
    return SuccessStatus();
}

} // namespace

// nothrow leaves libtiff null when memory runs out. OpenDecoder reports that as 24001, and
// EndRgbaState and CloseTiff skip it.
tiffImageData::tiffImageData() : libtiff(new (std::nothrow) TiffReadState()) {}

tiffImageData::~tiffImageData() {
    CloseTiff();
}

void tiffImageData::EndRgbaState() {
    if (!libtiff || !libtiff->rgbaBegun)
        return;
    TIFFRGBAImageEnd(&libtiff->rgba); // frees through the handle: before the handle closes
    libtiff->rgbaBegun = false;
    // Clearing the struct stops a later load from seeing pointers that TIFFRGBAImageEnd has
    // already freed.
    libtiff->rgba = TIFFRGBAImage{};
}

void tiffImageData::CloseTiff() {
    // The RGBA state must end first, because TIFFRGBAImageEnd frees memory through the handle that
    // the next line closes.
    EndRgbaState();
    if (libtiff)
        libtiff->tiff.reset();
}

std::wstring TIFFFormat::GetMessageText(std::int32_t code) {
    return QVTTIFF::GetMessageText(code);
}

bool TIFFFormat::IsFormatFile(const std::wstring& path) {
    return QVTTIFF::IsFormatFile(path);
}

ReturnStatusPoolPtr TIFFFormat::LoadFromFile(const std::wstring& path,
                                             std::shared_ptr<BITMAPINFO>& header,
                                             QVTImaging::PixelBuffer& bits) {
    return QVTTIFF::LoadFromFile(path, header, bits);
}

ReturnStatusPoolPtr TIFFFormat::OpenDecoder(ImageData& record) {
    if (!record.libtiff)
        return Failure(OutOfMemory);
    // reset replaces and closes any handle left open from an earlier open.
    record.libtiff->tiff.reset(TiffStreamOpen(&record.file, TiffOpenMode::Read));
    if (!record.libtiff->tiff)
        return Failure(NotTIFFFile);
    return SuccessStatus();
}

void TIFFFormat::CloseDecoder(ImageData& record) {
    record.CloseTiff();
}

ReturnStatusPoolPtr TIFFFormat::StartWork(ImageData& record) {
    if (!record.libtiff->tiff)
        return Failure(LoadFailed);
    record.EndRgbaState(); // left by an earlier load that did not finish
    // The fields are cleared before anything can fail, so an early return leaves IsStarted false
    // and the row and finish steps refuse to run.
    ResetDecodeState(record);
    if (!BeginRgbaState(record))
        return Failure(LoadFailed);
    const TiffImageTags tags = ReadImageTags(record.libtiff->tiff.get());
    const std::uint32_t bitCount = StepDecodeBitCount(tags);
    // A bit count of 0 means this step-wise path will not decode the sample layout.
    if (bitCount == 0)
        return Failure(DepthTooLow);
    if (tags.width == 0 || tags.height == 0)
        return Failure(LoadFailed);
    // "One strip" files give a huge RowsPerStrip; tiles are converted whole.
    const std::uint32_t rowsPerStrip = tags.tiled ? 0 : std::min(tags.rowsPerStrip, tags.height);
    record.width = tags.width;
    record.height = tags.height;
    record.bitCount = bitCount;
    record.rowsPerStrip = rowsPerStrip;
    record.stride = DibStride(bitCount, tags.width);
    if (!AllocateBuffers(record)) {
        // The record is cleared again so that half-set fields and a lone buffer do not pass
        // IsStarted.
        ResetDecodeState(record);
        return Failure(OutOfMemory);
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr TIFFFormat::RowsWork(ImageData& record, bool& done) {
    // done starts false so that every early return leaves it in a known state.
    done = false;
    if (!IsStarted(record))
        return Failure(ImageDataNotFound);
    ReturnStatusPoolPtr status;
    if (record.rowsPerStrip == 0) {
        status = ReadWholeImage(record);
        done = true;
    } else if (record.rowsDone < record.height) {
        status = ReadNextStrip(record, done);
    }
    // halt is checked after the read, so the strip just converted still lands in the bitmap before
    // the loop ends.
    if (record.halt || record.rowsDone >= record.height)
        done = true;
    // A successful step on a halted record reports 24022, while a failed read keeps its own 24010.
    if (status.IsSuccess() && record.halt)
        return Failure(ProcessingHalted);
    return status;
}

ReturnStatusPoolPtr TIFFFormat::FinishWork(ImageData& record, std::shared_ptr<BITMAPINFO>& header,
                                           QVTImaging::PixelBuffer& bits) {
    if (!IsStarted(record))
        return Failure(ImageDataNotFound);
    // The RGBA state is no longer needed once the rows are in the bitmap; the handle itself stays
    // open until CloseDecoder.
    record.EndRgbaState();
    std::shared_ptr<BITMAPINFO> block = NewDibHeader();
    if (!block) {
        // The caller's bits are emptied so a stale bitmap is not paired with a missing header.
        bits.reset();
        return Failure(OutOfMemory);
    }
    FillDibHeader(*block, record.width, record.height, record.bitCount);
    header = std::move(block);
    // The caller and the record share one bitmap; the record lets go of its reference at the next
    // StartWork or when it is destroyed.
    bits = record.bits;
    return SuccessStatus();
}

// These free functions forward to the frame's generic implementation, specialised for TIFFFormat.
ReturnStatusPoolPtr ValidateImageHandle(ImageHandle handle) {
    return TIFFFrame::ValidateImageHandle(handle);
}

ReturnStatusPoolPtr OpenImageRecord(const std::wstring& path, ImageHandle& handle) {
    return TIFFFrame::OpenImageRecord(path, handle);
}

void CloseImage(ImageHandle handle) {
    TIFFFrame::CloseImage(handle);
}

ReturnStatusPoolPtr StartDecode(ImageHandle handle) {
    return TIFFFrame::StartDecode(handle);
}

ReturnStatusPoolPtr DecodeRows(ImageHandle handle, bool& done) {
    return TIFFFrame::DecodeRows(handle, done);
}

ReturnStatusPoolPtr FinishDecode(ImageHandle handle, std::shared_ptr<BITMAPINFO>& header,
                                 QVTImaging::PixelBuffer& bits) {
    return TIFFFrame::FinishDecode(handle, header, bits);
}

DWORD WorkerThreadProc(LPVOID argument) {
    return TIFFFrame::WorkerThreadProc(argument);
}

void OnJobFinished(LoadTIFF* owner) {
    TIFFFrame::OnJobFinished(owner);
}

ReturnStatusPoolPtr PoolResultToStatus(ThreadPoolResult result) {
    return TIFFFrame::PoolResultToStatus(result);
}

} // namespace QVTTIFF

// The frame templates are explicitly instantiated here for the TIFF traits, so other translation
// units can link against them.
template class QVTImaging::FormatLoader<QVTTIFF::TIFFFormat>;
template class QVTImaging::FormatLoaderAsync<QVTTIFF::TIFFFormat>;
template class QVTImaging::FormatFrame<QVTTIFF::TIFFFormat>;

// These accessors hand out the frame's module-wide image map, lock and worker pool under
// module-level names.
QVTTIFF::TIFFFrame::ImageMap& tiffImageMap() {
    return QVTTIFF::TIFFFrame::Images();
}

SemaphoreHandleManager& tiffImageMapLock() {
    return QVTTIFF::TIFFFrame::ImagesLock();
}

QVTTIFF::TIFFFrame::Pool& tiffThreadPool() {
    return QVTTIFF::TIFFFrame::WorkerPool();
}
