// COleControl's stream, storage and memory persistence: one record of the properties the
// control's exchange writes into a property bag (platform/internal/PropertyStream.h).
#include "platform/mfc.h"

#include "platform/internal/PropertyExchanges.h"
#include "platform/internal/PropertyStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>
#include <vector>

using namespace platform::internal;

namespace {

// Both storage paths read and write the record as this single stream of the storage.
constexpr const wchar_t* ContentsStreamName = L"Contents";
// A body is read in pieces of this size, so that what is held never runs far ahead of what the
// stream gave.
constexpr ULONG BodyPieceBytes = 4096;

// STG_E_READFAULT when the stream ends before count bytes.
HRESULT ReadExactly(IStream* stream, BYTE* buffer, ULONG count) {
    // A short read that still reports success fails here too, so callers never work on a partly
    // filled buffer.
    ULONG read = 0;
    const HRESULT result = stream->Read(buffer, count, &read);
    if (FAILED(result))
        return result;
    return read == count ? S_OK : STG_E_READFAULT;
}

// Grows body one piece at a time, so a header that claims a huge length costs memory only as fast
// as the stream delivers bytes; length 10000 reads 4096, 4096, then 1808 bytes. On failure body
// keeps what was already read.
HRESULT ReadBody(IStream* stream, ULONG length, std::vector<BYTE>& body) {
    while (body.size() < length) {
        const std::size_t start = body.size();
        const ULONG piece = std::min<ULONG>(BodyPieceBytes, length - static_cast<ULONG>(start));
        body.resize(start + piece);
        const HRESULT result = ReadExactly(stream, body.data() + start, piece);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

// Turns an exception out of action into an HRESULT, so these persistence calls answer instead of
// throwing: bad_alloc becomes E_OUTOFMEMORY and anything else becomes E_FAIL.
template <class Action> HRESULT Guarded(Action action) {
    try {
        return action();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// Hands the record of the properties, as a save exchanges them, to write; clears the modified
// flag when asked and write succeeded.
template <class Write> HRESULT SaveRecord(COleControl& control, Write write, BOOL clearDirty) {
    return Guarded([&] {
        PropertyBag bag;
        BagSaveExchange exchange(&bag);
        // The control's own DoPropExchange fills the bag, and EncodeProperties then turns the bag
        // into the record bytes.
        control.DoPropExchange(&exchange);
        std::vector<BYTE> record;
        HRESULT result = EncodeProperties(bag, record);
        if (SUCCEEDED(result))
            result = write(record);
        // The modified flag is kept when encoding or writing failed, so the control still counts
        // as unsaved.
        if (SUCCEEDED(result) && clearDirty)
            control.SetModifiedFlag(FALSE);
        return result;
    });
}

// Loads a record's body when the exchange finds in it everything it asks for.
HRESULT LoadRecordBody(COleControl& control, std::span<const BYTE> body) {
    PropertyBag parsed;
    HRESULT result = DecodePropertyBody(body, parsed);
    if (FAILED(result))
        return result;
    // A dry run comes first: if the parsed bag lacks anything the exchange asks for, the control
    // is left untouched instead of half loaded.
    CheckExchange check(parsed);
    control.DoPropExchange(&check);
    if (FAILED(check.Result()))
        return check.Result();
    BagLoadExchange exchange(&parsed);
    control.DoPropExchange(&exchange);
    // A control that was just loaded matches its stored state, so it does not count as modified.
    control.SetModifiedFlag(FALSE);
    return S_OK;
}

} // namespace

HRESULT COleControl::Load(IStream* stream) {
    if (stream == nullptr)
        return E_POINTER;
    return Guarded([&] {
        std::array<BYTE, PropertyHeaderBytes> header{};
        // The header has a fixed size, and DecodePropertyHeader answers the length of the body
        // that follows it.
        HRESULT result = ReadExactly(stream, header.data(), PropertyHeaderBytes);
        ULONG length = 0;
        if (SUCCEEDED(result))
            result = DecodePropertyHeader(header, length);
        std::vector<BYTE> body;
        if (SUCCEEDED(result))
            result = ReadBody(stream, length, body);
        // Each step runs only when the previous one succeeded, and the first failure is answered
        // as it is.
        return SUCCEEDED(result) ? LoadRecordBody(*this, body) : result;
    });
}

HRESULT COleControl::Save(IStream* stream, BOOL clearDirty) {
    if (stream == nullptr)
        return E_POINTER;
    return SaveRecord(
        *this,
        [stream](const std::vector<BYTE>& record) {
            ULONG written = 0;
            const HRESULT result =
                stream->Write(record.data(), static_cast<ULONG>(record.size()), &written);
            if (FAILED(result))
                return result;
            return written == record.size() ? S_OK : STG_E_WRITEFAULT;
        },
        clearDirty);
}

HRESULT COleControl::GetSizeMax(ULARGE_INTEGER* size) {
    if (size == nullptr)
        return E_POINTER;
    return SaveRecord(
        *this,
        [size](const std::vector<BYTE>& record) {
            // Measures by running a whole save exchange and encoding; nothing is written and the
            // modified flag stays as it was.
            size->QuadPart = record.size();
            return S_OK;
        },
        FALSE);
}

HRESULT COleControl::InitNew(IStorage*) {
    return InitNew();
}

HRESULT COleControl::Load(IStorage* storage) {
    if (storage == nullptr)
        return E_POINTER;
    IStream* stream = nullptr;
    // The stream is released after Load whatever Load answered.
    const HRESULT opened = storage->OpenStream(ContentsStreamName, nullptr,
                                               STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
    if (FAILED(opened))
        return opened;
    const HRESULT result = Load(stream);
    stream->Release();
    return result;
}

HRESULT COleControl::Save(IStorage* storage, BOOL sameAsLoad) {
    if (storage == nullptr)
        return E_POINTER;
    IStream* stream = nullptr;
    // STGM_CREATE replaces an existing Contents stream, so a save never leaves an older record
    // behind the new one.
    const HRESULT created = storage->CreateStream(
        ContentsStreamName, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (FAILED(created))
        return created;
    // sameAsLoad is passed on as clearDirty.
    const HRESULT result = Save(stream, sameAsLoad);
    stream->Release();
    return result;
}

HRESULT COleControl::Load(const void* memory, ULONG size) {
    // A null pointer is accepted only with size 0, and that empty input then fails below as
    // shorter than a header.
    if (memory == nullptr && size > 0)
        return E_POINTER;
    return Guarded([&] {
        const std::span<const BYTE> bytes(static_cast<const BYTE*>(memory), size);
        if (bytes.size() < PropertyHeaderBytes)
            return STG_E_READFAULT;
        ULONG length = 0;
        const HRESULT result = DecodePropertyHeader(bytes.first<PropertyHeaderBytes>(), length);
        if (FAILED(result))
            return result;
        const std::span<const BYTE> rest = bytes.subspan(PropertyHeaderBytes);
        // Bytes beyond the header's length are ignored, while a length past the end of the memory
        // fails with STG_E_READFAULT.
        if (length > rest.size())
            return STG_E_READFAULT;
        return LoadRecordBody(*this, rest.first(length));
    });
}

HRESULT COleControl::Save(void* memory, BOOL clearDirty, ULONG size) {
    if (memory == nullptr)
        return E_POINTER;
    return SaveRecord(
        *this,
        [memory, size](const std::vector<BYTE>& record) {
            // A buffer smaller than the record gets nothing written and the call answers
            // STG_E_MEDIUMFULL.
            if (record.size() > size)
                return STG_E_MEDIUMFULL;
            std::memcpy(memory, record.data(), record.size());
            return S_OK;
        },
        clearDirty);
}

HRESULT COleControl::GetSizeMax(ULONG* size) {
    if (size == nullptr)
        return E_POINTER;
    ULARGE_INTEGER large{0};
    const HRESULT result = GetSizeMax(&large);
    // A record is never larger than its capped body and header.
    if (SUCCEEDED(result))
        *size = static_cast<ULONG>(large.QuadPart);
    return result;
}
