#pragma once

#include <atomic>
#include <thread>

namespace Vorn {

// A reader/writer lock for short critical sections (a few loads and stores):
// one atomic word, spinning briefly and then yielding instead of sleeping in
// the kernel. Meets the standard Lockable and SharedLockable requirements, so
// std::unique_lock and std::shared_lock work with it. Not for sections that
// block or run long: waiters burn CPU time, and a steady stream of readers can
// hold a writer off.
class ReaderWriterLock {
public:
    void lock() {
        for (int attempt = 0;; ++attempt) {
            // Tries the exchange only when the lock looks free: a waiter then spins
            // on its own cached copy instead of taking the line from the holder.
            int expected = 0;
            if (_state.load(std::memory_order_relaxed) == 0 &&
                _state.compare_exchange_weak(expected, WRITER, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                return;
            }
            Backoff(attempt);
        }
    }
    bool try_lock() {
        int expected = 0;
        return _state.compare_exchange_strong(expected, WRITER, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }
    void unlock() { _state.store(0, std::memory_order_release); }

    void lock_shared() {
        for (int attempt = 0;; ++attempt) {
            int readers = _state.load(std::memory_order_relaxed);
            if (readers >= 0 &&
                _state.compare_exchange_weak(readers, readers + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                return;
            }
            Backoff(attempt);
        }
    }
    bool try_lock_shared() {
        int readers = _state.load(std::memory_order_relaxed);
        return readers >= 0 &&
               _state.compare_exchange_strong(readers, readers + 1, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }
    void unlock_shared() { _state.fetch_sub(1, std::memory_order_release); }

private:
    static constexpr int WRITER = -1;

    // Waits longer after each failed attempt (1, 2, 4 ... 64 pauses), so waiters
    // that collide spread out, then yields.
    static void Backoff(int attempt) {
        if (attempt < 16) {
#if defined(__x86_64__) || defined(__i386__)
            for (int pause = 1 << (attempt < 6 ? attempt : 6); pause > 0; --pause) {
                __builtin_ia32_pause();
            }
#endif
        } else {
            std::this_thread::yield();
        }
    }

    std::atomic<int> _state{0};  // readers holding it, or WRITER
};

}  // namespace Vorn
