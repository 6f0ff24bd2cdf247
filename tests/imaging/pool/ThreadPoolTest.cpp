/*
 * Runs a small job system on the thread pool. Heap-allocated TestJob objects are queued, and the
 * worker procedure lets the pool step them. Each step either gives the job back, promotes it, or
 * ends it by invoking its completion handlers and deleting it. Jobs the pool cannot finish go to a
 * failure procedure that records the reason and deletes them. Every callback reports into one
 * Harness under its mutex, and the tests wait on its condition variable for the counts they
 * expect, using events to hold workers inside a step.
 */
#include "imaging/pool/ThreadPool.h"
#include "imaging/pool/DelegateWithHandlerArgs.h"
#include "tests/support/BlockedWaits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A small module on the pool: jobs of a number of steps, a worker procedure, completion
// handlers and a job failure procedure, all reporting to the test's Harness.

constexpr int TestJobTag = 76;

// Declared ahead because the handler record type names Harness as its target.
struct Harness;
// Set in SetUp and cleared in TearDown; the step, failure and worker procedures reach the
// fixture's state through it, since they receive only the job or the run record.
Harness* harness = nullptr;

class CompletionArgs : public QVTDelegation::EventArgs {
public:
    explicit CompletionArgs(int jobId) : jobId(jobId) {}
    int jobId;
};

class HarnessHandlerArgs : public QVTDelegation::TargetHandlerArgs<HarnessHandlerArgs, Harness> {
public:
    using TargetHandlerArgs::TargetHandlerArgs;
};

using HarnessDelegate =
    QVTDelegation::DelegateWithHandlerArgs<HarnessHandlerArgs::Handler, HarnessHandlerArgs>;

// tag lets the step procedure pass over objects that are not jobs of this kind; stepsLeft drops by
// one per step; promote is used once, on the first step that does not end the job.
struct TestJob {
    int tag = TestJobTag;
    int id = 0;
    int stepsLeft = 1;
    bool promote = false;
    bool throwOnStep = false;
    HANDLE started = nullptr; // signalled as each step is entered, when set
    HANDLE gate = nullptr;    // each step waits for it first when set
    HarnessDelegate handlers;
};

using TestPool = ThreadPool<TestJob*>;

struct Failure {
    int jobId;
    ThreadPoolResult reason;
};

struct Harness {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> steps;     // job ids, one per step, in the order run
    std::vector<int> entered;   // job ids, one per step entered (before its gate)
    std::vector<int> completed; // job ids, as their handlers ran
    std::vector<Failure> failed;
    std::set<DWORD> workerThreads;
    std::map<int, DWORD> handlerThreads;
    int workersStarted = 0;
    int workersEnded = 0;

    // Changes state under the lock and notifies after releasing it, so a woken waiter can take the
    // lock at once.
    void Note(const std::function<void()>& change) {
        {
            std::lock_guard guard(lock);
            change();
        }
        changed.notify_all();
    }
    // The predicate is checked under the lock; the answer is false if it is still false when the
    // limit passes.
    bool WaitUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, limit, done);
    }
    // Returns a copy made under the lock, so callers can use the result while workers keep
    // writing.
    template <class F> auto Read(F read) {
        std::lock_guard guard(lock);
        return read();
    }
    std::size_t Ended() {
        return Read([&] { return completed.size() + failed.size(); });
    }
};

// Runs on the worker thread that performed the job's last step and records that thread, so tests
// can tell it from the test thread.
void OnCompleted(HarnessHandlerArgs& record, QVTDelegation::EventArgs& args) {
    int id = dynamic_cast<CompletionArgs&>(args).jobId;
    DWORD thread = GetCurrentThreadId();
    record.target->Note([&] {
        record.target->completed.push_back(id);
        record.target->handlerThreads[id] = thread;
    });
}

