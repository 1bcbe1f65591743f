/*
 * Turns each co_await into a stored keepWaiting test plus a suspension, and ends tasks and frees
 * their frames. The await_transform overloads only record what to wait for; the test is asked
 * later, between resumes. A frame is freed by the destructor of whichever object holds its handle,
 * Coroutine or CoroutineState.
 */
#include "engine/Coroutine.h"

#include "engine/Player.h"
#include "engine/Time.h"

namespace Engine {

bool CoroutineHandle::IsDone() const {
    return !_state || _state->done;
}

std::exception_ptr CoroutineHandle::Error() const {
    return _state ? _state->error : nullptr;
}

void CoroutineHandle::Stop() const {
    if (_state)
        _state->Stop();
}

std::suspend_always Coroutine::promise_type::await_transform(NextFrame) {
    // Clears the test an earlier co_await left behind.
    keepWaiting = nullptr;
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitForSeconds wait) {
    // In double: a float clock stops resolving short waits after days of play.
    double end = Time::timeAsDouble() + wait.seconds;
    // The deadline is fixed when the wait begins: 2 seconds awaited at time 10 stop holding the
    // task at 12.
    keepWaiting = [end] { return Time::timeAsDouble() < end; };
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitForSecondsRealtime wait) {
    double end = Time::unscaledTimeAsDouble() + wait.seconds;
    keepWaiting = [end] { return Time::unscaledTimeAsDouble() < end; };
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(const CoroutineHandle& handle) {
    keepWaiting = [handle] { return !handle.IsDone(); };
    return {};
}

std::suspend_always Coroutine::promise_type::await_transform(Coroutine&& nested) {
    // The child is started here, before the parent suspends, and the parent then waits on its
    // handle.
    CoroutineHandle child =
        Player::Current()->StartCoroutine(state->host.lock(), std::move(nested));
    return await_transform(child);
}

Coroutine& Coroutine::operator=(Coroutine&& other) noexcept {
    if (this != &other) {
        if (_handle)
            _handle.destroy();
        _handle = std::exchange(other._handle, {});
    }
    return *this;
}

Coroutine::~Coroutine() {
    if (_handle)
        _handle.destroy();
}

CoroutineState::~CoroutineState() {
    if (handle)
        handle.destroy();
}

void CoroutineState::Stop() {
    if (done)
        return;
    // Destroying a frame that is not suspended is undefined, so a running task only gets a flag.
    if (running) {
        stopRequested = true;
        return;
    }
    // Set before the frame goes, so that a Stop called from the destructor of one of its locals
    // returns at once.
    done = true;
    if (handle)
        handle.destroy();
    handle = {};
}

}  // namespace Engine
