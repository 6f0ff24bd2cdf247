/*
 * Renders regions of open images through each record's compositor. PrepareRegion sets the layers,
 * scale and region and starts processing; ProcessRegion or IsRenderComplete then advance it until
 * it is complete or halted; and the copy functions turn the composition buffer into a 24-bit
 * bottom-up DIB or hand out the compositor's bitmap. Each step is a separate WithImageRecord call,
 * so the record's lock is held for one step at a time and the composite calls stop at the first
 * failure. LoadFromStream opens a stream, reads the size, and tries a tile-by-tile decode of the
 * whole image, falling back to the compositor before closing. CopyBgraToBgrBottomUp packs
 * four-byte pixels into three and spreads large copies over threads.
 */
#include "imaging/jpeg2000/JPEG2000Rendering.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/jpeg2000/DecoderThreads.h"
#include "imaging/jpeg2000/JPEG2000ImageTable.h"
#include "imaging/jpeg2000/internal/TileByTileDecoder.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace QVTJPEG2000 {
namespace {

using QVTImaging::PixelBuffer;
using QVTJPEG2000Internal::KitRect;
using QVTJPEG2000Internal::RegionCompositor;
using QVTJPEG2000Internal::TileByTileDecoder;

// The least pixels worth a thread of their own when a rendering is copied into a bitmap.
constexpr std::uint64_t kPixelsPerCopyBand = std::uint64_t{1} << 20;

// Quality layers and the scale set by the compositor setup for a size request.
constexpr int kSizeSetupLayers = 32767;
constexpr double kFullScale = 1.0;

enum class Setup { ForRender, ForSize };

// Any compositor already in the record is destroyed by the reset. The size setup only fixes layers
// and scale, while the render setup also records the total dimensions.
ReturnStatusPoolPtr SetUpCompositor(jp2kImageData& record, Setup setup) {
    RegionCompositor* made = new (std::nothrow) RegionCompositor(record.jpxSource);
    if (made == nullptr)
        return Failure(OutOfMemory);
    record.compositor.reset(made);
    if (setup == Setup::ForSize) {
        record.compositor->SetMaxQualityLayers(kSizeSetupLayers);
        record.compositor->SetScale(kFullScale);
    } else {
        // The whole image's dimensions are cached here, so GetImageSize does not recompute them
        // later.
        record.imageRect = record.compositor->GetTotalCompositionDims();
    }
    return SuccessStatus();
}

void NoteAvailableLayers(jp2kImageData& record) {
    // The count only grows: starting from -1, a first reading of 5 gives 5, and a later reading of
    // 3 leaves it at 5.
    record.availableLayers =
        std::max(record.availableLayers, record.compositor->GetMaxAvailableQualityLayers());
}

// A 24-bit bottom-up header.
std::shared_ptr<BITMAPINFO> MakeDibHeader(std::uint32_t width, std::uint32_t height) {
    // On allocation failure an empty pointer is returned, and every caller checks for it. The
    // header is value-initialised, so its unset fields are zero.
    std::shared_ptr<BITMAPINFO> header(new (std::nothrow) BITMAPINFO());
    if (!header)
        return header;
    // A positive height makes the DIB bottom-up.
    header->bmiHeader = QVTImaging::MakeBitmapHeader(width, static_cast<std::int32_t>(height), 24);
    return header;
}

// An empty holder receives a new block of byteCount bytes; a held block is used as it is.
ReturnStatusPoolPtr EnsureBits(PixelBuffer& bits, std::uint64_t byteCount) {
    // A held block is not resized here. If it is too small, CopyBgraToBgrBottomUp rejects it with
    // 15012, which CopyRendering reports as 15018.
    if (byteCount > QVTImaging::MaxPixelBufferBytes)
        return Failure(OutOfMemory);
    if (!bits) {
        bits = PixelBuffer::Allocate(byteCount);
        if (!bits)
            return Failure(OutOfMemory);
    }
    return SuccessStatus();
}

// Copies width by height pixels from the top left of the rendering into the bits.
ReturnStatusPoolPtr CopyRendering(const BYTE* pixels, const KitRect& rect, std::uint32_t width,
                                  std::uint32_t height, PixelBuffer& bits) {
    // Source rows are stepped by the buffer's full width, so a narrower copy still lands on row
    // starts: with rect.width 100 and width 80, each row advances 400 bytes while 240 bytes of
    // pixels are written.
    const std::uint64_t sourceRowBytes = std::uint64_t{4} * static_cast<std::uint32_t>(rect.width);
    ReturnStatusPoolPtr copied =
        CopyBgraToBgrBottomUp(static_cast<int>(height), width, pixels, bits, sourceRowBytes);
    // The inner status is dropped; every copy failure becomes 15018.
    if (!copied.IsSuccess())
        return Failure(DIBDataFailed);
    return SuccessStatus();
}

ReturnStatusPoolPtr CopyRegionWork(jp2kImageData& record, unsigned width, unsigned height,
                                   std::shared_ptr<BITMAPINFO>& header, PixelBuffer& bits) {
    if (!record.compositor)
        return Failure(ImageDataNotFound);
    // The first copy after opening notes the layer count if processing has not already done so.
    if (record.availableLayers == -1)
        NoteAvailableLayers(record);
    KitRect rect;
    int rowGap = 0;
    const BYTE* pixels = record.compositor->GetCompositionBuffer(rect, rowGap);
    if (pixels == nullptr)
        return Failure(OutOfMemory);
    // bufferRect is updated to the region the buffer held at this copy.
    record.bufferRect = rect;
    // The copy is clipped to the buffer: asking for 500 by 400 from a 300 by 400 buffer copies 300
    // by 400, and the header says 300 wide.
    const std::uint32_t copyWidth = std::min<std::uint32_t>(width, rect.width);
    const std::uint32_t copyHeight = std::min<std::uint32_t>(height, rect.height);
    // 15019 results when the clip leaves no pixels, for example when a zero width is requested.
    if (copyWidth == 0 || copyHeight == 0)
        return Failure(InvalidImageParameter);
    const std::uint64_t byteCount = copyHeight * QVTImaging::RowStride(24, copyWidth);
    ReturnStatusPoolPtr status = EnsureBits(bits, byteCount);
    if (!status.IsSuccess())
        return status;
    std::shared_ptr<BITMAPINFO> made = MakeDibHeader(copyWidth, copyHeight);
    // The bits are released too, so the caller never gets bits without a header.
    if (!made) {
        bits.reset();
        return Failure(OutOfMemory);
    }
    header = std::move(made);
    return CopyRendering(pixels, rect, copyWidth, copyHeight, bits);
}

// Copies the whole current buffer into the bits and leaves any header alone; the refine requests
// use this path.
ReturnStatusPoolPtr CopyCurrentWork(jp2kImageData& record, PixelBuffer& bits) {
    if (!record.compositor)
        return Failure(ImageDataNotFound);
    KitRect rect;
    int rowGap = 0;
    const BYTE* pixels = record.compositor->GetCompositionBuffer(rect, rowGap);
    if (pixels == nullptr)
        return Failure(OutOfMemory);
    record.bufferRect = rect;
    const auto width = static_cast<std::uint32_t>(rect.width);
    const auto height = static_cast<std::uint32_t>(rect.height);
    ReturnStatusPoolPtr status = EnsureBits(bits, height * QVTImaging::RowStride(24, width));
    if (!status.IsSuccess())
        return status;
    return CopyRendering(pixels, rect, width, height, bits);
}

ReturnStatusPoolPtr BitmapWork(jp2kImageData& record, HBITMAP& bitmap) {
    if (!record.compositor)
        return Failure(ImageDataNotFound);
    KitRect rect;
    // The rect is filled by the call but not used; a null handle is reported as 15001.
    HBITMAP made = record.compositor->GetCompositionBitmap(rect);
    if (made == nullptr)
        return Failure(OutOfMemory);
    bitmap = made;
    return SuccessStatus();
}

// The whole image at full resolution decoded tile after tile straight into a new DIB, when the
// image suits that (decoded tells); the limits and codes are the compositor's.
ReturnStatusPoolPtr DecodeWholeWork(jp2kImageData& record, int layers, unsigned width,
                                    unsigned height, std::shared_ptr<BITMAPINFO>& header,
                                    PixelBuffer& bits, bool& decoded) {
    decoded = false;
    // When the tile decoder does not suit the image, the result is success with decoded false,
    // which tells the caller to go through the compositor.
    if (!TileByTileDecoder::Suits(record.jpxSource.Facts()))
        return SuccessStatus();
    // Heights beyond INT32_MAX are refused because the header stores the height as a signed 32-bit
    // value.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return Failure(InvalidImageParameter);
    const std::uint64_t pixels = std::uint64_t{width} * height;
    // The check uses four bytes a pixel: 10000 by 10000 means 400,000,000 bytes compared against
    // the limit, even though the DIB itself needs only about three quarters of that.
    if (pixels * 4 > QVTImaging::MaxPixelBufferBytes) // the compositor's buffer would not fit
        return Failure(OutOfMemory);
    const std::uint64_t stride = QVTImaging::RowStride(24, width);
    // Decoding goes into a local buffer, so the caller's header and bits stay as they were if
    // Decode throws.
    PixelBuffer made;
    ReturnStatusPoolPtr status = EnsureBits(made, stride * height);
    if (!status.IsSuccess())
        return status;
    std::shared_ptr<BITMAPINFO> madeHeader = MakeDibHeader(width, height);
    if (!madeHeader)
        return Failure(OutOfMemory);
    // The decoder writes rows stride bytes apart into the new block.
    TileByTileDecoder::Decode(record.jpxSource, 0, layers, made.get(), width, height, stride);
    // The padding is the part of each row beyond three bytes a pixel. It is zeroed so the DIB
    // holds no leftover bytes in it.
    const std::uint64_t padding = stride - std::uint64_t{3} * width;
    for (std::uint64_t row = 0; padding != 0 && row < height; ++row)
        std::memset(made.get() + row * stride + std::uint64_t{3} * width, 0, padding);
    header = std::move(madeHeader);
    bits = std::move(made);
    decoded = true;
    return SuccessStatus();
}

ReturnStatusPoolPtr DecodeWholeImage(ImageHandle handle, int layers, unsigned width,
                                     unsigned height, std::shared_ptr<BITMAPINFO>& header,
                                     PixelBuffer& bits, bool& decoded) {
    decoded = false;
    // decoded was cleared beforehand, so a failure to get the record leaves it false.
    return WithImageRecord(handle, [&](jp2kImageData& record) {
        return DecodeWholeWork(record, layers, width, height, header, bits, decoded);
    });
}

ReturnStatusPoolPtr ProcessUntilComplete(ImageHandle handle) {
    bool complete = false;
    // Each pass takes and gives back the record's lock. The loop has no bound of its own and ends
    // on completion, on a halt (15022), or on any other failure.
    while (!complete) {
        ReturnStatusPoolPtr status = ProcessRegion(handle, complete);
        if (!status.IsSuccess())
            return status;
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr RenderUntilComplete(ImageHandle handle) {
    bool complete = false;
    // IsRenderComplete already processes until the compositor stops, so this loop repeats only
    // while processing is not yet complete.
    while (!complete) {
        ReturnStatusPoolPtr status = IsRenderComplete(handle, complete);
        if (!status.IsSuccess())
            return status;
    }
    return SuccessStatus();
}

} // namespace

ReturnStatusPoolPtr GetImageSize(ImageHandle handle, unsigned& width, unsigned& height) {
    return WithImageRecord(handle, [&width, &height](jp2kImageData& record) {
        // The size is computed once and cached in imageRect; it is recomputed only while a
        // dimension is still zero.
        if (record.imageRect.width == 0 || record.imageRect.height == 0) {
            if (!record.compositor) {
                // The compositor built for the size stays in the record, and PrepareRegion later
                // reuses it instead of building another.
                ReturnStatusPoolPtr status = SetUpCompositor(record, Setup::ForSize);
                if (!status.IsSuccess())
                    return status;
            }
            record.imageRect = record.compositor->GetTotalCompositionDims();
        }
        width = static_cast<unsigned>(record.imageRect.width);
        height = static_cast<unsigned>(record.imageRect.height);
        return SuccessStatus();
    });
}

ReturnStatusPoolPtr PrepareRegion(ImageHandle handle, int x, int y, int width, int height,
                                  int layers, double scale) {
    return WithImageRecord(handle, [=](jp2kImageData& record) {
        // Handle errors are reported before this parameter check, because the check runs only once
        // the record is held.
        if (width <= 0 || height <= 0)
            return Failure(InvalidImageParameter);
        if (!record.compositor) {
            ReturnStatusPoolPtr status = SetUpCompositor(record, Setup::ForRender);
            if (!status.IsSuccess())
                return status;
        }
        RegionCompositor& compositor = *record.compositor;
        compositor.SetMaxQualityLayers(layers);
        if (!compositor.SetScale(scale))
            return Failure(InvalidImageParameter);
        // KitRect takes the row position first, {y, x, height, width}, so the caller's x and y are
        // swapped into that order.
        compositor.SetBufferSurface(KitRect{y, x, height, width});
        // A failed refresh is reported as 15001.
        if (!compositor.Refresh())
            return Failure(OutOfMemory);
        KitRect rect;
        int rowGap = 0;
        if (compositor.GetCompositionBuffer(rect, rowGap) == nullptr)
            return Failure(InvalidImageParameter); // the region misses the scaled image
        // One processing step starts the work; the rest is left to ProcessRegion or
        // IsRenderComplete.
        compositor.Process();
        if (record.availableLayers == -1)
            NoteAvailableLayers(record);
        return SuccessStatus();
    });
}

ReturnStatusPoolPtr ProcessRegion(ImageHandle handle, bool& complete) {
    complete = false;
    return WithImageRecord(handle, [&complete](jp2kImageData& record) {
        if (!record.compositor)
            return Failure(ImageDataNotFound);
        // At most two steps run per lock hold, so other calls on the image can get in between
        // passes; halt is checked before each step.
        for (int step = 0; step < 2 && !record.halt; ++step)
            record.compositor->Process();
        // A halt counts as complete so that polling loops end, while the returned status still
        // reports 15022.
        if (record.halt || record.compositor->IsProcessingComplete()) {
            complete = true;
            NoteAvailableLayers(record);
        }
        return record.halt ? Failure(ProcessingHalted) : SuccessStatus();
    });
}

ReturnStatusPoolPtr SetQualityLayers(ImageHandle handle, int layers) {
    return WithImageRecord(handle, [layers](jp2kImageData& record) {
        if (!record.compositor)
            return Failure(ImageDataNotFound);
        // Refresh after changing the layer count makes the compositor redo the region at the new
        // quality; one step is started here.
        record.compositor->SetMaxQualityLayers(layers);
        if (!record.compositor->Refresh())
            return Failure(OutOfMemory);
        record.compositor->Process();
        return SuccessStatus();
    });
}

ReturnStatusPoolPtr IsRenderComplete(ImageHandle handle, bool& complete) {
    complete = false;
    return WithImageRecord(handle, [&complete](jp2kImageData& record) {
        if (!record.compositor)
            return Failure(ImageDataNotFound);
        // Processing repeats while the compositor reports more work and no halt is set.
        while (!record.halt && record.compositor->Process()) {
        }
        complete = record.halt || record.compositor->IsProcessingComplete();
        return record.halt ? Failure(ProcessingHalted) : SuccessStatus();
    });
}

ReturnStatusPoolPtr CopyRegionToDib(ImageHandle handle, unsigned width, unsigned height,
                                    std::shared_ptr<BITMAPINFO>& header, PixelBuffer& bits) {
    return WithImageRecord(handle, [&](jp2kImageData& record) {
        return CopyRegionWork(record, width, height, header, bits);
    });
}

ReturnStatusPoolPtr CopyRegionToDib(ImageHandle handle, PixelBuffer& bits) {
    return WithImageRecord(
        handle, [&bits](jp2kImageData& record) { return CopyCurrentWork(record, bits); });
}

// The width and height are ignored; the bitmap is always the whole current composition.
ReturnStatusPoolPtr GetRegionBitmap(ImageHandle handle, unsigned, unsigned, HBITMAP& bitmap) {
    return GetRegionBitmap(handle, bitmap);
}

ReturnStatusPoolPtr GetRegionBitmap(ImageHandle handle, HBITMAP& bitmap) {
    return WithImageRecord(handle,
                           [&bitmap](jp2kImageData& record) { return BitmapWork(record, bitmap); });
}

ReturnStatusPoolPtr RenderRegionToDib(ImageHandle handle, int x, int y, int width, int height,
                                      int layers, double scale, std::shared_ptr<BITMAPINFO>& header,
                                      PixelBuffer& bits) {
    // Each of the three steps takes the record's lock separately, and the first failure skips the
    // rest and is returned.
    ReturnStatusPoolPtr status = PrepareRegion(handle, x, y, width, height, layers, scale);
    if (status.IsSuccess())
        status = ProcessUntilComplete(handle);
    if (status.IsSuccess())
        status = CopyRegionToDib(handle, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), header, bits);
    return status;
}

ReturnStatusPoolPtr RenderRegionToBitmap(ImageHandle handle, int x, int y, int width, int height,
                                         int layers, double scale, HBITMAP& bitmap) {
    ReturnStatusPoolPtr status = PrepareRegion(handle, x, y, width, height, layers, scale);
    if (status.IsSuccess())
        status = ProcessUntilComplete(handle);
    if (status.IsSuccess())
        status = GetRegionBitmap(handle, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), bitmap);
    return status;
}

