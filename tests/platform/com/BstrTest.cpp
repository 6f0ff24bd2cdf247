/*
 * Tests the BSTR helpers: null versus empty strings, lengths kept across embedded zeros,
 * ReplaceBstr freeing the string it replaces, refusal of impossible lengths, and the registry text
 * form of a GUID.
 */
#include "platform/com.h"

#include <gtest/gtest.h>

TEST(Bstr, NullAndEmptyDiffer) {
    // An empty BSTR is a real allocation, unlike the null that SysAllocString(nullptr) returns.
    // Both report length 0.
    BSTR empty = SysAllocString(L"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(BstrToString(nullptr), L"");
    SysFreeString(empty);
    SysFreeString(nullptr);
}

TEST(Bstr, KeepsItsLengthAcrossEmbeddedZeros) {
    const wchar_t text[] = {L'a', 0, L'b'};
    // The length is stored with the string, so the embedded zero does not shorten it. A terminator
    // is still written after the last character.
    BSTR copy = SysAllocStringLen(text, 3);
    EXPECT_EQ(SysStringLen(copy), 3u);
    EXPECT_EQ(BstrToString(copy), std::wstring(text, 3));
    EXPECT_EQ(copy[3], 0);
    SysFreeString(copy);

    // A null source allocates four zeroed characters.
    BSTR zeroed = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(zeroed), 4u);
    EXPECT_EQ(zeroed[0], 0);
    SysFreeString(zeroed);
}

TEST(Bstr, ReplaceFreesTheCallersPreviousString) {
    BSTR target = SysAllocString(L"previous");
    // ReplaceBstr frees the string target held before storing the new one.
    ASSERT_EQ(ReplaceBstr(&target, L"next"), S_OK);
    EXPECT_EQ(BstrToString(target), L"next");
    // Empty text gives a non-null empty BSTR, not null.
    ASSERT_EQ(ReplaceBstr(&target, L""), S_OK);
    EXPECT_NE(target, nullptr);
    EXPECT_EQ(SysStringLen(target), 0u);
    SysFreeString(target);
    EXPECT_EQ(ReplaceBstr(nullptr, L"x"), E_POINTER);
}

TEST(Bstr, TooLongIsRefused) {
    // A length this large cannot be allocated and yields null.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(Guid, PrintsInRegistryForm) {
    // The last two groups of the text form come from the eight Data4 bytes, two and six, in
    // upper-case hex.
    constexpr GUID guid{
        0x12AB34CD, 0x0001, 0xFEDC, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(GuidToString(guid), L"{12AB34CD-0001-FEDC-0123-456789ABCDEF}");
    EXPECT_TRUE(guid == guid);
    EXPECT_FALSE(guid == GUID_NULL);
}
