// Cost of making, chaining and formatting results from the pool.
#include "foundation/status/ReturnStatus.h"

#include <benchmark/benchmark.h>

static void BM_MakeChainOfTwo(benchmark::State& state) {
    for (auto _ : state) {
        ReturnStatusPoolPtr inner = MakeStatus(19009, L"Unable to read.", 12);
        ReturnStatusPoolPtr outer = MakeStatus(22002, L"Unable to load.", inner);
        benchmark::DoNotOptimize(outer.get());
    }
}
BENCHMARK(BM_MakeChainOfTwo);

static void BM_FormatMessage(benchmark::State& state) {
    ReturnStatusPoolPtr status = MakeStatus(14005, L"The specified vertex {%1d} is out of range.", 7);
    std::wstring text;
    for (auto _ : state) {
        FormatStatusMessage(status, text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatMessage);
