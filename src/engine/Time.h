#pragma once

#include <cstdint>

namespace Engine {

class Player;

// The frame clock, advanced by the player once per frame. Main thread only.
// Under the virtual clock (Player::Step) every value is deterministic; the
// real-time values then count the stepped time too.
class Time {
public:
    static float deltaTime();  // scaled; the fixed step inside FixedUpdate
    static float unscaledDeltaTime() { return _unscaledDeltaTime; }
    static float time() { return static_cast<float>(_time); }
    static float unscaledTime() { return static_cast<float>(_unscaledTime); }
    // The same clocks without rounding to float: long runs keep their fractions.
    static double timeAsDouble() { return _time; }
    static double unscaledTimeAsDouble() { return _unscaledTime; }
    static float realtimeSinceStartup() { return static_cast<float>(_unscaledTime); }
    static float fixedTime() { return static_cast<float>(_fixedTime); }
    static std::int32_t frameCount() { return _frameCount; }
    static float timeScale() { return _timeScale; }
    static void SetTimeScale(float scale);
    static float fixedDeltaTime() { return _fixedDeltaTime; }
    static void SetFixedDeltaTime(float step);

private:
    friend class Player;
    static void Reset();

    static inline float _deltaTime = 0;
    static inline float _unscaledDeltaTime = 0;
    static inline double _time = 0;
    static inline double _unscaledTime = 0;
    static inline double _fixedTime = 0;
    static inline std::int32_t _frameCount = 0;
    static inline float _timeScale = 1;
    static inline float _fixedDeltaTime = 0.02f;
    static inline bool _inFixedStep = false;
};

}  // namespace Engine
