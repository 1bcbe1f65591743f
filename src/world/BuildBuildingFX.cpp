/*
 * Fits a construction effect to one building and later sinks it out of sight. Begin measures the
 * building's renderer and derives the scaffold's tiling, the effect's own scale and place, and the
 * particle settings from it. End stops the particles and raises a flag, after which Update does
 * the sinking. Update reads the bounds Begin stored to know how deep to go, so Begin has to come
 * first.
 */
#include "world/BuildBuildingFX.h"

#include <algorithm>
#include <cmath>

#include "engine/Mathf.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

namespace {

constexpr float EFFECT_HEIGHT = 2;
constexpr float SMOKE_PER_AREA = 0.04f;
constexpr float SMOKE_RATE_MIN = 20;
constexpr float SMOKE_RATE_MAX = 60;

}  // namespace

void BuildBuildingFX::Begin(const std::shared_ptr<Engine::SceneObject>& obj) {
    if (Engine::Object::IsNull(obj))
        return;
    auto renderer = obj->GetComponent<Engine::Renderer>();
    if (!renderer)
        return;
    bounds = renderer->bounds();
    Engine::Vector3 size = bounds.size();
    float smallest = std::min({size.x, size.y, size.z});
    float largest = std::max({size.x, size.y, size.z});

    if (!Engine::Object::IsNull(scaffold)) {
        if (auto scaffoldRenderer = scaffold->GetComponent<Engine::Renderer>()) {
            if (auto material = scaffoldRenderer->material()) {
                // The shortest side is one tile and ceil keeps the tiles whole: a building 12 by 8
                // by 6 gets 2 across and 2 up.
                material->SetMainTextureScale(
                    {std::ceil(std::max(size.x, size.z) / smallest), std::ceil(size.y / smallest)});
            }
        }
    }

    auto own = transform();
    Engine::Vector3 scale = size + Engine::Vector3::one();
    own->SetLocalScale(scale);
    own->SetPosition({bounds.center.x, EFFECT_HEIGHT, bounds.center.z});

    if (!Engine::Object::IsNull(up_smoke)) {
        up_smoke->SetShapeScale(scale);
        // A 20 by 30 footprint gives 24; 10 by 10 gives 4, raised to 20.
        up_smoke->SetRateOverTime(
            Engine::Mathf::Clamp(size.x * size.z * SMOKE_PER_AREA, SMOKE_RATE_MIN, SMOKE_RATE_MAX));
        up_smoke->SetStartSize(Engine::Random::Range(smallest * 0.5f, smallest * 0.8f));
    }
    if (!Engine::Object::IsNull(floaters))
        floaters->SetStartSpeed(Engine::Random::Range(largest * 2, largest * 3));
}

void BuildBuildingFX::End() {
    for (const auto& system : sceneObject()->GetComponentsInChildren<Engine::ParticleSystem>(true))
        system->Stop();
    exiting = true;
}

void BuildBuildingFX::Update() {
    if (!exiting)
        return;
    auto own = transform();
    // With a building 8 high the effect sinks from 2 to -8, ten seconds at speed 1.
    if (own->position().y + bounds.size().y > 0) {
        own->SetPosition(own->position() -
                         Engine::Vector3{0, exit_speed * Engine::Time::deltaTime(), 0});
    } else {
        Engine::Object::Destroy(sceneObject());
        // Keeps a further Update from asking for the destruction again.
        exiting = false;
    }
}
