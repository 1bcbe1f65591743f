/*
 * Checks the scene data that scripts read back: world bounds, rotated transforms, live particles
 * and blitted pixels. Expected values are worked out by hand from the inputs, and vectors are
 * compared with a small tolerance because rotations leave rounding errors. Time moves only through
 * Player::Step, so particle counts follow from the step lengths. The blit test changes the shared
 * screen size and sets it to 1280x720 at its end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Player.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/physics/Collider.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"

using namespace Engine;

namespace {

void ExpectNear(Vector3 a, Vector3 b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

}  // namespace

TEST(SceneData, WorldBoundsFollowTheTransform) {
    Player player;
    auto object = SceneObject::Create("house");
    auto renderer = object->AddComponent<MeshRenderer>();
    auto box = object->AddComponent<BoxCollider>();
    box->SetCenter({0, 0.5f, 0});
    box->SetSize({2, 1, 2});
    struct Case {
        const char* name;
        Vector3 position;
        Vector3 euler;
        Vector3 scale;
        Vector3 rendererCenter, rendererSize;
        Vector3 colliderCenter, colliderSize;
    } cases[] = {
        {"at rest", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0.5f, 0}, {2, 1, 2}},
        {"moved and scaled",
         {10, 0, 5},
         {0, 0, 0},
         {4, 2, 3},
         {10, 0, 5},
         {4, 2, 3},
         {10, 1, 5},
         {8, 2, 6}},
        // A quarter turn about y swaps the box's x and z extents.
        {"turned", {0, 0, 0}, {0, 90, 0}, {4, 1, 2}, {0, 0, 0}, {2, 1, 4}, {0, 0.5f, 0}, {4, 1, 8}},
    };
    // One object is reused for all cases, so each pass sets position, rotation and scale anew, and
    // the bounds must follow without a step between.
    for (const auto& c : cases) {
        object->transform()->SetPosition(c.position);
        object->transform()->SetEulerAngles(c.euler);
        object->transform()->SetLocalScale(c.scale);
        ExpectNear(renderer->bounds().center, c.rendererCenter,
                   std::string(c.name) + " renderer centre");
        ExpectNear(renderer->bounds().size(), c.rendererSize,
                   std::string(c.name) + " renderer size");
        ExpectNear(box->bounds().center, c.colliderCenter,
                   std::string(c.name) + " collider centre");
        ExpectNear(box->bounds().size(), c.colliderSize, std::string(c.name) + " collider size");
    }
}

TEST(SceneData, RotateAroundTurnsPositionAndFacing) {
    Player player;
    auto rig = SceneObject::Create("rig")->transform();
    rig->SetPosition({0, 10, -10});
    // A quarter turn about y takes -z to -x and leaves the height alone, so the rig ends at (-10,
    // 10, 0). Its facing turns by the same angle, from +z to +x.
    rig->RotateAround({0, 0, 0}, Vector3::up(), 90);
    ExpectNear(rig->position(), {-10, 10, 0}, "position");
    ExpectNear(rig->forward(), {1, 0, 0}, "forward");
}

TEST(SceneData, ParticlesAreEmittedAgeAndDie) {
    Player player;
    Random::InitState(7);
    auto object = SceneObject::Create("fx");
    auto system = object->AddComponent<ParticleSystem>();
    system->SetRateOverTime(10);
    system->SetStartLifetime(1);
    system->SetStartSpeed(0);
    system->SetMaxParticles(8);
    // At ten a second, each step of 0.1 emits one particle, and none reaches its lifetime of 1
    // yet.
    for (int i = 0; i < 5; ++i)
        player.Step(0.1f);
    EXPECT_EQ(system->particleCount(), 5) << "ten a second";
    for (int i = 0; i < 10; ++i)
        player.Step(0.1f);
    EXPECT_EQ(system->particleCount(), 8) << "capped at maxParticles";

    // The buffer is sized for the maximum, so it can take all live particles; the returned count
    // says how many entries to write back.
    std::vector<Particle> buffer(static_cast<std::size_t>(system->maxParticles()));
    int count = system->GetParticles(buffer);
    ASSERT_EQ(count, 8);
    buffer[0].remainingLifetime = 0;
    system->SetParticles(std::span<const Particle>(buffer.data(), static_cast<std::size_t>(count)));
    // Stop ends emission but keeps the live particles, which is why seven are still there after
    // the step.
    system->Stop();
    player.Step(0.01f);
    EXPECT_EQ(system->particleCount(), 7)
        << "a particle without lifetime dies; a stopped system emits none";
    // Eleven steps make 1.1 seconds, longer than the full lifetime of even the youngest particle.
    for (int i = 0; i < 11; ++i)
        player.Step(0.1f);
    EXPECT_EQ(system->particleCount(), 0) << "the rest age out after a stop";
}

TEST(SceneData, BlitCopiesThroughTheMaterial) {
    Player player;
    Screen::SetResolution(4, 2);
    auto source = std::make_shared<RenderTexture>(2, 1);
    // Four bytes per pixel: 1 to 4 are the left pixel, 5 to 8 the right one.
    source->pixels() = {1, 2, 3, 4, 5, 6, 7, 8};
    auto material = std::make_shared<Material>(Shader::Find("Hidden/Copy"));
    // The counter runs on across blits, so the test compares it with its value from before.
    int before = Graphics::blitCount();
    // A null destination means the screen.
    Graphics::Blit(source, nullptr, material);
    EXPECT_EQ(Graphics::blitCount(), before + 1);
    EXPECT_EQ(Graphics::lastBlitMaterial(), material);
    const auto& screen = Graphics::screen()->pixels();
    ASSERT_EQ(screen.size(), 4u * 2 * 4);
    // Each source pixel covers two screen pixels of each row.
    EXPECT_EQ(std::vector<std::uint8_t>(screen.begin(), screen.begin() + 16),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8}));
    Screen::SetResolution(1280, 720);
}