ReturnStatusPoolPtr RefineRegionToDib(ImageHandle handle, int layers, PixelBuffer& bits) {
    // Refining needs a compositor from an earlier PrepareRegion; without one, SetQualityLayers
    // returns 15017.
    ReturnStatusPoolPtr status = SetQualityLayers(handle, layers);
    if (status.IsSuccess())
        status = RenderUntilComplete(handle);
    if (status.IsSuccess())
        status = CopyRegionToDib(handle, bits);
    return status;
}

ReturnStatusPoolPtr RefineRegionToBitmap(ImageHandle handle, int layers, HBITMAP& bitmap) {
    ReturnStatusPoolPtr status = SetQualityLayers(handle, layers);
    if (status.IsSuccess())
        status = RenderUntilComplete(handle);
    if (status.IsSuccess())
        status = GetRegionBitmap(handle, bitmap);
    return status;
}

ReturnStatusPoolPtr LoadFromStream(int layers, QuorIO::QuorIOBase& stream,
                                   std::shared_ptr<BITMAPINFO>& header, PixelBuffer& bits) {
    ImageHandle handle = nullptr;
    ReturnStatusPoolPtr status = OpenImageStream(stream, handle);
    if (!status.IsSuccess())
        return status;
    unsigned width = 0;
    unsigned height = 0;
    status = GetImageSize(handle, width, height);
    // decoded stays false unless the tile decoder produced the DIB.
    bool decoded = false;
    if (status.IsSuccess())
        status = DecodeWholeImage(handle, layers, width, height, header, bits, decoded);
    // This branch runs only when the tile decoder declined the image, not when it failed.
    if (status.IsSuccess() && !decoded) {
        // Sub-sampled components, a palette or channel definitions: through the compositor.
        status = PrepareRegion(handle, 0, 0, static_cast<int>(width), static_cast<int>(height),
                               layers, kFullScale);
        if (status.IsSuccess())
            status = ProcessUntilComplete(handle);
        if (status.IsSuccess())
            status = CopyRegionToDib(handle, width, height, header, bits);
    }
    // The image is closed on every path once it is open, and the first failure is what is
    // returned.
    CloseImage(handle);
    return status;
}

