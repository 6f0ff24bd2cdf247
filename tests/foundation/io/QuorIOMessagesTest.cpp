/*
 * Checks the stream message table and the statuses built from its codes. GetMessageText maps a
 * code to its text, and MakeIOStatus bundles a code, an argument and an optional inner cause.
 */
#include "foundation/io/QuorIOMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(QuorIOMessages, LooksUpTheStreamTableByCode) {
    struct Case {
        std::int32_t code;
        const wchar_t* text;
    } cases[] = {
        {QuorIO::IOBase, L"I/O"},
        {QuorIO::OutOfMemory, L"There isn't enough memory available to satisfy the request."},
        {QuorIO::ShortRead, L"The resource cannot read in the requested amount of data."},
        {QuorIO::WriteFailed, L"Attempt to write the object failed."},
        {QuorIO::InitializationFailed, L"The initialization attempt has failed."},
        {19019, L""},
        {18999, L""},
    };
    // Codes the table does not hold give an empty string rather than a failure.
    for (const auto& c : cases)
        EXPECT_EQ(QuorIO::GetMessageText(c.code), c.text) << c.code;
}

TEST(QuorIOMessages, StatusCarriesCodeTextArgumentAndCause) {
    ReturnStatusPoolPtr cause = QuorIO::MakeIOStatus(QuorIO::NotOpened);
    ReturnStatusPoolPtr status = QuorIO::MakeIOStatus(QuorIO::ReadFailed, 7, cause);
    // ReadFailed and NotOpened are pinned to their numeric codes here, so renumbering them breaks
    // this test.
    EXPECT_EQ(status.Code(), 19013);
    EXPECT_EQ(status.Message(), L"Attempt to read the object failed.");
    EXPECT_EQ(status->argument1.value, 7);
    EXPECT_EQ(status->inner.Code(), 19008);
}

} // namespace
