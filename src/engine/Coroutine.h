#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Engine {

class Behaviour;
class Player;

// Something a task can wait on: it stays suspended while keepWaiting() is true.
// Asked once per frame.
class IWaitObject {
public:
    virtual ~IWaitObject() = default;
    virtual bool keepWaiting() const = 0;
};

// Awaitables besides wait objects and task handles.
struct NextFrame {};
struct WaitForSeconds {  // scaled game time
    float seconds;
};
struct WaitForSecondsRealtime {
    float seconds;
};

struct CoroutineState;

// A started task: tells whether it has ended and can stop it. Copies share the task.
class CoroutineHandle {
public:
    CoroutineHandle() = default;
    explicit CoroutineHandle(std::shared_ptr<CoroutineState> state) : _state(std::move(state)) {}
    bool IsDone() const;
    // The exception that ended the task (it is logged too), or null.
    std::exception_ptr Error() const;
    void Stop() const;
    explicit operator bool() const { return static_cast<bool>(_state); }
    bool operator==(const CoroutineHandle&) const = default;
    const std::shared_ptr<CoroutineState>& State() const { return _state; }

private:
    std::shared_ptr<CoroutineState> _state;
};

// A resumable task: a C++20 coroutine returning Engine::Coroutine, started with
// Behaviour::StartCoroutine. Starting runs it at once up to its first co_await;
// it is then resumed on the main thread at most once per frame. It can co_await
// NextFrame{}, WaitForSeconds{s}, WaitForSecondsRealtime{s}, a shared_ptr to any
// IWaitObject (asynchronous operations included), a CoroutineHandle, or another
// Coroutine (started on the same host and waited for). An exception that leaves
// the routine ends the task and is logged.
class Coroutine {
public:
    struct promise_type {
        std::function<bool()> keepWaiting;  // empty: resume on the next frame
        std::exception_ptr error;
        CoroutineState* state = nullptr;

        Coroutine get_return_object() {
            return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(NextFrame);
        std::suspend_always await_transform(WaitForSeconds wait);
        std::suspend_always await_transform(WaitForSecondsRealtime wait);
        std::suspend_always await_transform(const CoroutineHandle& handle);
        std::suspend_always await_transform(Coroutine&& nested);
        template <class T>
        requires std::is_base_of_v<IWaitObject, T> std::suspend_always await_transform(
            std::shared_ptr<T> waitObject) {
            keepWaiting = [waitObject = std::move(waitObject)] {
                return waitObject->keepWaiting();
            };
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Coroutine(Coroutine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Coroutine& operator=(Coroutine&& other) noexcept;
    Coroutine(const Coroutine&) = delete;
    ~Coroutine();

private:
    friend class Player;
    explicit Coroutine(Handle handle) : _handle(handle) {}
    Handle Release() { return std::exchange(_handle, {}); }

    Handle _handle;
};

// A task's shared state; the player keeps the running ones.
struct CoroutineState {
    Coroutine::Handle handle;
    std::weak_ptr<Behaviour> host;
    std::int32_t lastRunFrame = -1;
    bool running = false;
    bool stopRequested = false;
    bool done = false;
    std::exception_ptr error;  // what ended the task, when an exception did

    ~CoroutineState();
    // Ends the task; a task asked to stop while it runs ends when it next suspends.
    void Stop();
};

}  // namespace Engine
