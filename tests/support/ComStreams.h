// A container's side of the stream and storage forms of persistence: held references, and the
// bytes of a stream in memory.
#pragma once

#include "platform/com.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace test_support {

struct ReleaseReference {
    void operator()(IUnknown* object) const {
        if (object != nullptr)
            object->Release();
    }
};
template <class Interface> using Held = std::unique_ptr<Interface, ReleaseReference>;

inline Held<IStream> NewStream() {
    IStream* stream = nullptr;
    EXPECT_EQ(CreateMemoryStream(&stream), S_OK);
    return Held<IStream>(stream);
}

inline Held<IStorage> NewStorage() {
    IStorage* storage = nullptr;
    EXPECT_EQ(CreateMemoryStorage(&storage), S_OK);
    return Held<IStorage>(storage);
}

inline ULONGLONG StreamPosition(IStream* stream) {
    ULARGE_INTEGER position{0};
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position), S_OK);
    return position.QuadPart;
}

inline void Rewind(IStream* stream) {
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr), S_OK);
}

// Every byte of the stream; its seek pointer is left at the end.
inline std::vector<BYTE> StreamBytes(IStream* stream) {
    Rewind(stream);
    std::vector<BYTE> bytes;
    BYTE piece[256];
    ULONG read = 0;
    do {
        EXPECT_EQ(stream->Read(piece, sizeof piece, &read), S_OK);
        bytes.insert(bytes.end(), piece, piece + read);
    } while (read > 0);
    return bytes;
}

// A new stream holding the bytes, its seek pointer at the start.
inline Held<IStream> StreamOf(const std::vector<BYTE>& bytes) {
    Held<IStream> stream = NewStream();
    ULONG written = 0;
    EXPECT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    Rewind(stream.get());
    return stream;
}

} // namespace test_support
