/*
 * Keeps a small process-wide cache of rendered samples keyed by origin, size and camera or ortho
 * model, so a repeated request can be served by a deep copy instead of a new render. KeepRender
 * stores a copy, drops the oldest entry when the cache is full and skips renders over the pixel
 * cap. FindCachedRender returns a copy of the first entry with an equal key. Both hold the same
 * mutex, and copies go both in and out, so no caller can change what the cache holds.
 */
#include "tools/samples/RenderCache.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace sampleimages {
namespace {

// The request's name is not part of the key, so requests that differ only by name share an entry;
// equality compares every field.
struct RenderKey {
    Location origin;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::variant<CameraSetup, OrthoSetup> model;

    bool operator==(const RenderKey&) const = default;
};

struct KeptRender {
    RenderKey key;
    SampleResult render;
};

RenderKey KeyOf(const SampleRequest& request) {
    return RenderKey{request.origin, request.width, request.height, request.model};
}

// A bitmap with bits of its own, in the same layout; false when it cannot be made.
bool CopyPixels(const QVTImaging::ImageBitmap& source, QVTImaging::ImageBitmap& copy) {
    // A source with no bits, a non-positive size or a raw buffer is refused.
    const LONG height = source.Height();
    if (source.Bits() == nullptr || height <= 0 || source.Width() <= 0 || source.IsRawBuffer())
        return false;
    // Passes 1 for 24-bit sources and 0 otherwise; the copy must then match the source's stride
    // and bit count, so one memcpy of stride times height bytes copies every row, such as 3600 ×
    // 900 = 3,240,000 bytes.
    const BYTE depthFlag = source.BitCount() == 24 ? 1 : 0;
    if (!copy.Create(static_cast<std::uint32_t>(source.Width()), static_cast<std::uint32_t>(height),
                     depthFlag)
             .IsSuccess() ||
        copy.Stride() != source.Stride() || copy.BitCount() != source.BitCount())
        return false;
    std::memcpy(copy.Bits(), source.Bits(),
                static_cast<std::size_t>(source.Stride()) * static_cast<std::size_t>(height));
    return true;
}

// A copy sharing nothing with the original that a caller could change.
bool CopyRender(const SampleResult& source, SampleResult& copy) {
    // A render needs a scene and at least one of camera or ortho.
    if (!source.scene || (!source.camera && !source.ortho))
        return false;
    SampleResult result;
    // Each part goes into a new object, so the copy shares no scene, camera or ortho with the
    // source.
    result.scene = std::make_shared<GroundScene>(*source.scene);
    if (source.camera)
        result.camera =
            std::make_shared<QuorvantelInternalUseOnlyTypes::QuorvImageData>(*source.camera);
    if (source.ortho)
        result.ortho =
            std::make_shared<QuorvantelInternalUseOnlyTypes::OrthoImageData>(*source.ortho);
    // The result is built aside and moved into copy only on success, so a failed copy leaves copy
    // untouched.
    if (!CopyPixels(source.pixels, result.pixels))
        return false;
    copy = std::move(result);
    return true;
}

// Guards every read and change of the deque.
std::mutex cacheLock;
std::deque<KeptRender>& Cache() {
    // Function-local static, made on first use.
    static std::deque<KeptRender> cache;
    return cache;
}

} // namespace

bool FindCachedRender(const SampleRequest& request, SampleResult& out) {
    const RenderKey key = KeyOf(request);
    std::lock_guard<std::mutex> hold(cacheLock);
    // Searched oldest first; the first equal key wins, and its copy's success is the answer.
    for (const KeptRender& kept : Cache())
        if (kept.key == key)
            return CopyRender(kept.render, out);
    return false;
}

void KeepRender(const SampleRequest& request, const SampleResult& rendered) {
    // The product is taken in 64 bits so large sizes cannot wrap; 1200 × 900 = 1,080,000 pixels is
    // compared with the cap.
    if (static_cast<std::uint64_t>(request.width) * request.height > RenderCacheMaxPixels)
        return;
    try {
        // The copy is made before the lock is taken, so the lock is held only for the eviction and
        // the push.
        KeptRender kept{KeyOf(request), SampleResult()};
        if (!CopyRender(rendered, kept.render))
            return;
        std::lock_guard<std::mutex> hold(cacheLock);
        std::deque<KeptRender>& cache = Cache();
        // When full, the oldest entry goes first, in first-in first-out order.
        if (cache.size() >= RenderCacheEntries)
            cache.pop_front();
        cache.push_back(std::move(kept));
    } catch (const std::bad_alloc&) {
        // not kept: the next write renders again
    }
}

} // namespace sampleimages