JobStep StepTestJob(TestJob* job) {
    // Any other tag ends the job at once without recording or deleting it; whoever queued it still
    // owns it.
    if (job->tag != TestJobTag)
        return JobStep::Ended;
    // Recorded before the gate, so a test can tell that a worker is inside the step while the gate
    // still holds it.
    harness->Note([&] { harness->entered.push_back(job->id); });
    if (job->started != nullptr)
        SetEvent(job->started);
    if (job->gate != nullptr)
        WaitForSingleObject(job->gate, INFINITE);
    // Thrown after entering but before the step is recorded, so a throwing job leaves no entry in
    // steps.
    if (job->throwOnStep)
        throw std::runtime_error("step failed");
    harness->Note([&] { harness->steps.push_back(job->id); });
    // With steps left, the job goes back to the pool: as Promote the first time promote is set,
    // otherwise as GiveBack. Three steps with promote give Promote, then GiveBack, then the end.
    if (--job->stepsLeft > 0) {
        if (!job->promote)
            return JobStep::GiveBack;
        job->promote = false;
        return JobStep::Promote;
    }
    // The last step invokes the handlers and deletes the job before answering Ended, so the pool
    // must not touch the job after that answer.
    CompletionArgs args(job->id);
    job->handlers.Invoke(args);
    delete job;
    return JobStep::Ended;
}

// The pool hands over a job here when it cannot finish it; the job is deleted once its reason is
// recorded.
void FailTestJob(TestJob* job, ThreadPoolResult reason) {
    harness->Note([&] { harness->failed.push_back({job->id, reason}); });
    delete job;
}

DWORD TestWorkerProc(LPVOID argument) {
    // The argument must be non-null and carry ThreadRunInfoTag before it is treated as a run
    // record of the pool.
    if (argument == nullptr || ObjectTag(argument) != ThreadRunInfoTag)
        return 1;
    auto* record = static_cast<ThreadRunInfo<TestJob*>*>(argument);
    if (record->pool == nullptr)
        return 1;
    DWORD self = GetCurrentThreadId();
    harness->Note([&] {
        ++harness->workersStarted;
        harness->workerThreads.insert(self);
    });
    // RunWorker steps jobs through StepTestJob until the pool stops this worker; workersEnded then
    // counts the return.
    DWORD result = record->pool->RunWorker(*record, StepTestJob);
    harness->Note([&] { ++harness->workersEnded; });
    return result;
}

// One job of an order case: priority picks QueuePriority instead of Queue, and promote sets the
// job's one-time promotion.
struct QueuedJob {
    int id;
    int steps;
    bool priority = false;
    bool promote = false;
};

class ThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override { harness = &state; }
    // The pool goes first, so its workers are stopped and its remaining jobs failed while the gate
    // and the harness they use still exist.
    void TearDown() override {
        pool.reset();
        CloseHandle(gate);
        harness = nullptr;
    }

    // Each job's handlers record its completion in this fixture's state.
    TestJob* MakeJob(int id, int steps, HANDLE jobGate = nullptr) {
        auto* job = new TestJob;
        job->id = id;
        job->stepsLeft = steps;
        job->gate = jobGate;
        job->handlers.Add(HarnessHandlerArgs(OnCompleted, &state));
        return job;
    }
    // Makes a pool with the given number of worker records; start also starts their threads now,
    // otherwise threads start as jobs arrive.
    void MakePool(std::size_t records, bool start = false) {
        pool = std::make_unique<TestPool>(TestWorkerProc, FailTestJob);
        ASSERT_EQ(pool->SetThreadCount(records, start), ThreadPoolSuccess);
    }
    // Queues a job whose steps wait at the gate, and waits until a worker is in its first step.
    void BlockTheWorker(int id, int steps = 1) {
        ASSERT_EQ(pool->Queue(MakeJob(id, steps, gate)), ThreadPoolSuccess);
        ASSERT_TRUE(state.WaitUntil([&] { return !state.entered.empty(); }));
    }
    bool WaitForEnded(std::size_t count) {
        return state.WaitUntil(
            [&] { return state.completed.size() + state.failed.size() >= count; });
    }

    Harness state;
    // Manual-reset and initially unsignalled: once set, every later step passes its gate too.
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::unique_ptr<TestPool> pool;
};

