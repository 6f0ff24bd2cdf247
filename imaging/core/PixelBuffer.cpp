/*
 * Builds shared byte buffers that record their length, refusing sizes above the module's limit.
 */
#include "imaging/core/PixelBuffer.h"

#include <new>

namespace QVTImaging {

PixelBuffer::PixelBuffer(std::shared_ptr<BYTE[]> data, std::uint32_t size)
    : data_(std::move(data)), size_(data_ ? size : 0) {}

PixelBuffer PixelBuffer::Allocate(std::uint64_t size) {
    if (size > MaxPixelBufferBytes)
        return {};
    // Size 0 still allocates one byte: the buffer is non-null but covers nothing.
    BYTE* bytes = new (std::nothrow) BYTE[size == 0 ? 1 : size];
    if (!bytes)
        return {};
    try {
        // The cast cannot truncate, since size is at most 2^30.
        return PixelBuffer(std::shared_ptr<BYTE[]>(bytes), static_cast<std::uint32_t>(size));
    } catch (const std::bad_alloc&) {
        return {}; // the shared pointer has freed the bytes
    }
}

} // namespace QVTImaging
