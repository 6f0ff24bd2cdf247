// The stream and the storage a container holds in memory.
#include "tests/support/ComStreams.h"

#include <gtest/gtest.h>

using namespace test_support;

TEST(MemoryStream, ReadsWhatWasWrittenAndLessAtTheEnd) {
    // The stream comes from the test support and is released by Held when the test ends.
    Held<IStream> stream = NewStream();
    const BYTE written[5] = {1, 2, 3, 4, 5};
    ULONG count = 0;
    // The write advances the position by the five bytes written.
    ASSERT_EQ(stream->Write(written, 5, &count), S_OK);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(StreamPosition(stream.get()), 5u);

    ULARGE_INTEGER position{0};
    // Seeking 2 back from the end of 5 bytes lands at 3.
    ASSERT_EQ(stream->Seek(LARGE_INTEGER{-2}, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 3u);
    BYTE read[4] = {0, 0, 0, 0};
    // Only bytes 3 and 4 remain, so the read returns S_OK with a count of 2, not an error.
    ASSERT_EQ(stream->Read(read, 4, &count), S_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(read[0], 4);
    EXPECT_EQ(read[1], 5);
    // The part of the buffer the read did not reach keeps its old contents.
    EXPECT_EQ(read[2], 0);
    // At the end a read succeeds with a count of 0.
    ASSERT_EQ(stream->Read(read, 4, &count), S_OK);
    EXPECT_EQ(count, 0u);

    // Before the start is refused and the pointer stays.
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{-6}, STREAM_SEEK_END, &position), STG_E_INVALIDFUNCTION);
    // End 5 minus 6 would be before the start.
    EXPECT_EQ(StreamPosition(stream.get()), 5u);
    // Writing over the middle keeps the rest.
    ASSERT_EQ(stream->Seek(LARGE_INTEGER{1}, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(stream->Write(written, 2, nullptr), S_OK);
    // The two written bytes land at offsets 1 and 2 and the length stays 5.
    EXPECT_EQ(StreamBytes(stream.get()), (std::vector<BYTE>{1, 1, 2, 4, 5}));
}

TEST(MemoryStorage, KeepsNamedStreamsThatItsOpenersShare) {
    Held<IStorage> storage = NewStorage();
    IStream* raw = nullptr;
    // A name that was never created is not found.
    EXPECT_EQ(storage->OpenStream(L"Contents", nullptr, STGM_READ, 0, &raw), STG_E_FILENOTFOUND);
    // The failed open also sets the out pointer to null.
    EXPECT_EQ(raw, nullptr);

    ASSERT_EQ(storage->CreateStream(L"Contents", STGM_READWRITE, 0, 0, &raw), S_OK);
    Held<IStream> created(raw);
    const BYTE bytes[3] = {7, 8, 9};
    ASSERT_EQ(created->Write(bytes, 3, nullptr), S_OK);

    // A second opener sees the bytes written through the first, so both share one store of data.
    ASSERT_EQ(storage->OpenStream(L"Contents", nullptr, STGM_READ, 0, &raw), S_OK);
    Held<IStream> opened(raw);
    // Each opened stream has its own position, starting at 0 whatever the other handle's position
    // is.
    EXPECT_EQ(StreamPosition(opened.get()), 0u);
    EXPECT_EQ(StreamBytes(opened.get()), (std::vector<BYTE>{7, 8, 9}));

    // Without STGM_CREATE a name is not made twice; with it the stream starts empty again.
    EXPECT_EQ(storage->CreateStream(L"Contents", STGM_READWRITE, 0, 0, &raw),
              STG_E_FILEALREADYEXISTS);
    ASSERT_EQ(storage->CreateStream(L"Contents", STGM_CREATE | STGM_READWRITE, 0, 0, &raw), S_OK);
    Held<IStream> replaced(raw);
    ASSERT_EQ(storage->OpenStream(L"Contents", nullptr, STGM_READ, 0, &raw), S_OK);
    Held<IStream> reopened(raw);
    // STGM_CREATE cleared the shared bytes, so a later opener finds them empty too.
    EXPECT_TRUE(StreamBytes(reopened.get()).empty());

    void* other = nullptr;
    // The storage itself does not answer for IStream, while its streams do.
    EXPECT_EQ(storage->QueryInterface(IID_IStream, &other), E_NOINTERFACE);
    // The added reference QueryInterface returns is released on the next line.
    ASSERT_EQ(reopened->QueryInterface(IID_IStream, &other), S_OK);
    static_cast<IStream*>(other)->Release();
}
