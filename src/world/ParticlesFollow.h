#pragma once

#include <memory>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/render/ParticleSystem.h"

namespace Engine {
class ParticleSystemRenderer;
}
namespace Engine::UI {
class RectTransform;
}

// UI particles drawn toward a target element (rewards flying to a counter):
// each live particle moves toward `Target` by the share of its life already
// spent, and dies within 20 units of it. Main thread only.
class ParticlesFollow : public Engine::Behaviour {
public:
    static constexpr float ARRIVAL_DISTANCE = 20;

    std::shared_ptr<Engine::UI::RectTransform> Target;
    std::shared_ptr<Engine::ParticleSystem> par;
    std::shared_ptr<Engine::ParticleSystemRenderer> parRenderer;
    std::vector<Engine::Particle> arrPar;
    int arrCount = 0;
    float speed = 0.1f;

    // Starts the system (and its children) when it is stopped.
    void Play();
    void Play(const std::shared_ptr<Engine::UI::RectTransform>& transform);
    void SetTarget(const std::shared_ptr<Engine::UI::RectTransform>& transform) {
        Target = transform;
    }

    std::string TypeName() const override { return "ParticlesFollow"; }
    void Awake() override;
    void Update() override;
};
