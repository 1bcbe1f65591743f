#include "base/ThreadPool.h"

namespace Vorn {

ThreadPool::ThreadPool(std::chrono::milliseconds idleLimit) : _idleLimit(idleLimit) {}

ThreadPool::~ThreadPool() {
    std::unique_lock lock(_mutex);
    _stopping = true;
    _wake.notify_all();
    _exited.wait(lock, [this] { return _threads == 0; });
}

ThreadPool& ThreadPool::Shared() {
    // Never destroyed: at process exit a worker may still sit in a blocking
    // socket call, and joining it would hang the exit.
    static ThreadPool* pool = new ThreadPool();
    return *pool;
}

void ThreadPool::QueueUserWorkItem(std::function<void()> job) {
    std::lock_guard lock(_mutex);
    _jobs.push_back(std::move(job));
    if (_idle >= _jobs.size()) {
        _wake.notify_one();
        return;
    }
    ++_threads;
    std::thread(&ThreadPool::WorkerLoop, this).detach();
}

std::size_t ThreadPool::ThreadCount() const {
    std::lock_guard lock(_mutex);
    return _threads;
}

void ThreadPool::WorkerLoop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        if (_jobs.empty()) {
            if (_stopping)
                break;
            ++_idle;
            bool woken =
                _wake.wait_for(lock, _idleLimit, [this] { return !_jobs.empty() || _stopping; });
            --_idle;
            if (!woken)
                break;
            continue;
        }
        auto job = std::move(_jobs.front());
        _jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
    --_threads;
    // Notified under the lock: the destructor may free the pool as soon as it
    // sees the count reach zero.
    _exited.notify_all();
}

}  // namespace Vorn
