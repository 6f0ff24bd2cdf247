// Cost of making, chaining and formatting results from the pool.
#include "foundation/status/ReturnStatus.h"
#include "platform/kernel.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

static void BM_MakeChainOfTwo(benchmark::State& state) {
    for (auto _ : state) {
        ReturnStatusPoolPtr inner = MakeStatus(19009, L"Unable to read.", 12);
        ReturnStatusPoolPtr outer = MakeStatus(22002, L"Unable to load.", inner);
        benchmark::DoNotOptimize(outer.get());
    }
}
BENCHMARK(BM_MakeChainOfTwo);

static void BM_FormatMessage(benchmark::State& state) {
    ReturnStatusPoolPtr status =
        MakeStatus(14005, L"The specified vertex {%1d} is out of range.", 7);
    std::wstring text;
    for (auto _ : state) {
        FormatStatusMessage(status, text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormatMessage);

// Threads blocked for the whole benchmark, each on an event of its own.
class IdleWaiters {
public:
    explicit IdleWaiters(int count) : release(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this] { WaitForSingleObject(release, INFINITE); });
    }
    ~IdleWaiters() {
        SetEvent(release);
        for (auto& thread : threads)
            thread.join();
        CloseHandle(release);
    }

private:
    HANDLE release;
    std::vector<std::thread> threads;
};

// A failure chain made and given back while other threads wait on objects of their own: the
// pool's lock is an event, so its cost must not grow with the number of waiters.
static void BM_FailureChainBesideIdleWaiters(benchmark::State& state) {
    IdleWaiters waiters(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ReturnStatusPoolPtr inner = MakeStatus(19009, L"Unable to read.", 12);
        ReturnStatusPoolPtr outer = MakeStatus(22002, L"Unable to load.", inner);
        benchmark::DoNotOptimize(outer.get());
    }
}
BENCHMARK(BM_FailureChainBesideIdleWaiters)->ArgName("waiters")->Arg(0)->Arg(8)->Arg(32);
