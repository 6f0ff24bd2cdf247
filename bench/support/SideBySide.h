// Side-by-side timing of our work against the bare work, and the process's peak memory.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace sidebyside {

// Times two jobs in alternating order on every iteration, so that changes of machine load hit
// both alike; reports each side's best time (ms_best_<name>) and the ratios of the second to
// the first, best and total.
template <typename First, typename Second>
void Run(benchmark::State& state, const std::string& firstName, First first,
         const std::string& secondName, Second second) {
    using Clock = std::chrono::steady_clock;
    double best[2] = {1e300, 1e300};
    double total[2] = {0, 0};
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (round + turn) % 2;
            const auto start = Clock::now();
            side == 0 ? first() : second();
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            best[side] = std::min(best[side], ms);
            total[side] += ms;
        }
        ++round;
    }
    state.counters["ms_best_" + firstName] = best[0];
    state.counters["ms_best_" + secondName] = best[1];
    state.counters["ratio_best"] = best[1] / best[0];
    state.counters["ratio_total"] = total[1] / total[0];
}

// A field of /proc/self/status in kB, or -1.
inline long StatusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Resets the process's peak resident size to its current size; false when the kernel refuses.
inline bool ResetPeakResidentSize() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

} // namespace sidebyside
