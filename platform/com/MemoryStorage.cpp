// A stream over bytes in memory, and a storage of such streams by name.
#include "platform/com.h"

#include "platform/internal/ComObject.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using platform::internal::ComObject;
using Bytes = std::vector<BYTE>;

// A stream grows no further than a 32-bit size.
constexpr ULONGLONG MaxStreamSize = std::numeric_limits<std::uint32_t>::max();

// Over bytes it may share with a storage that holds them under a name.
class MemoryStream final : public ComObject<IStream> {
public:
    // Several streams may hold the same buffer; each keeps its own position, which starts at zero.
    explicit MemoryStream(std::shared_ptr<Bytes> bytes)
        : ComObject(IID_IStream), bytes(std::move(bytes)) {}

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        if (read != nullptr)
            *read = 0;
        if (buffer == nullptr && count > 0)
            return E_POINTER;
        // A position past the end, reachable through Seek, leaves nothing available, so the read
        // moves zero bytes and still returns S_OK.
        const ULONGLONG available = position < bytes->size() ? bytes->size() - position : 0;
        const auto moved = static_cast<ULONG>(std::min<ULONGLONG>(count, available));
        if (moved > 0)
            std::memcpy(buffer, bytes->data() + position, moved);
        position += moved;
        if (read != nullptr)
            *read = moved;
        return S_OK;
    }

    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
        if (written != nullptr)
            *written = 0;
        if (buffer == nullptr && count > 0)
            return E_POINTER;
        // position never exceeds MaxStreamSize and count fits 32 bits, so this sum cannot overflow
        // 64 bits.
        const ULONGLONG end = position + count;
        if (end > MaxStreamSize)
            return STG_E_MEDIUMFULL;
        try {
            // Writing past the end zero-fills the gap: at position 10 on a 4-byte stream, writing
            // 2 bytes resizes to 12 with bytes 4 to 9 zero.
            if (end > bytes->size())
                bytes->resize(end);
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        }
        if (count > 0)
            std::memcpy(bytes->data() + position, buffer, count);
        position = end;
        if (written != nullptr)
            *written = count;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        LONGLONG base = 0;
        // Any origin other than the three STREAM_SEEK values is refused.
        if (origin == STREAM_SEEK_CUR)
            base = static_cast<LONGLONG>(position);
        else if (origin == STREAM_SEEK_END)
            base = static_cast<LONGLONG>(bytes->size());
        else if (origin != STREAM_SEEK_SET)
            return STG_E_INVALIDFUNCTION;
        // Both terms lie within 64 bits; the target is refused before the start and past the
        // largest size.
        if (move.QuadPart < -base || move.QuadPart > static_cast<LONGLONG>(MaxStreamSize) - base)
            return STG_E_INVALIDFUNCTION;
        // The checks above hold the result within 0 to MaxStreamSize; seeking beyond the current
        // size is allowed and only moves the position.
        position = static_cast<ULONGLONG>(base + move.QuadPart);
        if (newPosition != nullptr)
            newPosition->QuadPart = position;
        return S_OK;
    }

private:
    std::shared_ptr<Bytes> bytes;
    ULONGLONG position = 0;
};

class MemoryStorage final : public ComObject<IStorage> {
public:
    MemoryStorage() : ComObject(IID_IStorage) {}

    HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                         IStream** stream) override {
        if (name == nullptr || stream == nullptr)
            return E_POINTER;
        *stream = nullptr;
        if (reserved1 != 0 || reserved2 != 0)
            return E_INVALIDARG;
        // operator[] inserts an empty slot for a new name, so the null test separates new names
        // from existing ones.
        auto& slot = streams[name];
        if (slot != nullptr && (mode & STGM_CREATE) == 0)
            return STG_E_FILEALREADYEXISTS;
        // With STGM_CREATE an existing name gets a fresh empty buffer; streams already open on the
        // old buffer keep it but no longer reach it by name.
        slot = std::make_shared<Bytes>();
        *stream = new MemoryStream(slot);
        return S_OK;
    }

    HRESULT OpenStream(LPCOLESTR name, void* reserved1, DWORD, DWORD reserved2,
                       IStream** stream) override {
        if (name == nullptr || stream == nullptr)
            return E_POINTER;
        *stream = nullptr;
        if (reserved1 != nullptr || reserved2 != 0)
            return E_INVALIDARG;
        auto found = streams.find(name);
        if (found == streams.end())
            return STG_E_FILENOTFOUND;
        *stream = new MemoryStream(found->second);
        return S_OK;
    }

private:
    // Names compare exactly, with case.
    std::map<std::wstring, std::shared_ptr<Bytes>> streams;
};

} // namespace

HRESULT CreateMemoryStream(IStream** stream) {
    if (stream == nullptr)
        return E_POINTER;
    *stream = new MemoryStream(std::make_shared<Bytes>());
    return S_OK;
}

HRESULT CreateMemoryStorage(IStorage** storage) {
    if (storage == nullptr)
        return E_POINTER;
    *storage = new MemoryStorage();
    return S_OK;
}