ReturnStatusPoolPtr CopyBgraToBgrBottomUp(int rows, unsigned columns, const BYTE* source,
                                          PixelBuffer& bits, std::uint64_t sourceRowBytes) {
    // A negative row count is refused; zero rows pass every check and copy nothing.
    if (source == nullptr || rows < 0)
        return Failure(InternalError);
    const std::uint64_t rowBytes = std::uint64_t{4} * columns;
    // A zero source row length means the source rows are packed, four bytes a pixel.
    if (sourceRowBytes == 0)
        sourceRowBytes = rowBytes;
    if (sourceRowBytes < rowBytes)
        return Failure(InternalError);
    const std::uint64_t stride = QVTImaging::RowStride(24, columns);
    const std::uint64_t count = static_cast<std::uint64_t>(rows);
    // The whole source range is probed with IsBadReadPtr before any byte is read.
    if (IsBadReadPtr(source, static_cast<UINT_PTR>(sourceRowBytes * count)))
        return Failure(InternalError);
    // The destination must hold stride bytes for every row, otherwise 15012 is returned.
    if (!bits.Covers(stride * count))
        return Failure(InternalError);
    BYTE* destination = bits.get();
    const auto copyRows = [&](std::uint64_t first, std::uint64_t end) {
        for (std::uint64_t r = first; r < end; ++r) {
            // The first row in memory is the bottom of the image.
            const BYTE* in = source + (count - 1 - r) * sourceRowBytes;
            // The destination rows run top to bottom at the DIB stride.
            BYTE* out = destination + r * stride;
            // Four bytes a pixel, the fourth overwritten by the next pixel; the last takes three.
            for (unsigned c = 0; c + 1 < columns; ++c)
                std::memcpy(out + 3 * std::uint64_t{c}, in + 4 * std::uint64_t{c}, 4);
            // With zero columns nothing is copied and the row is all padding.
            if (columns > 0)
                std::memcpy(out + 3 * std::uint64_t{columns - 1},
                            in + 4 * std::uint64_t{columns - 1}, 3);
            // The bytes past the last pixel, up to the stride, are zeroed.
            std::memset(out + 3 * std::uint64_t{columns}, 0, stride - 3 * std::uint64_t{columns});
        }
    };
    // A large image is copied in bands, one a thread, as many threads as the decoders use.
    const std::uint64_t bands =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(1, GetDecoderThreadCount())),
                                count * columns / kPixelsPerCopyBand);
    // Images too small to split are copied entirely on the calling thread.
    if (bands < 2) {
        copyRows(0, count);
        return SuccessStatus();
    }
    std::vector<std::thread> threads;
    std::uint64_t first = 0;
    try {
        for (std::uint64_t band = 1; band < bands; ++band) {
            // The band limits are count times band over bands: 2000 rows in 4 bands split at 500,
            // 1000 and 1500, and the calling thread takes rows 1500 to 2000. No two bands share a
            // row.
            const std::uint64_t end = count * band / bands;
            // If a thread cannot be started, the catch stops making bands, and the calling thread
            // copies every row from first onward.
            threads.emplace_back(copyRows, first, end);
            first = end;
        }
    } catch (...) {
        // the rows left are copied on this thread
    }
    copyRows(first, count);
    // Every started thread is joined before returning, because copyRows reads and writes locals by
    // reference.
    for (std::thread& thread : threads)
        thread.join();
    return SuccessStatus();
}

} // namespace QVTJPEG2000
