/*
 * Pulls UI particles onto a target element. Awake sizes the particle buffer and fixes the
 * particles' size for the screen; Update copies the live particles out, moves or expires each of
 * them and hands them back through SetParticles.
 */
#include "world/ParticlesFollow.h"

#include "engine/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"

namespace {

// Particle size as a share of the view height, tuned on a 1920x1080 screen.
constexpr float LANDSCAPE_DIVISOR = 106.66667f;
constexpr float PORTRAIT_DIVISOR = 67.5f;

}  // namespace

void ParticlesFollow::Awake() {
    par = GetComponent<Engine::ParticleSystem>();
    parRenderer = GetComponent<Engine::ParticleSystemRenderer>();
    if (par)
        arrPar.resize(static_cast<std::size_t>(par->maxParticles()));
    if (parRenderer) {
        float width = static_cast<float>(Engine::Screen::width());
        float height = static_cast<float>(Engine::Screen::height());
        float divisor = height < width ? LANDSCAPE_DIVISOR : PORTRAIT_DIVISOR;
        // At 1920x1080 this is 1 / 1 / 106.67, about 0.0094; at 2400x1080 it is 1 / 1.25 / 106.67,
        // about 0.0075. Used as both minimum and maximum, it leaves no range between them.
        float size = (height / 1080.0f) / (width / 1920.0f) / divisor;
        parRenderer->SetMinParticleSize(size);
        parRenderer->SetMaxParticleSize(size);
    }
}

void ParticlesFollow::Play() {
    if (par && par->isStopped())
        par->Play(true);
}

void ParticlesFollow::Play(const std::shared_ptr<Engine::UI::RectTransform>& transform) {
    Target = transform;
    Play();
}

void ParticlesFollow::Update() {
    if (Engine::Object::IsNull(Target) || Engine::Object::IsNull(par) || !par->isPlaying())
        return;
    // The system may have grown since creation.
    if (arrPar.size() < static_cast<std::size_t>(par->maxParticles())) {
        arrPar.resize(static_cast<std::size_t>(par->maxParticles()));
    }
    arrCount = par->GetParticles(arrPar);
    Engine::Vector2 goal(Target->position().x, Target->position().y);
    // Only the first arrCount entries belong to this frame; the buffer never shrinks and may hold
    // old ones behind them.
    for (int i = 0; i < arrCount; ++i) {
        Engine::Particle& particle = arrPar[static_cast<std::size_t>(i)];
        Engine::Vector2 at(particle.position.x, particle.position.y);
        if (Engine::Vector2::Distance(at, goal) < ARRIVAL_DISTANCE) {
            particle.remainingLifetime = 0;
            continue;
        }
        // A particle with a life of 2 seconds and 1.5 left has spent 0.25 and covers a quarter of
        // the remaining distance this frame. A zero lifetime counts as fully spent and jumps
        // straight to the goal.
        float spent =
            particle.startLifetime > 0
                ? (particle.startLifetime - particle.remainingLifetime) / particle.startLifetime
                : 1.0f;
        Engine::Vector2 moved = Engine::Vector2::Lerp(at, goal, spent);
        particle.position = {moved.x, moved.y, 0};
    }
    par->SetParticles(
        std::span<const Engine::Particle>(arrPar.data(), static_cast<std::size_t>(arrCount)));
}
