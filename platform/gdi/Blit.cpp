// Pixel transfers: BitBlt between device contexts, StretchDIBits from DIB rows, GetDIBits into
// DIB rows.
#include "platform/internal/GdiDrawing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace platform {
namespace {

using Wide = __int128;
// Largest width times height that ReadDibHeader accepts; a bigger DIB is refused before any row
// address is computed from it.
constexpr long long kMaxDibPixels = 1LL << 28; // the imaging cap

// Records error as the thread's last error and answers 0, which BitBlt's callers read as FALSE and
// the int-returning calls read as failure.
int Invalid(DWORD error) {
    SetLastError(error);
    return 0;
}

// Row bytes rounded up to whole 4-byte words: a 5-pixel 24-bit row needs 15 bytes, (120 + 31) / 32
// = 4 words, so 16 bytes.
std::size_t DibStride(long long width, int bitCount) {
    return static_cast<std::size_t>((width * bitCount + 31) / 32) * 4;
}

// The rows of a 24- or 32-bit BI_RGB DIB.
struct DibRows {
    const BYTE* bits = nullptr;
    long long width = 0;
    long long height = 0;
    // True when the header height is positive, in which case memory row 0 is the picture's bottom
    // row; height below always holds the positive row count.
    bool bottomUp = true;
    int pixelBytes = 0;
    std::size_t stride = 0;
};

// Fails without setting an error on a null header or pixel pointer, a bit count other than 24 or
// 32, compression other than BI_RGB, a width of 0 or less, or a zero height.
bool ReadDibHeader(const BITMAPINFO* info, const void* bits, DibRows& rows) {
    if (!info || !bits)
        return false;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int bitCount = header.biBitCount;
    if ((bitCount != 24 && bitCount != 32) || header.biCompression != BI_RGB ||
        header.biWidth <= 0 || header.biHeight == 0)
        return false;
    rows.bits = static_cast<const BYTE*>(bits);
    rows.width = header.biWidth;
    rows.bottomUp = header.biHeight > 0;
    // Negated in 64 bits so that even the most negative LONG height gives a positive count.
    rows.height = rows.bottomUp ? header.biHeight : -static_cast<long long>(header.biHeight);
    // Both factors are at most 2^31, so the product fits in long long before it is compared.
    if (rows.width * rows.height > kMaxDibPixels)
        return false;
    rows.pixelBytes = bitCount / 8;
    rows.stride = DibStride(rows.width, bitCount);
    return true;
}

// Nearest source index of target index i when n target pixels show m source pixels: the
// source pixel under the target pixel's centre.
long long Nearest(long long i, long long n, long long m) {
    // Computed in 128 bits so that (2i + 1) times m cannot overflow; with n = 4 target and m = 2
    // source pixels, i = 0 to 3 give 2/8, 6/8, 10/8 and 14/8, which are 0, 0, 1 and 1.
    return static_cast<long long>((2 * static_cast<Wide>(i) + 1) * m / (2 * static_cast<Wide>(n)));
}

// The target range [first, last) of n pixels from start that falls inside [0, size).
void ClipRange(long long start, long long n, long long size, long long& first, long long& last) {
    // Example: start -3, n 10, size 5 gives first 3 and last 8, so target indices 3 to 7 land on
    // device columns 0 to 4; an empty range comes out as first >= last.
    first = std::max<long long>(0, -start);
    last = std::min<long long>(n, size - start);
}

// columns holds one source byte offset per target pixel; each pixel becomes a word with blue in
// the low byte and a zero top byte.
void CopyRow24(const BYTE* source, const std::vector<long long>& columns, std::uint32_t* target) {
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const BYTE* p = source + columns[x];
        target[x] = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                    (static_cast<std::uint32_t>(p[2]) << 16);
    }
}

// Four 24-bit pixels are three little-endian words: the runs below move them a word at a time.
static_assert(std::endian::native == std::endian::little);

