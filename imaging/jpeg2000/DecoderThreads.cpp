/*
 * Keeps one process-wide thread count in a relaxed atomic, where 0 means use the machine's core
 * count.
 */
#include "imaging/jpeg2000/DecoderThreads.h"

#include <atomic>
#include <thread>

namespace QVTJPEG2000 {
namespace {

std::atomic<int> chosenThreadCount{0}; // 0: the default

int MachineCores() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when it cannot tell, so that case counts as one core.
    return cores == 0 ? 1 : static_cast<int>(cores);
}

} // namespace

int GetDecoderThreadCount() {
    const int chosen = chosenThreadCount.load(std::memory_order_relaxed);
    return chosen > 0 ? chosen : MachineCores();
}

void SetDecoderThreadCount(int count) {
    chosenThreadCount.store(count > 0 ? count : 0, std::memory_order_relaxed);
}

} // namespace QVTJPEG2000
