#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Vorn {

// Worker threads for background work. The pool grows on demand: a submitted job
// never waits for a busy worker (a connected session holds two workers for as long
// as it lives), and workers idle longer than the idle limit leave.
// Any thread may submit. Jobs must not throw; a job that does ends the process,
// so callers store their failures (see the users' own error paths).
class ThreadPool {
public:
    explicit ThreadPool(std::chrono::milliseconds idleLimit = std::chrono::seconds(30));
    ~ThreadPool();  // waits for every queued job to finish
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The pool the framework's background work runs on.
    static ThreadPool& Shared();

    void QueueUserWorkItem(std::function<void()> job);

    std::size_t ThreadCount() const;

private:
    void WorkerLoop();

    const std::chrono::milliseconds _idleLimit;
    mutable std::mutex _mutex;  // guards everything below
    std::condition_variable _wake;
    std::condition_variable _exited;
    std::deque<std::function<void()>> _jobs;
    std::size_t _threads = 0;
    std::size_t _idle = 0;
    bool _stopping = false;
};

}  // namespace Vorn
