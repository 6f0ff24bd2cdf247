// A named pipe (FIFO) in a test folder, and a watch over a call that must not block on it.
#pragma once

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fifotest {

// Makes a FIFO at the path; false when the system refuses.
inline bool MakeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// Runs the call on another thread and answers whether it returned within the wait. When it
// did not, the FIFO's writing end is opened and closed once, so that a reader blocked in open
// or read sees the end of the pipe and the call can still return before this does.
inline bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& call,
                                  std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    std::packaged_task<void()> task(call);
    std::future<void> finished = task.get_future();
    std::thread worker(std::move(task));
    const bool returned = finished.wait_for(wait) == std::future_status::ready;
    while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    worker.join();
    return returned;
}

} // namespace fifotest
