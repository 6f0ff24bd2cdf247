// A viewer control's state kept by a container in the stream, storage or memory form of
// persistence, through the control's own interfaces.
#pragma once

#include "tests/support/ComStreams.h"
#include "tests/support/ViewerControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace test_support {

enum class Form { Stream, Storage, Memory };
inline constexpr Form AllForms[] = {Form::Stream, Form::Storage, Form::Memory};

inline const char* NameOf(Form form) {
    switch (form) {
    case Form::Stream:
        return "stream";
    case Form::Storage:
        return "storage";
    case Form::Memory:
        return "memory";
    }
    return "?";
}

template <class Interface> Held<Interface> Persistence(const ViewerControl& viewer, REFIID iid) {
    return Held<Interface>(viewer.Query<Interface>(iid));
}

// What a container keeps in one form: a stream, a storage, or a buffer of exactly the size the
// control asked for.
struct Kept {
    Form form;
    Held<IStream> stream;
    Held<IStorage> storage;
    std::vector<BYTE> memory;
};

// Saves the control into a new medium of the form; clearDirty also says the storage is the one
// the control was loaded from.
inline HRESULT SaveIn(const ViewerControl& viewer, Kept& kept, BOOL clearDirty = TRUE) {
    switch (kept.form) {
    case Form::Stream:
        kept.stream = NewStream();
        return Persistence<IPersistStreamInit>(viewer, IID_IPersistStreamInit)
            ->Save(kept.stream.get(), clearDirty);
    case Form::Storage:
        kept.storage = NewStorage();
        return Persistence<IPersistStorage>(viewer, IID_IPersistStorage)
            ->Save(kept.storage.get(), clearDirty);
    case Form::Memory: {
        auto persist = Persistence<IPersistMemory>(viewer, IID_IPersistMemory);
        ULONG size = 0;
        const HRESULT sized = persist->GetSizeMax(&size);
        if (FAILED(sized))
            return sized;
        kept.memory.assign(size, 0);
        return persist->Save(kept.memory.data(), clearDirty, size);
    }
    }
    return E_UNEXPECTED;
}

inline HRESULT LoadFrom(const ViewerControl& viewer, Kept& kept) {
    switch (kept.form) {
    case Form::Stream:
        Rewind(kept.stream.get());
        return Persistence<IPersistStreamInit>(viewer, IID_IPersistStreamInit)
            ->Load(kept.stream.get());
    case Form::Storage:
        return Persistence<IPersistStorage>(viewer, IID_IPersistStorage)->Load(kept.storage.get());
    case Form::Memory:
        return Persistence<IPersistMemory>(viewer, IID_IPersistMemory)
            ->Load(kept.memory.data(), static_cast<ULONG>(kept.memory.size()));
    }
    return E_UNEXPECTED;
}

// The bytes kept in the form: a stream of exactly them, a storage whose "Contents" holds them,
// or a buffer of exactly their size on the heap.
inline Kept KeptBytes(Form form, const std::vector<BYTE>& bytes) {
    Kept kept{form, nullptr, nullptr, {}};
    switch (form) {
    case Form::Stream:
        kept.stream = StreamOf(bytes);
        break;
    case Form::Storage: {
        kept.storage = NewStorage();
        IStream* contents = nullptr;
        EXPECT_EQ(
            kept.storage->CreateStream(L"Contents", STGM_CREATE | STGM_READWRITE, 0, 0, &contents),
            S_OK);
        Held<IStream> held(contents);
        EXPECT_EQ(contents->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
        break;
    }
    case Form::Memory:
        kept.memory.assign(bytes.begin(), bytes.end());
        kept.memory.shrink_to_fit();
        break;
    }
    return kept;
}

inline HRESULT LoadBytesIn(Form form, const ViewerControl& viewer, const std::vector<BYTE>& bytes) {
    Kept kept = KeptBytes(form, bytes);
    return LoadFrom(viewer, kept);
}

} // namespace test_support
