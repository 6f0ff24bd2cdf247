// Waiting, in a test, until threads have blocked in kernel waits.
#pragma once

#include "platform/kernel.h"

#include <chrono>
#include <thread>

namespace waittest {

// True once count waits are blocked in the process; false after ten seconds.
inline bool WaitUntilBlocked(unsigned count) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (platform::BlockedWaitCount() != count) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace waittest
