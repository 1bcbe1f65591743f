#include "network/AutoResetEvent.h"

#include <thread>

namespace Vorn::Framework::Network {

void AutoResetEvent::Set() {
    _signalled.store(true);
    // Both sides use sequentially consistent order: either the waiter sees the
    // flag, or this thread sees the waiter and wakes it under the mutex.
    if (_sleepers.load() > 0) {
        { std::lock_guard lock(_mutex); }
        _wake.notify_one();
    }
}

void AutoResetEvent::WaitOne(std::chrono::nanoseconds spin) {
    if (spin.count() > 0) {
        auto deadline = std::chrono::steady_clock::now() + spin;
        for (int i = 0;; ++i) {
            // Read first: spinning on the exchange would keep taking the line from
            // the signalling thread.
            if (_signalled.load(std::memory_order_relaxed) && _signalled.exchange(false))
                return;
            if ((i & 63) == 63) {
                if (std::chrono::steady_clock::now() >= deadline)
                    break;
                std::this_thread::yield();
            }
        }
    }
    if (_signalled.exchange(false))
        return;
    std::unique_lock lock(_mutex);
    _sleepers.fetch_add(1);
    _wake.wait(lock, [this] { return _signalled.exchange(false); });
    _sleepers.fetch_sub(1);
}

}  // namespace Vorn::Framework::Network