TEST_F(ThreadPoolTest, QueuedJobRunsEveryStepOnAWorkerAndReachesItsHandlers) {
    MakePool(2);
    EXPECT_EQ(pool->WorkerCount(), 2u);
    // Both records exist, but no thread has started before a job is queued.
    EXPECT_EQ(state.Read([&] { return state.workersStarted; }), 0); // records without threads
    ASSERT_EQ(pool->Queue(MakeJob(1, 3)), ThreadPoolSuccess);
    ASSERT_TRUE(WaitForEnded(1));
    EXPECT_EQ(state.Read([&] { return state.steps; }), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(state.Read([&] { return state.completed; }), (std::vector<int>{1}));
    DWORD handlerThread = state.Read([&] { return state.handlerThreads[1]; });
    EXPECT_NE(handlerThread, GetCurrentThreadId());
    // The handler ran on one of the pool's worker threads, not on the test thread.
    EXPECT_EQ(state.Read([&] { return state.workerThreads.count(handlerThread); }), 1u);
    EXPECT_EQ(state.Read([&] { return state.workersStarted; }), 1);
}

TEST_F(ThreadPoolTest, OneJobStartsOneThreadAndAJobGivenBackBesideAnotherStartsTheSecond) {
    MakePool(2);
    BlockTheWorker(1, 2);
    ASSERT_EQ(pool->Queue(MakeJob(2, 1)), ThreadPoolSuccess);
    // One queued job and one thread: no second thread, so job 2 waits behind job 1's step.
    EXPECT_FALSE(
        state.WaitUntil([&] { return !state.completed.empty(); }, std::chrono::milliseconds(100)));
    EXPECT_EQ(state.Read([&] { return state.workersStarted; }), 1);
    // Job 1 given back beside job 2: two queued jobs, one thread, so the second starts.
    SetEvent(gate);
    ASSERT_TRUE(WaitForEnded(2));
    EXPECT_TRUE(state.WaitUntil([&] { return state.workersStarted == 2; }));
    EXPECT_EQ(state.Read([&] { return state.failed.size(); }), 0u);
}

TEST_F(ThreadPoolTest, TwoJobsRunAtOnceOnWorkersThatHaveWaitedForWork) {
    MakePool(2, true);
    // Both started workers should be waiting for work before the jobs arrive.
    ASSERT_TRUE(waittest::WaitUntilBlocked(2));
    // Each job's step waits until the other's has started: only two workers at once end them.
    HANDLE started[] = {CreateEventW(nullptr, TRUE, FALSE, nullptr),
                        CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Each job's gate is the other job's started event, so neither step passes its gate until both
    // have been entered, which needs two workers at once.
    TestJob* first = MakeJob(1, 1, started[1]);
    TestJob* second = MakeJob(2, 1, started[0]);
    first->started = started[0];
    second->started = started[1];
    ASSERT_EQ(pool->Queue(first), ThreadPoolSuccess);
    ASSERT_EQ(pool->Queue(second), ThreadPoolSuccess);
    // With only one worker the steps would stay held, and the ten-second limit then ends the wait.
    const bool overlapped =
        state.WaitUntil([&] { return state.entered.size() == 2; }, std::chrono::seconds(10));
    // Setting both events afterwards frees any step still held, so the jobs end whether or not
    // they overlapped.
    for (HANDLE event : started)
        SetEvent(event); // frees a step left waiting
    ASSERT_TRUE(WaitForEnded(2));
    EXPECT_TRUE(overlapped);
    EXPECT_EQ(state.Read([&] { return state.completed.size(); }), 2u);
    // The pool goes before the events are closed, since steps may still be waiting on them.
    pool.reset();
    for (HANDLE event : started)
        CloseHandle(event);
}

TEST_F(ThreadPoolTest, PriorityJobWithAnEmptyQueueStartsAThread) {
    MakePool(2);
    // A priority job with no queued job and no running thread starts one thread, which runs both
    // steps.
    ASSERT_EQ(pool->QueuePriority(MakeJob(1, 2)), ThreadPoolSuccess);
    ASSERT_TRUE(WaitForEnded(1));
    EXPECT_EQ(state.Read([&] { return state.completed; }), (std::vector<int>{1}));
    EXPECT_EQ(state.Read([&] { return state.workersStarted; }), 1);
}

// One worker, held in job 0's step while the jobs of a case are queued; then the order of
// the steps shows the priority slot, Requeue, promotion and the queue taking turns.
struct OrderCase {
    const char* name;
    std::vector<QueuedJob> jobs;
    std::vector<int> steps;
};

// Lets gtest print a case by its name.
void PrintTo(const OrderCase& orderCase, std::ostream* out) {
    *out << orderCase.name;
}

class ThreadPoolOrderTest : public ThreadPoolTest,
                            public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ThreadPoolOrderTest, StepsRunInPoolOrder) {
    MakePool(1);
    // Job 0 holds the only worker, so every job of the case is queued before any of them steps.
    BlockTheWorker(0);
    for (const QueuedJob& queued : GetParam().jobs) {
        TestJob* job = MakeJob(queued.id, queued.steps);
        job->promote = queued.promote;
        ASSERT_EQ(queued.priority ? pool->QueuePriority(job) : pool->Queue(job), ThreadPoolSuccess);
    }
    SetEvent(gate);
    // The case's jobs plus job 0.
    ASSERT_TRUE(WaitForEnded(GetParam().jobs.size() + 1));
    std::vector<int> expected{0};
    expected.insert(expected.end(), GetParam().steps.begin(), GetParam().steps.end());
    EXPECT_EQ(state.Read([&] { return state.steps; }), expected);
    EXPECT_EQ(state.Read([&] { return state.failed.size(); }), 0u);
}

// Each instance is named after its case. In QueuedJobGoesToTheBackAfterEachStep, job 1's first
// step sends it behind job 2; job 2 ends, and then job 1's last two steps follow with nothing else
// queued: 1, 2, 1, 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadPoolOrderTest,
    ::testing::Values(
        OrderCase{"QueueIsFirstInFirstOut", {{1, 1}, {2, 1}, {3, 1}}, {1, 2, 3}},
        // A second priority job takes the slot; the first moves to the back of the queue.
        OrderCase{"NewPriorityJobDisplacesTheWaitingOne",
                  {{1, 1}, {2, 1, true}, {3, 1, true}},
                  {3, 1, 2}},
        // Requeue returns a priority job to the empty slot; queued jobs take turns.
        OrderCase{"RequeuedJobKeepsTheSlotAndQueuedJobsTakeTurns",
                  {{1, 2}, {2, 2}, {3, 3, true}},
                  {3, 3, 3, 1, 2, 1, 2}},
        OrderCase{"QueuedJobGoesToTheBackAfterEachStep", {{1, 3}, {2, 1}}, {1, 2, 1, 1}},
        // A promoted job goes into the priority slot, and Requeue keeps it there.
        OrderCase{"PromotedJobIsSteppedAgainFirst", {{1, 3, false, true}, {2, 1}}, {1, 1, 1, 2}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

TEST_F(ThreadPoolTest, SetThreadCountToTheCurrentCountChangesNothing) {
    MakePool(2);
    // No record is added or removed and no thread is started.
    EXPECT_EQ(pool->SetThreadCount(2, false), ThreadPoolSuccess);
    EXPECT_EQ(pool->WorkerCount(), 2u);
    EXPECT_EQ(state.Read([&] { return state.workersStarted; }), 0);
}

TEST_F(ThreadPoolTest, ShrinkingRemovesRecordsWithoutThreadsFirst) {
    MakePool(2, true);
    // Started at once, so both records have running workers.
    ASSERT_TRUE(state.WaitUntil([&] { return state.workersStarted == 2; }));
    // Growing to 4 adds records without starting threads; shrinking to 3 removes one of those, so
    // no worker is stopped.
    ASSERT_EQ(pool->SetThreadCount(4, false), ThreadPoolSuccess);
    EXPECT_EQ(pool->WorkerCount(), 4u);
    EXPECT_EQ(pool->SetThreadCount(3, false), ThreadPoolSuccess);
    EXPECT_EQ(pool->WorkerCount(), 3u);
    EXPECT_EQ(state.Read([&] { return state.workersEnded; }), 0); // no worker stopped
    // To 1: the last record without a thread goes, then one running worker is stopped and
    // waited for before SetThreadCount answers.
    EXPECT_EQ(pool->SetThreadCount(1, false), ThreadPoolSuccess);
    EXPECT_EQ(pool->WorkerCount(), 1u);
    EXPECT_EQ(state.Read([&] { return state.workersEnded; }), 1);
    // The remaining worker still serves the queue.
    ASSERT_EQ(pool->Queue(MakeJob(1, 2)), ThreadPoolSuccess);
    ASSERT_TRUE(WaitForEnded(1));
    EXPECT_EQ(state.Read([&] { return state.completed; }), (std::vector<int>{1}));
}

TEST_F(ThreadPoolTest, PoolWithoutWorkerProcedureRefusesWork) {
    // A pool without a worker procedure refuses every call that would need a worker.
    TestPool idle(nullptr, FailTestJob);
    EXPECT_EQ(idle.SetThreadCount(2, false), ThreadPoolNoWorkerProc);
    EXPECT_EQ(idle.StartThreads(), ThreadPoolNoWorkerProc);
    // Held by a unique_ptr because refused jobs stay with the caller.
    std::unique_ptr<TestJob> job(MakeJob(1, 1));
    EXPECT_EQ(idle.Queue(job.get()), ThreadPoolNoWorkerProc);
    EXPECT_EQ(idle.QueuePriority(job.get()), ThreadPoolNoWorkerProc);
    EXPECT_EQ(idle.Requeue(job.get()), ThreadPoolNoWorkerProc);
    TestJob* taken = nullptr;
    EXPECT_FALSE(idle.PopJob(taken)); // the refused job was withdrawn: the caller keeps it
    EXPECT_EQ(idle.WorkerCount(), 0u);
}

TEST_F(ThreadPoolTest, JobsWaitInAPoolWithoutRecordsAndAreFailedWhenItGoes) {
    // Zero records: queued jobs wait with no thread to run them.
    MakePool(0);
    std::vector<TestJob*> jobs{MakeJob(1, 1), MakeJob(2, 1), MakeJob(3, 1)};
    for (TestJob* job : jobs)
        ASSERT_EQ(pool->Queue(job), ThreadPoolSuccess);
    TestJob* taken = nullptr;
    // PopJob hands out the oldest queued job, and the caller then owns it.
    ASSERT_TRUE(pool->PopJob(taken));
    EXPECT_EQ(taken, jobs[0]);
    delete taken;
    ASSERT_EQ(pool->QueuePriority(MakeJob(4, 1)), ThreadPoolSuccess);
    // Destroying the pool fails each job still waiting, with ThreadPoolClosed.
    pool.reset();
    auto failed = state.Read([&] { return state.failed; });
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(failed[0].jobId, 4); // the priority slot first, then the queue in order
    EXPECT_EQ(failed[1].jobId, 2);
    EXPECT_EQ(failed[2].jobId, 3);
    for (const Failure& failure : failed)
        EXPECT_EQ(failure.reason, ThreadPoolClosed);
}

TEST_F(ThreadPoolTest, FailedThreadCreationWithdrawsTheJobAndKeepsTheSystemError) {
    MakePool(2);
    std::unique_ptr<TestJob> job(MakeJob(1, 1));
    platform::FailNextThreadCreations(1);
    SetLastError(0);
    // The failed thread creation is reported, and the system error it set is kept for the caller.
    EXPECT_EQ(pool->Queue(job.get()), ThreadPoolThreadNotCreated);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    TestJob* taken = nullptr;
    // The job was withdrawn from the queue, so the caller still owns it.
    EXPECT_FALSE(pool->PopJob(taken));
    platform::FailNextThreadCreations(1);
    EXPECT_EQ(pool->QueuePriority(job.get()), ThreadPoolThreadNotCreated);
    platform::FailNextThreadCreations(1);
    EXPECT_EQ(pool->Requeue(job.get()), ThreadPoolThreadNotCreated);
    EXPECT_EQ(state.Read([&] { return state.workersStarted; }), 0);
    // Once threads can be made the same job runs.
    ASSERT_EQ(pool->Queue(job.release()), ThreadPoolSuccess);
    ASSERT_TRUE(WaitForEnded(1));
    EXPECT_EQ(state.Read([&] { return state.completed; }), (std::vector<int>{1}));
}

TEST_F(ThreadPoolTest, RefusedPriorityJobLeavesTheWaitingOneInTheSlot) {
    MakePool(0);
    ASSERT_EQ(pool->QueuePriority(MakeJob(1, 1)), ThreadPoolSuccess); // no record: it waits
    platform::FailNextThreadCreations(1);
    // The record is added even though its thread could not be made.
    ASSERT_EQ(pool->SetThreadCount(1, false), ThreadPoolThreadNotCreated); // a record, no thread
    std::unique_ptr<TestJob> refused(MakeJob(2, 1));
    platform::FailNextThreadCreations(1);
    EXPECT_EQ(pool->QueuePriority(refused.get()), ThreadPoolThreadNotCreated);
    TestJob* taken = nullptr;
    EXPECT_FALSE(pool->PopJob(taken)); // job 1 was not moved to the queue
    // Starts the record's thread, which then runs job 1 from the slot.
    ASSERT_EQ(pool->StartThreads(), ThreadPoolSuccess);
    ASSERT_TRUE(WaitForEnded(1));
    EXPECT_EQ(state.Read([&] { return state.completed; }), (std::vector<int>{1}));
}

TEST_F(ThreadPoolTest, JobThatCannotBeGivenBackIsSteppedAgainByItsWorker) {
    MakePool(2);
    BlockTheWorker(1, 2);
    ASSERT_EQ(pool->Queue(MakeJob(2, 1)), ThreadPoolSuccess);
    // Job 1's give-back needs the second thread, which cannot be made.
    platform::FailNextThreadCreations(1);
    SetEvent(gate);
    ASSERT_TRUE(WaitForEnded(2));
    // Job 1's worker stepped it twice before job 2 ran, and no second thread ever started.
    EXPECT_EQ(state.Read([&] { return state.steps; }), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(state.Read([&] { return state.completed; }), (std::vector<int>{1, 2}));
    EXPECT_EQ(state.Read([&] { return state.workersStarted; }), 1);
}

TEST_F(ThreadPoolTest, ExceptionFromAStepFailsOnlyThatJob) {
    MakePool(1);
    TestJob* throwing = MakeJob(1, 3);
    throwing->throwOnStep = true;
    // Job 1's first step throws: the pool fails it with ThreadPoolException, and the same worker
    // goes on to job 2.
    ASSERT_EQ(pool->Queue(throwing), ThreadPoolSuccess);
    ASSERT_EQ(pool->Queue(MakeJob(2, 2)), ThreadPoolSuccess);
    ASSERT_TRUE(WaitForEnded(2));
    auto failed = state.Read([&] { return state.failed; });
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].jobId, 1);
    EXPECT_EQ(failed[0].reason, ThreadPoolException);
    EXPECT_EQ(state.Read([&] { return state.completed; }), (std::vector<int>{2}));
}

TEST_F(ThreadPoolTest, JobsOfAForeignTagAreDropped) {
    MakePool(1);
    auto foreign = std::make_unique<TestJob>();
    foreign->tag = 12;
    // The pool accepts the object; the step procedure ends it without deleting it, and the
    // unique_ptr frees it.
    ASSERT_EQ(pool->Queue(foreign.get()), ThreadPoolSuccess);
    ASSERT_EQ(pool->Queue(MakeJob(1, 1)), ThreadPoolSuccess);
    // With one worker and first-in first-out order, the foreign job has been stepped before job 1
    // ends, so it is not freed while in use.
    ASSERT_TRUE(WaitForEnded(1));
    EXPECT_EQ(state.Read([&] { return state.steps; }), (std::vector<int>{1}));
}

TEST_F(ThreadPoolTest, StepRunningWhenThePoolGoesEndsAndItsJobIsFailed) {
    MakePool(2);
    BlockTheWorker(1, 3);
    ASSERT_EQ(pool->Queue(MakeJob(2, 2)), ThreadPoolSuccess);
    // The destructor blocks until the worker inside job 1's step returns, so it runs on another
    // thread while this one opens the gate.
    std::thread teardown([&] { pool.reset(); });
    // Gives the destructor time to begin before the step is freed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SetEvent(gate); // the destructor waits for the worker inside job 1's step
    teardown.join();
    EXPECT_EQ(state.Ended(), 2u);
    for (const Failure& failure : state.Read([&] { return state.failed; }))
        EXPECT_EQ(failure.reason, ThreadPoolClosed);
    // Every worker that started has returned from RunWorker.
    EXPECT_EQ(state.Read([&] { return state.workersEnded; }),
              state.Read([&] { return state.workersStarted; }));
}

// Many jobs of many steps from several threads; the pool goes while they run. Every job
// ends exactly once, completed or failed, and nothing is leaked.
TEST_F(ThreadPoolTest, TeardownWithJobsInFlightEndsEveryJobOnce) {
    constexpr int rounds = 10;
    constexpr int producers = 3;
    constexpr int jobsPerProducer = 20;
    for (int round = 0; round < rounds; ++round) {
        // Each round starts with empty lists, since the same harness serves every round.
        state.Note([&] {
            state.completed.clear();
            state.failed.clear();
        });
        MakePool(2);
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([&, p] {
                for (int j = 0; j < jobsPerProducer; ++j) {
                    int id = p * jobsPerProducer + j;
                    // Jobs take 1 to 7 steps; every fifth one promotes once and every fourth goes
                    // to the priority slot.
                    TestJob* job = MakeJob(id, 1 + id % 7);
                    job->promote = id % 5 == 0;
                    auto result = id % 4 == 0 ? pool->QueuePriority(job) : pool->Queue(job);
                    // A refused job stays with the producer, which deletes it.
                    if (result != ThreadPoolSuccess)
                        delete job;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        // Even rounds wait for 30 of the 60 jobs to end before teardown; odd rounds tear the pool
        // down at once.
        if (round % 2 == 0)
            WaitForEnded(producers * jobsPerProducer / 2);
        pool.reset();
        auto completed = state.Read([&] { return state.completed; });
        auto failed = state.Read([&] { return state.failed; });
        // The list sizes add up to 60 and the set of ids also holds 60, so no job ended twice and
        // none was lost.
        std::set<int> ended(completed.begin(), completed.end());
        for (const Failure& failure : failed) {
            EXPECT_EQ(failure.reason, ThreadPoolClosed);
            ended.insert(failure.jobId);
        }
        EXPECT_EQ(completed.size() + failed.size(), std::size_t{producers * jobsPerProducer});
        EXPECT_EQ(ended.size(), std::size_t{producers * jobsPerProducer});
    }
}

} // namespace
