#pragma once

#include <cstdint>
#include <memory>

#include "engine/Behaviour.h"

// The start scene's frame counter: each frame it hands at most one finished
// background task back to the main thread and runs the timers. Lives for the
// whole process. Main thread only.
class AppRoot : public Engine::Behaviour {
public:
    static constexpr float ASYNC_INTERVAL = 0.5f;

    static std::shared_ptr<AppRoot> Instance() { return _Instance; }
    std::int64_t FrameNumber() const { return m_FrameNumber; }

    std::string TypeName() const override { return "AppRoot"; }
    void Awake() override;
    void Update() override;

private:
    static inline std::shared_ptr<AppRoot> _Instance;
    std::int64_t m_FrameNumber = 0;
};
