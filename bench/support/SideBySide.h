// Side-by-side timing of our work against the bare work, and the process's peak memory.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace sidebyside {

// The middle of the times (the mean of the middle two for an even count); 0 without any.
inline double Median(std::vector<double> times) {
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    const std::size_t half = times.size() / 2;
    return times.size() % 2 == 1 ? times[half] : (times[half - 1] + times[half]) / 2;
}

// Times two jobs in alternating order on every iteration, so that changes of machine load hit
// both alike; reports each side's best and median time (ms_best_<name>, ms_median_<name>) and
// the ratios of the second to the first, best, median and total.
template <typename First, typename Second>
void Run(benchmark::State& state, const std::string& firstName, First first,
         const std::string& secondName, Second second) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> times[2];
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (round + turn) % 2;
            const auto start = Clock::now();
            side == 0 ? first() : second();
            times[side].push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        ++round;
    }
    if (times[0].empty())
        return;
    double best[2];
    double median[2];
    double total[2];
    for (int side = 0; side < 2; ++side) {
        best[side] = *std::min_element(times[side].begin(), times[side].end());
        median[side] = Median(times[side]);
        total[side] = std::accumulate(times[side].begin(), times[side].end(), 0.0);
    }
    state.counters["ms_best_" + firstName] = best[0];
    state.counters["ms_best_" + secondName] = best[1];
    state.counters["ms_median_" + firstName] = median[0];
    state.counters["ms_median_" + secondName] = median[1];
    state.counters["ratio_best"] = best[1] / best[0];
    state.counters["ratio_median"] = median[1] / median[0];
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
