// A worker pool running many short jobs: the time must fall as workers are added.
#include "imaging/pool/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int ShortJobTag = 91;
constexpr int JobsPerRun = 1000;
constexpr auto JobLength = std::chrono::milliseconds(2);

// One step that sleeps, so that the figures show how many jobs overlap whatever the load of
// the machine's cores.
struct ShortJob {
    int tag = ShortJobTag;
    std::atomic<int>* left = nullptr;
    HANDLE allDone = nullptr;
};

using ShortJobPool = ThreadPool<ShortJob*>;

JobStep RunShortJob(ShortJob* job) {
    std::this_thread::sleep_for(JobLength);
    if (job->left->fetch_sub(1) == 1)
        SetEvent(job->allDone);
    return JobStep::Ended;
}

DWORD ShortJobWorker(LPVOID argument) {
    auto* record = static_cast<ThreadRunInfo<ShortJob*>*>(argument);
    return record->pool->RunWorker(*record, RunShortJob);
}

// Queues every job and waits until all have run.
void RunBatch(ShortJobPool& pool, std::vector<ShortJob>& jobs, std::atomic<int>& left,
              HANDLE allDone) {
    left = static_cast<int>(jobs.size());
    for (ShortJob& job : jobs)
        pool.Queue(&job);
    WaitForSingleObject(allDone, INFINITE);
}

void BM_PoolRunsShortJobs(benchmark::State& state) {
    ShortJobPool pool(ShortJobWorker);
    pool.SetThreadCount(static_cast<std::size_t>(state.range(0)), true);
    HANDLE allDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> left{0};
    std::vector<ShortJob> jobs(JobsPerRun);
    for (ShortJob& job : jobs) {
        job.left = &left;
        job.allDone = allDone;
    }
    // Warm-up: every worker has run and gone back to its wait before the clock starts.
    std::vector<ShortJob> warmUp(jobs.begin(), jobs.begin() + 20);
    RunBatch(pool, warmUp, left, allDone);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (auto _ : state)
        RunBatch(pool, jobs, left, allDone);
    CloseHandle(allDone);
    state.counters["jobs/s"] = benchmark::Counter(static_cast<double>(JobsPerRun) *
                                                      static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_PoolRunsShortJobs)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
