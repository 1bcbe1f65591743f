#pragma once

#include <memory>

#include "engine/Behaviour.h"
#include "engine/Bounds.h"

namespace Engine {
class AudioSource;
class ParticleSystem;
class SceneObject;
class Transform;
}  // namespace Engine

// The construction effect around a building: smoke rings, rising smoke,
// floating debris and a scaffold fitted to the building's bounds. End() stops
// the particles and sinks the effect into the ground, where it destroys
// itself. Main thread only.
class BuildBuildingFX : public Engine::Behaviour {
public:
    std::shared_ptr<Engine::ParticleSystem> circuar_smoke;
    std::shared_ptr<Engine::ParticleSystem> up_smoke;
    std::shared_ptr<Engine::ParticleSystem> floaters;
    std::shared_ptr<Engine::Transform> scaffold;  // carries a mesh renderer
    std::shared_ptr<Engine::AudioSource> sound;
    float exit_speed = 1;  // units per second
    Engine::Bounds bounds;
    bool exiting = false;

    // Fits the effect to obj's renderer bounds; nothing when obj has no renderer.
    void Begin(const std::shared_ptr<Engine::SceneObject>& obj);
    void End();

    std::string TypeName() const override { return "BuildBuildingFX"; }
    void Update() override;
};
