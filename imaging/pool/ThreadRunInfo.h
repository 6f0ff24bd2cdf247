// One worker record of a ThreadPool. A worker thread receives the raw record; the pool owns
// it through a shared pointer and keeps it alive for as long as the record's thread runs.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "platform/kernel.h"

#include <atomic>
#include <cstring>

// The first int of a worker record. A worker procedure receives a record or a job and tells
// them apart by their first int (a job's first int is its own tag).
inline constexpr int ThreadRunInfoTag = 48;

// The first int of a record or job handed to a worker procedure.
inline int ObjectTag(const void* object) {
    int tag = 0;
    std::memcpy(&tag, object, sizeof tag);
    return tag;
}

template <class T> class ThreadPool;

template <class T> class ThreadRunInfo {
public:
    explicit ThreadRunInfo(ThreadPool<T>* pool) : pool(pool) {}
    ThreadRunInfo(const ThreadRunInfo&) = delete;
    ThreadRunInfo& operator=(const ThreadRunInfo&) = delete;
    // Closes the thread handle, then the done event, then the wake event.
    ~ThreadRunInfo() {
        if (thread != nullptr)
            CloseHandle(thread);
    }

    int tag = ThreadRunInfoTag; // first member: read through ObjectTag
    // Set by the worker before it looks for work; cleared when it takes a job or when
    // WakeThreads signals it.
    std::atomic<bool> idle{true};
    std::atomic<bool> stop{false};
    EventHandleManager wake{false, false}; // auto-reset, unsignalled: wakes a waiting worker
    EventHandleManager done{false, false}; // signalled by the worker when it ends
    HANDLE thread = nullptr;               // written under the pool's list writer lock
    ThreadPool<T>* pool;
};
