/*
 * Checks the kit's message handlers. InstallKitHandlers may be called from several threads at
 * once, and every call answers 1. ErrorHandler collects a message and throws LibraryError as a
 * StringID, but only when flushed as the end of the message. WarningHandler takes messages and
 * never throws.
 */
#include "imaging/jpeg2000/JPEG2000KitHandlers.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace QVTJPEG2000Internal;

TEST(JPEG2000KitHandlers, InstallOnceFromAnyThread) {
    std::vector<std::thread> threads;
    std::vector<int> installed(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&installed, t] { installed[t] = QVTJPEG2000::InstallKitHandlers(); });
    for (auto& thread : threads)
        thread.join();
    for (int answer : installed)
        EXPECT_EQ(answer, 1);
    EXPECT_TRUE(QVTJPEG2000::KitHandlersInstalled());
    // A call after the installation is done still answers true.
    EXPECT_TRUE(QVTJPEG2000::InstallKitHandlers());
}

TEST(JPEG2000KitHandlers, ErrorsRaiseLibraryErrorAndWarningsAreDropped) {
    ErrorHandler error;
    error.Start();
    error.Put("bad marker");
    // Flushing with false does not throw; only the flush that ends the message raises the error.
    error.Flush(false); // not the end of the message yet
    try {
        error.Flush(true);
        ADD_FAILURE() << "no exception";
    } catch (QVTJPEG2000::StringID code) {
        EXPECT_EQ(code, QVTJPEG2000::LibraryError);
    }
    WarningHandler warning;
    warning.Put("odd box");
    EXPECT_NO_THROW(warning.Flush(true));
}

} // namespace