std::uint32_t LoadWord(const BYTE* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

void StoreWord(BYTE* bytes, std::uint32_t word) {
    std::memcpy(bytes, &word, 4);
}

// The same for consecutive source pixels (no horizontal stretch).
void CopyRun24(const BYTE* source, std::size_t count, std::uint32_t* target) {
    std::size_t x = 0;
    for (; x + 4 <= count; x += 4, source += 12) {
        const std::uint32_t a = LoadWord(source);
        const std::uint32_t b = LoadWord(source + 4);
        const std::uint32_t c = LoadWord(source + 8);
        // The word a holds pixel 0 and the blue of pixel 1; b holds pixel 1's green and red and
        // pixel 2's blue and green; c holds pixel 2's red and all of pixel 3. The shifts and masks
        // rebuild each pixel with a zero top byte.
        target[x] = a & 0xFFFFFFu;
        target[x + 1] = (a >> 24) | ((b & 0xFFFFu) << 8);
        target[x + 2] = (b >> 16) | ((c & 0xFFu) << 16);
        target[x + 3] = c >> 8;
    }
    // Handles the 0 to 3 pixels left over; when count is below 4 it is the only loop that runs.
    for (; x < count; ++x, source += 3)
        target[x] = static_cast<std::uint32_t>(source[0]) |
                    (static_cast<std::uint32_t>(source[1]) << 8) |
                    (static_cast<std::uint32_t>(source[2]) << 16);
}

// Blue, green and red of each pixel, in DIB row bytes.
void StoreRow24(const std::uint32_t* source, std::size_t count, BYTE* target) {
    std::size_t x = 0;
    for (; x + 4 <= count; x += 4, target += 12) {
        // The top byte is masked off so that it cannot spill into the next pixel's bytes once the
        // pixels are packed three bytes apart.
        const std::uint32_t p = source[x] & 0xFFFFFFu;
        const std::uint32_t q = source[x + 1] & 0xFFFFFFu;
        const std::uint32_t r = source[x + 2] & 0xFFFFFFu;
        const std::uint32_t s = source[x + 3] & 0xFFFFFFu;
        StoreWord(target, p | (q << 24));
        StoreWord(target + 4, (q >> 8) | (r << 16));
        StoreWord(target + 8, (r >> 16) | (s << 8));
    }
    for (; x < count; ++x, target += 3) {
        target[0] = static_cast<BYTE>(source[x]);
        target[1] = static_cast<BYTE>(source[x] >> 8);
        target[2] = static_cast<BYTE>(source[x] >> 16);
    }
}

// 32-bit DIB pixels are copied as whole words, including their reserved byte.
void CopyRow32(const BYTE* source, const std::vector<long long>& columns, std::uint32_t* target) {
    for (std::size_t x = 0; x < columns.size(); ++x)
        std::memcpy(&target[x], source + columns[x], 4);
}

} // namespace
} // namespace platform

using namespace platform;

BOOL BitBlt(HDC targetHandle, int x, int y, int width, int height, HDC sourceHandle, int xSource,
            int ySource, DWORD rop) {
    auto target = FindDC(targetHandle);
    if (!target)
        return FALSE;
    auto source = FindDC(sourceHandle);
    if (!source)
        return FALSE;
    // Only a plain copy is done. Negative extents fail, while zero extents fall through to an
    // empty clip and answer TRUE.
    if (rop != SRCCOPY || width < 0 || height < 0)
        return Invalid(ERROR_INVALID_PARAMETER);
    raster::Canvas to = CanvasOf(*target);
    raster::Canvas from = CanvasOf(*source);
    const raster::Point t = ToDevice(*target, x, y);
    const raster::Point s = ToDevice(*source, xSource, ySource);
    long long firstColumn, endColumn, firstRow, endRow, first, last;
    // Columns are clipped against both bitmaps and the ranges intersected, because index k is the
    // same offset in both. Example: target x -2 in a 100-wide target and source x 3 in an 8-wide
    // source, width 10, give [2,10) and [0,5), so [2,5) is copied.
    ClipRange(t.x, width, to.Width(), firstColumn, endColumn);
    ClipRange(s.x, width, from.Width(), first, last);
    firstColumn = std::max(firstColumn, first);
    endColumn = std::min(endColumn, last);
    ClipRange(t.y, height, to.Height(), firstRow, endRow);
    ClipRange(s.y, height, from.Height(), first, last);
    firstRow = std::max(firstRow, first);
    endRow = std::min(endRow, last);
    if (firstColumn >= endColumn || firstRow >= endRow)
        return TRUE;
    const std::size_t bytes = static_cast<std::size_t>(endColumn - firstColumn) * 4;
    // Within one bitmap, copy rows in the order that reads each row before it is overwritten.
    const bool upward = target->bitmap.object == source->bitmap.object && t.y > s.y;
    for (long long k = 0; k < endRow - firstRow; ++k) {
        const long long row = upward ? endRow - 1 - k : firstRow + k;
        std::memmove(&to.At(t.x + firstColumn, t.y + row), &from.At(s.x + firstColumn, s.y + row),
                     bytes);
    }
    return TRUE;
}

