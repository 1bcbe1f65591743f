#pragma once

#include <cstddef>
#include <memory>

namespace Engine {

class AsyncOperation;
class IPlayerSystem;

// The engine's one content-loading thread and the operations waiting for their
// frame. The player runs Update once per frame (after the clock advances,
// before the fixed steps) and Shutdown when it ends, through PlayerSystem().
// Main thread only; the loader thread only runs AsyncOperation::Work.
class ContentLoader {
public:
    // Completes every operation whose reading part has finished and that was
    // started before this frame, higher priority first, then in start order.
    static void Update();

    // Lockstep: each frame first waits for the reading part of every operation
    // started before it, so an operation always completes in the frame after
    // it started. Deterministic runs (tests, traces) turn it on; off by default.
    static void SetLockstep(bool lockstep);
    static bool lockstep();

    // Operations started and not yet complete.
    static std::size_t pendingCount();

    // Drops queued operations (they never complete), waits for the running one,
    // unloads every asset bundle and forgets every loaded resource.
    static void Shutdown();

    // Update at each frame's start and Shutdown at the player's end, for
    // Player::AddSystem.
    static std::shared_ptr<IPlayerSystem> PlayerSystem();

private:
    friend class AsyncOperation;
    static void Submit(const std::shared_ptr<AsyncOperation>& operation, bool hasWork);
    static void Complete(AsyncOperation& operation);
    static void Finish(AsyncOperation& operation);
    static void Drain();
    // Higher priority first, then start order.
    static bool Before(const AsyncOperation& a, const AsyncOperation& b);
};

}  // namespace Engine
