/*
 * Runs asynchronous operations in two halves: Work on a pool thread, then Integrate and the
 * completion handlers on the main thread. Submit records an operation in `pending` and queues it,
 * Drain works through the queue by priority, and Update finishes worked operations from earlier
 * frames. Complete pushes one operation through at once. The atomic state passes from Queued
 * through Working, Worked and Integrating to Done, and the mutex guards the steps that both
 * threads compete for.
 */
#include "engine/content/ContentLoader.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "base/ThreadPool.h"
#include "engine/IPlayerSystem.h"
#include "engine/Player.h"
#include "engine/Time.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AsyncOperation.h"
#include "engine/content/Resources.h"
#include "engine/content/SpriteAtlasManager.h"

namespace Engine {

namespace {

struct LoaderState {
    std::mutex mutex;  // guards queue, draining and the Queued/Working/Worked steps
    std::condition_variable changed;
    std::vector<std::shared_ptr<AsyncOperation>> queue;  // waiting for the loader thread
    bool draining = false;                               // a pool job is emptying the queue
    // Main thread only: every started operation that is not done, in start order.
    std::vector<std::shared_ptr<AsyncOperation>> pending;
    std::uint64_t nextSequence = 1;
    // When set, Update waits for work submitted in earlier frames, so the frame in which an
    // operation finishes does not depend on thread timing.
    bool lockstep = false;
};

LoaderState& State() {
    static LoaderState state;
    return state;
}

class LoaderSystem : public IPlayerSystem {
public:
    void BeginFrame() override { ContentLoader::Update(); }
    void Shutdown() override { ContentLoader::Shutdown(); }
};

}  // namespace

// Higher priority goes first, and equal priorities keep submit order. Operations #1 and #3 at
// priority 5 and #7 at priority 9 run as #7, #1, #3.
bool ContentLoader::Before(const AsyncOperation& a, const AsyncOperation& b) {
    int priorityA = a.priority(), priorityB = b.priority();
    return priorityA != priorityB ? priorityA > priorityB : a._sequence < b._sequence;
}

void ContentLoader::SetLockstep(bool lockstep) {
    State().lockstep = lockstep;
}
bool ContentLoader::lockstep() {
    return State().lockstep;
}
std::size_t ContentLoader::pendingCount() {
    return State().pending.size();
}

void ContentLoader::Submit(const std::shared_ptr<AsyncOperation>& operation, bool hasWork) {
    LoaderState& state = State();
    operation->_sequence = state.nextSequence++;
    operation->_submitFrame = Time::frameCount();
    state.pending.push_back(operation);
    // Without background work the operation skips the queue, but still waits for the Update of a
    // later frame to be finished.
    if (!hasWork) {
        operation->_state.store(AsyncOperation::State::Worked);
        return;
    }
    bool startDrain = false;
    {
        std::lock_guard lock(state.mutex);
        operation->_state.store(AsyncOperation::State::Queued);
        state.queue.push_back(operation);
        // The flag is tested and set under the lock, so at most one drain job exists at a time and
        // operations do not work in parallel on the pool.
        if (!state.draining)
            state.draining = startDrain = true;
    }
    if (startDrain)
        Vorn::ThreadPool::Shared().QueueUserWorkItem(&ContentLoader::Drain);
}

// Holds the lock except while Work runs. The queue is searched afresh on each pass, since Submit
// and Complete may change it in between.
void ContentLoader::Drain() {
    LoaderState& state = State();
    std::unique_lock lock(state.mutex);
    while (!state.queue.empty()) {
        auto best = state.queue.begin();
        for (auto it = state.queue.begin(); it != state.queue.end(); ++it) {
            if (Before(**it, **best))
                best = it;
        }
        // Leaving the queue and becoming Working happen under one lock, so Complete sees the
        // operation either still queued or already being worked on.
        std::shared_ptr<AsyncOperation> operation = std::move(*best);
        state.queue.erase(best);
        operation->_state.store(AsyncOperation::State::Working);
        lock.unlock();
        try {
            operation->Work();
        } catch (...) {
            // The error is kept with the operation, which still becomes Worked, so a waiter is
            // released and Finish can run.
            operation->_workError = std::current_exception();
        }
        lock.lock();
        // Stored under the lock so that a waiter cannot miss the change between testing the state
        // and going to sleep.
        operation->_state.store(AsyncOperation::State::Worked);
        state.changed.notify_all();
        // The main thread still holds the operation (pending), so the last
        // reference is never dropped here.
        operation.reset();
    }
    // Cleared under the same lock that found the queue empty: a Submit either adds its operation
    // before that test or sees false and starts a new job.
    state.draining = false;
    state.changed.notify_all();
}

void ContentLoader::Complete(AsyncOperation& operation) {
    using S = AsyncOperation::State;
    S current = operation._state.load();
    // Integrating is included so that an operation completing itself from its own Integrate does
    // not run twice.
    if (current == S::Done || current == S::Integrating || current == S::Idle)
        return;
    LoaderState& state = State();
    bool runHere = false;
    {
        std::unique_lock lock(state.mutex);
        // Tested again under the lock, because Drain may have taken the operation since the first
        // load. If it is still queued, it is taken out and worked on here, ahead of its priority,
        // instead of waiting for the loader thread.
        if (operation._state.load() == S::Queued) {
            auto it = std::find_if(state.queue.begin(), state.queue.end(),
                                   [&](const auto& queued) { return queued.get() == &operation; });
            if (it != state.queue.end())
                state.queue.erase(it);
            operation._state.store(S::Working);
            runHere = true;
        } else {
            state.changed.wait(lock, [&] { return operation._state.load() != S::Working; });
        }
    }
    if (runHere) {
        try {
            operation.Work();
        } catch (...) {
            operation._workError = std::current_exception();
        }
        operation._state.store(S::Worked);
    }
    Finish(operation);
}

void ContentLoader::Finish(AsyncOperation& operation) {
    using S = AsyncOperation::State;
    if (operation._state.load() != S::Worked)
        return;
    // Integrate or a handler may drop the last outside reference to the operation.
    auto keepAlive = operation.shared_from_this();
    operation._state.store(S::Integrating);
    Player::Guard([&] { operation.Integrate(); });
    // Done is set before the handlers run, so a handler that calls Complete on this operation
    // returns at once.
    operation._state.store(S::Done);
    // Moved out first, so a handler that changes the operation's list does not disturb the loop
    // over it.
    auto handlers = std::move(operation._completed);
    operation._completed.clear();
    for (auto& handler : handlers)
        Player::Guard([&] { handler(operation); });
}

// An operation submitted in frame 10 is finished here in frame 11 at the earliest, even if its
// work ended at once.
void ContentLoader::Update() {
    using S = AsyncOperation::State;
    LoaderState& state = State();
    std::int32_t frame = Time::frameCount();
    if (state.lockstep) {
        std::unique_lock lock(state.mutex);
        state.changed.wait(lock, [&] {
            return std::none_of(state.pending.begin(), state.pending.end(),
                                [&](const auto& operation) {
                                    S current = operation->_state.load();
                                    return operation->_submitFrame < frame &&
                                           (current == S::Queued || current == S::Working);
                                });
        });
    }
    // Copied out because Finish runs handlers, which may Submit and so grow `pending` during the
    // loop.
    std::vector<std::shared_ptr<AsyncOperation>> ready;
    for (const auto& operation : state.pending) {
        if (operation->_submitFrame < frame && operation->_state.load() == S::Worked)
            ready.push_back(operation);
    }
    std::stable_sort(ready.begin(), ready.end(),
                     [](const auto& a, const auto& b) { return Before(*a, *b); });
    // A handler may already have completed a later operation in this list; Finish then finds it no
    // longer Worked and does nothing.
    for (const auto& operation : ready)
        Finish(*operation);
    // Also removes operations that Complete finished since the last Update.
    std::erase_if(state.pending, [](const auto& operation) { return operation->isDone(); });
}

void ContentLoader::Shutdown() {
    LoaderState& state = State();
    {
        std::unique_lock lock(state.mutex);
        for (auto& operation : state.queue)
            operation->_state.store(AsyncOperation::State::Idle);
        state.queue.clear();
        // Waits for an operation in the middle of Work. A drain job that has not begun also holds
        // the flag, so the pool must still be running jobs here.
        state.changed.wait(lock, [&] { return !state.draining; });
    }
    // Operations still pending are dropped without Integrate or their handlers. This and the
    // unloading below come after the wait, when no drain job is using them.
    state.pending.clear();
    AssetBundle::UnloadAllAssetBundles(true);
    Resources::Reset();
    SpriteAtlasManager::Reset();
}

std::shared_ptr<IPlayerSystem> ContentLoader::PlayerSystem() {
    return std::make_shared<LoaderSystem>();
}

}  // namespace Engine