int StretchDIBits(HDC handle, int xTarget, int yTarget, int targetWidth, int targetHeight,
                  int xSource, int ySource, int sourceWidth, int sourceHeight, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    auto dc = FindDC(handle);
    if (!dc)
        return 0;
    DibRows dib;
    // An unusable DIB header, non-positive extents, or any other usage or rop all fail with
    // ERROR_INVALID_PARAMETER.
    if (usage != DIB_RGB_COLORS || rop != SRCCOPY || !ReadDibHeader(info, bits, dib) ||
        targetWidth <= 0 || targetHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return Invalid(ERROR_INVALID_PARAMETER);
    raster::Canvas canvas = CanvasOf(*dc);
    const raster::Point t = ToDevice(*dc, xTarget, yTarget);
    long long firstColumn, endColumn, firstRow, endRow;
    ClipRange(t.x, targetWidth, canvas.Width(), firstColumn, endColumn);
    ClipRange(t.y, targetHeight, canvas.Height(), firstRow, endRow);
    if (firstColumn >= endColumn || firstRow >= endRow)
        return sourceHeight;

    // Source byte offset of every visible target column; columns outside the DIB are skipped.
    std::vector<long long> columns;
    columns.reserve(static_cast<std::size_t>(endColumn - firstColumn));
    long long skipLeft = 0;
    // Leading target columns whose source column lies left of the DIB are counted in skipLeft and
    // dropped. Any later column outside the DIB ends the run, so columns stays one contiguous
    // span.
    for (long long i = firstColumn; i < endColumn; ++i) {
        const long long column = xSource + Nearest(i, targetWidth, sourceWidth);
        if (column < 0 && columns.empty()) {
            ++skipLeft;
            continue;
        }
        if (column < 0 || column >= dib.width)
            break;
        columns.push_back(column * dib.pixelBytes);
    }
    if (columns.empty())
        return sourceHeight;
    // Moves the span's start past the skipped columns so that columns[0] is written to its own
    // target pixel.
    firstColumn += skipLeft;
    // With equal widths Nearest(i, n, n) is i, so consecutive target pixels read consecutive
    // source pixels and 24-bit rows can take the word-wise CopyRun24.
    const bool unstretched = targetWidth == sourceWidth;

    const std::uint32_t* previous = nullptr;
    long long previousRow = -1;
    for (long long j = firstRow; j < endRow; ++j) {
        // fromTop counts rows down from the top of the source rectangle. A bottom-up DIB stores
        // its top row last: with ySource 0 and sourceHeight 4, fromTop 0 reads memory row 3.
        const long long fromTop = Nearest(j, targetHeight, sourceHeight);
        const long long row =
            dib.bottomUp ? ySource + sourceHeight - 1 - fromTop : ySource + fromTop;
        // Target rows whose source row lies outside the DIB are left as they were.
        if (row < 0 || row >= dib.height)
            continue;
        std::uint32_t* target = &canvas.At(t.x + firstColumn, t.y + j);
        // When enlarging vertically, several target rows share one source row, so the row already
        // converted into the canvas is copied instead of being converted again.
        if (row == previousRow && previous) {
            std::memcpy(target, previous, columns.size() * 4);
        } else {
            const BYTE* source = dib.bits + static_cast<std::size_t>(row) * dib.stride;
            if (dib.pixelBytes == 3 && unstretched)
                CopyRun24(source + columns.front(), columns.size(), target);
            else if (dib.pixelBytes == 3)
                CopyRow24(source, columns, target);
            else
                CopyRow32(source, columns, target);
        }
        previous = target;
        previousRow = row;
    }
    return sourceHeight;
}

int GetDIBits(HDC, HBITMAP handle, UINT startScan, UINT scanLines, LPVOID bits, BITMAPINFO* info,
              UINT usage) {
    // The device context argument is not used; rows are read straight from the bitmap object's
    // pixels.
    auto bitmap = LookupObjectAs<GdiBitmap>(handle);
    if (!bitmap)
        return Invalid(ERROR_INVALID_HANDLE);
    if (!bits || !info || usage != DIB_RGB_COLORS)
        return Invalid(ERROR_INVALID_PARAMETER);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int bitCount = header.biBitCount;
    // The header width must equal the bitmap's width. The height's sign only picks the row order;
    // its size is not checked against the bitmap.
    if ((bitCount != 24 && bitCount != 32) || header.biCompression != BI_RGB ||
        header.biWidth != bitmap->width || header.biHeight == 0)
        return Invalid(ERROR_INVALID_PARAMETER);
    const bool bottomUp = header.biHeight > 0;
    const std::size_t stride = DibStride(bitmap->width, bitCount);
    const int pixelBytes = bitCount / 8;
    const long long height = bitmap->height;
    // Scans past the bitmap's last row are dropped; a startScan at or beyond the height copies
    // nothing and answers 0 without setting an error.
    const long long end =
        std::min<long long>(static_cast<long long>(startScan) + scanLines, height);
    long long rows = 0;
    for (long long scan = startScan; scan < end; ++scan, ++rows) {
        // Scan 0 is the bottom row of a bottom-up DIB and the top row of a top-down one.
        const long long sourceRow = bottomUp ? height - 1 - scan : scan;
        const std::uint32_t* source = bitmap->pixels.data() + sourceRow * bitmap->width;
        // Output rows are packed from the start of bits, so the buffer needs (end - startScan)
        // times stride bytes.
        BYTE* target = static_cast<BYTE*>(bits) + (scan - startScan) * stride;
        if (pixelBytes == 3)
            StoreRow24(source, static_cast<std::size_t>(bitmap->width), target);
        else
            std::memcpy(target, source, static_cast<std::size_t>(bitmap->width) * 4);
    }
    return static_cast<int>(rows);
}
