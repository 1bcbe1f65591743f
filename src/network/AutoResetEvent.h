#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Vorn::Framework::Network {

// A signal that releases one waiter and then resets itself; a signal given while
// nobody waits is kept for the next wait. Any thread may signal; the waiter may
// spin briefly before it sleeps, which spares a sleeping thread's wake-up when
// signals come close together (a session's send loop between frames).
class AutoResetEvent {
public:
    void Set();
    // Waits without a time limit; spins up to `spin` first.
    void WaitOne(std::chrono::nanoseconds spin = std::chrono::nanoseconds::zero());

private:
    std::atomic<bool> _signalled{false};
    std::atomic<int> _sleepers{0};
    std::mutex _mutex;  // pairs with _wake; the flag itself is atomic
    std::condition_variable _wake;
};

}  // namespace Vorn::Framework::Network
