// A shared byte buffer that knows its length: the pixel rows of a bitmap, or a raw buffer.
//
// Copies share the bytes; the last sharer frees them. Every reader checks the length it needs
// with Covers before it indexes the bytes.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <memory>

namespace QVTImaging {

// The largest pixel buffer the imaging code allocates: sizes from files are refused above it
// before anything is allocated.
inline constexpr std::uint64_t MaxPixelBufferBytes = std::uint64_t{1} << 30;

class PixelBuffer {
public:
    PixelBuffer() = default;
    // Shares memory of the given length that the caller allocated.
    PixelBuffer(std::shared_ptr<BYTE[]> data, std::uint32_t size);

    // A new buffer of size bytes, not initialised; empty when size exceeds
    // MaxPixelBufferBytes or memory is short. A size of 0 gives a buffer without bytes.
    static PixelBuffer Allocate(std::uint64_t size);

    BYTE* get() const { return data_.get(); }
    std::uint32_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    // True when there is a buffer of at least byteCount bytes.
    bool Covers(std::uint64_t byteCount) const { return data_ && byteCount <= size_; }
    bool SharesWith(const PixelBuffer& other) const { return data_ == other.data_; }
    long use_count() const { return data_.use_count(); }
    void reset() {
        data_.reset();
        size_ = 0;
    }

private:
    std::shared_ptr<BYTE[]> data_;
    std::uint32_t size_ = 0;
};

} // namespace QVTImaging
