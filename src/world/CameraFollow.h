#pragma once

#include <memory>

#include "engine/Behaviour.h"

namespace Engine {
class Transform;
}

// A camera that trails `target` across the ground at the horizontal offset it
// had at start, keeping its own height. Main thread only.
class CameraFollow : public Engine::Behaviour {
public:
    static constexpr float FOLLOW_RATE = 20;  // share of the gap closed per second

    std::shared_ptr<Engine::Transform> target;
    float XOffset = 0;
    float ZOffset = 0;

    std::string TypeName() const override { return "CameraFollow"; }
    void Start() override;
    void Update() override;
};
