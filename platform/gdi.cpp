/*
 * Implements bitmaps and memory device contexts as objects of the shared handle table. Each object
 * is registered with RegisterObject, found by type with LookupObjectAs and freed with
 * UnregisterObject. GdiObject records the kind that GetObjectType reports, and that kind lets
 * DeleteDC and DeleteObject each refuse the other's handles. A bitmap stores 32-bit pixels with
 * the top row first, and GetDIBits converts them into the row order and pixel size that the
 * caller's DIB header asks for.
 */
#include "platform/gdi.h"
#include "platform/internal/KernelObject.h"
#include "platform/kernel.h"

#include <cstring>
#include <new>
#include <vector>

namespace platform {
namespace {

class GdiObject : public KernelObject {
public:
    explicit GdiObject(DWORD type) : objectType(type) {}
    DWORD objectType;
};

class GdiBitmap : public GdiObject {
public:
    GdiBitmap(int w, int h) : GdiObject(OBJ_BITMAP), width(w), height(h) {}
    int width;
    int height;
    std::vector<BYTE> pixels; // 4 bytes per pixel, top row first
};

// Rounds a row's bits up to a multiple of 32 so each row is padded to 4 bytes. For example, width
// 3 at 24 bits gives (72 + 31) / 32 = 3 words, or 12 bytes.
std::size_t DibStride(int width, int bitCount) {
    return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}

} // namespace
} // namespace platform

using namespace platform;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
    // The cap of 2^28 pixels keeps the pixel buffer at or below 1 GiB. The product is taken in
    // long long, so width * height cannot overflow int.
    constexpr long long kMaxPixels = 1LL << 28;
    if (width <= 0 || height <= 0 || planes != 1 || bitCount != 32 ||
        static_cast<long long>(width) * height > kMaxPixels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = std::make_shared<GdiBitmap>(width, height);
    const std::size_t size = static_cast<std::size_t>(width) * height * 4;
    try {
        bitmap->pixels.assign(size, 0);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // When bits is given, it is read as width * height * 4 bytes in the same top-first layout.
    if (bits)
        std::memcpy(bitmap->pixels.data(), bits, size);
    return static_cast<HBITMAP>(RegisterObject(bitmap));
}

HDC CreateCompatibleDC(HDC) {
    // The argument is ignored, and each call registers a new, separate memory DC.
    return static_cast<HDC>(RegisterObject(std::make_shared<GdiObject>(OBJ_MEMDC)));
}

BOOL DeleteDC(HDC dc) {
    auto object = LookupObjectAs<GdiObject>(dc);
    if (!object || object->objectType != OBJ_MEMDC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return UnregisterObject(dc) ? TRUE : FALSE;
}

BOOL DeleteObject(HGDIOBJ object) {
    auto found = LookupObjectAs<GdiObject>(object);
    // Memory DCs are refused here; only DeleteDC releases them.
    if (!found || found->objectType == OBJ_MEMDC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return UnregisterObject(object) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ object) {
    auto found = LookupObjectAs<GdiObject>(object);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return found->objectType;
}

int GetObjectW(HANDLE object, int size, LPVOID buffer) {
    auto bitmap = LookupObjectAs<GdiBitmap>(object);
    if (!bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!buffer || size < static_cast<int>(sizeof(BITMAP))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAP answer{};
    answer.bmWidth = bitmap->width;
    answer.bmHeight = bitmap->height;
    // Rows are stored without padding, since 4 bytes per pixel already keeps each row 4-byte
    // aligned.
    answer.bmWidthBytes = bitmap->width * 4;
    answer.bmPlanes = 1;
    answer.bmBitsPixel = 32;
    std::memcpy(buffer, &answer, sizeof(answer));
    return static_cast<int>(sizeof(BITMAP));
}

int GetDIBits(HDC, HBITMAP handle, UINT startScan, UINT scanLines, LPVOID bits, BITMAPINFO* info,
              UINT usage) {
    auto bitmap = LookupObjectAs<GdiBitmap>(handle);
    if (!bitmap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!bits || !info || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int bitCount = header.biBitCount;
    if ((bitCount != 24 && bitCount != 32) || header.biCompression != BI_RGB ||
        header.biWidth != bitmap->width || header.biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Orientation comes only from the sign of biHeight.
    const bool bottomUp = header.biHeight > 0;
    const std::size_t stride = DibStride(bitmap->width, bitCount);
    const int pixelBytes = bitCount / 8;
    const long long height = bitmap->height;
    long long rows = 0;
    // The loop stops at the bitmap's last row, so the result counts the rows actually copied. For
    // example, with height 10, startScan 8 and scanLines 5, scans 8 and 9 are copied and 2 is
    // returned.
    for (long long scan = startScan; scan < static_cast<long long>(startScan) + scanLines; ++scan) {
        if (scan >= height)
            break;
        // Scan 0 is the bottom row of a bottom-up DIB and the top row of a top-down one.
        const long long sourceRow = bottomUp ? height - 1 - scan : scan;
        const BYTE* source = bitmap->pixels.data() + sourceRow * bitmap->width * 4;
        // The buffer begins at startScan, so scan startScan lands at offset 0.
        BYTE* target = static_cast<BYTE*>(bits) + (scan - startScan) * stride;
        for (int x = 0; x < bitmap->width; ++x)
            std::memcpy(target + x * pixelBytes, source + x * 4, pixelBytes);
        ++rows;
    }
    return static_cast<int>(rows);
}
