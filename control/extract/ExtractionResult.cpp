// The extraction options and the bytes of the last extracted image.
#include "control/extract/Extraction.h"

#include "foundation/io/QuorMemory.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ViewerExtract {

namespace {

// The highest watermark level kept; a level outside 0 .. 4 is clamped to the nearer end rather
// than refused.
constexpr short MaxWatermarkLevel = 4;

// The argument's image type to an image-type code: 1 BMP, 2 TIFF, 3 JPEG 2000, else JPEG.
int ImageTypeFromArgument(short type) {
    // The argument numbers the types in the reverse order of the stored codes: argument 1 gives
    // code 4 (BMP), 3 gives 2 (JPEG 2000); 0, 4 or any other value gives 1 (JPEG).
    switch (type) {
    case 1:
        return 4;
    case 2:
        return 3;
    case 3:
        return 2;
    default:
        return 1;
    }
}

} // namespace

int Extraction::SetExtractToolOptions(short watermarkLevel, short imageQuality,
                                      short includeOverlays, short disableCopyright,
                                      short disableCompass, short imageType) {
    options.watermarkLevel = std::clamp<short>(watermarkLevel, 0, MaxWatermarkLevel);
    // A quality out of range is ignored, not clamped: 0 or 101 leave the previous value, 93 at
    // first.
    if (imageQuality >= 1 && imageQuality <= 100)
        options.imageQuality = imageQuality;
    options.includeOverlays = includeOverlays != 0;
    options.includeCopyright = disableCopyright == 0;
    options.includeCompass = disableCompass == 0;
    options.imageType = ImageTypeFromArgument(imageType);
    return 0;
}

std::uint32_t Extraction::GetExtractedImageLength() const {
    if (!extractedImage.bytes || extractedImage.length < 0)
        return 0;
    return static_cast<std::uint32_t>(extractedImage.length);
}

int Extraction::GetExtractedJPEG(std::span<std::uint8_t> buffer) const {
    if (!extractedImage.bytes || buffer.data() == nullptr)
        return E_FAIL;
    // With a buffer of 100 bytes and an image of 250, 100 bytes are copied; a larger buffer gets
    // only the image's length and the rest of it is left untouched.
    const std::size_t count = std::min<std::size_t>(buffer.size(), GetExtractedImageLength());
    std::memcpy(buffer.data(), extractedImage.bytes.get(), count);
    return 0;
}

// No address crosses the interface: the bytes go out as a new array in the caller's variant,
// whose previous value is freed.
int Extraction::GetExtractedJPEG(VARIANT* target, LONG bufferLength) const {
    if (!extractedImage.bytes || target == nullptr || bufferLength < 0)
        return E_FAIL;
    const ULONG count =
        std::min<ULONG>(static_cast<ULONG>(bufferLength), GetExtractedImageLength());
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, count);
    if (array == nullptr)
        return E_FAIL;
    std::memcpy(array->pvData, extractedImage.bytes.get(), count);
    // The variant is cleared only once the array exists, so a failure above leaves the caller's
    // value as it was.
    VariantClear(target);
    target->vt = VT_ARRAY | VT_UI1;
    target->parray = array;
    return 0;
}

bool Extraction::KeepExtractedImage(QuorIO::QuorMemory& stream, std::uint32_t length) {
    // The previous image is dropped first, so every failure below leaves none kept.
    extractedImage = ExtractedImage();
    std::uint32_t held = 0;
    std::uint8_t* bytes = stream.ReleaseData(held);
    // The length is kept as an int, so a length above INT_MAX is refused like a stream shorter
    // than the length asked for.
    if (bytes == nullptr || held < length || length > static_cast<std::uint32_t>(INT_MAX)) {
        std::free(bytes);
        return false;
    }
    try {
        extractedImage.bytes = std::shared_ptr<std::uint8_t[]>(bytes, std::free);
    } catch (const std::bad_alloc&) {
        return false; // the shared pointer has freed the bytes
    }
    extractedImage.length = static_cast<int>(length);
    return true;
}

bool Extraction::StoreExtractedImage(std::span<const std::uint8_t> bytes) {
    // As in KeepExtractedImage, the old bytes go before anything else; an empty span ends with no
    // image and still answers true.
    extractedImage = ExtractedImage();
    if (bytes.empty())
        return true;
    std::shared_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[bytes.size()]);
    if (!copy)
        return false;
    std::memcpy(copy.get(), bytes.data(), bytes.size());
    extractedImage.bytes = copy;
    extractedImage.length = static_cast<int>(bytes.size());
    return true;
}

} // namespace ViewerExtract
