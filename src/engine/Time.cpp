/*
 * Picks the delta that fits the running step, refuses bad settings before storing them, and puts
 * the whole clock back to its initial values.
 */
#include "engine/Time.h"

#include "base/Exceptions.h"

namespace Engine {

float Time::deltaTime() {
    return _inFixedStep ? _fixedDeltaTime : _deltaTime;
}

void Time::SetTimeScale(float scale) {
    if (scale < 0)
        throw Vorn::ArgumentOutOfRangeException("timeScale", "Time scale cannot be negative.");
    _timeScale = scale;
}

void Time::SetFixedDeltaTime(float step) {
    // Negated so that NaN, which fails every comparison, is refused along with zero and negative
    // steps.
    if (!(step > 0))
        throw Vorn::ArgumentOutOfRangeException("fixedDeltaTime",
                                                "The fixed step must be positive.");
    _fixedDeltaTime = step;
}

void Time::Reset() {
    _deltaTime = _unscaledDeltaTime = 0;
    _time = _unscaledTime = _fixedTime = 0;
    _frameCount = 0;
    _timeScale = 1;
    _fixedDeltaTime = 0.02f;
    _inFixedStep = false;
}

}  // namespace Engine
