#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Coroutine.h"

namespace Engine {

// An asynchronous content operation (a resource or bundle load, a scene load or
// unload, an unload of unused assets). Its reading part runs on the content
// loader's thread; it completes on the main thread in a later frame, higher
// priority first. Reading a pending operation's result completes it at once.
// A task can co_await a shared_ptr to one. Main thread only, except Work().
class AsyncOperation : public IWaitObject, public std::enable_shared_from_this<AsyncOperation> {
public:
    using CompletedHandler = std::function<void(AsyncOperation&)>;

    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;
    ~AsyncOperation() override = default;

    bool isDone() const { return _state.load() == State::Done; }
    // 0 while queued, 0.9 once read and waiting for its frame, 1 when done.
    float progress() const;
    // Higher runs and completes first; the loaders use 0, 1 and 2.
    int priority() const { return _priority.load(); }
    void SetPriority(int priority) { _priority.store(priority); }
    // Runs `handler` when the operation completes (at once when it already has).
    // An exception from a handler is logged.
    void AddCompleted(CompletedHandler handler);

    bool keepWaiting() const override { return !isDone(); }

protected:
    AsyncOperation() = default;

    // Hands the operation to the content loader: with background work Work()
    // runs on the loader thread, without it the operation only waits for its frame.
    void Start(bool hasWork = true);
    // Completes a pending operation now (waiting for, or doing, its reading part).
    void CompleteNow() const;
    // The failure Work() raised, if any; Integrate decides how to report it.
    std::exception_ptr workError() const { return _workError; }

    // Loader thread (or the main thread when completed early): reads and decodes.
    virtual void Work() {}
    // Main thread: turns what Work() made into engine objects.
    virtual void Integrate() {}

private:
    friend class ContentLoader;
    enum class State { Idle, Queued, Working, Worked, Integrating, Done };

    std::atomic<State> _state{State::Idle};
    std::atomic<int> _priority{0};
    std::uint64_t _sequence = 0;
    std::int32_t _submitFrame = 0;
    std::exception_ptr _workError;  // written by Work's thread before Worked is stored
    std::vector<CompletedHandler> _completed;
};

}  // namespace Engine
