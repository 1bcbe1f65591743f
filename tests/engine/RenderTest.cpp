/*
 * Checks cameras, image effects, renderer materials and particle playback through small scenes
 * built in code. Each test keeps a Player alive while it creates objects and adds components, and
 * calls Step where frames have to pass. The screen resolution is state shared between tests, so
 * tests that depend on it set it themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"

using namespace Engine;

namespace {

void ExpectNear(Vector3 a, Vector3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

}  // namespace

// At a field of view of 90 the visible half height at depth 10 is 10, and the half width is 10 *
// 800 / 600 = 13.33, which gives the edge cases below. The z of a screen point is its depth in
// front of the camera.
TEST(Camera, ProjectsHandComputedPoints) {
    Player player;
    Screen::SetResolution(800, 600);
    auto object = SceneObject::Create("cam");
    object->SetTag("MainCamera");
    auto camera = object->AddComponent<Camera>();
    camera->SetFieldOfView(90);  // half height at distance d is d
    EXPECT_EQ(Camera::main(), camera);
    struct Case {
        const char* name;
        Vector3 world;
        Vector3 screen;
    } cases[] = {
        {"centre", {0, 0, 10}, {400, 300, 10}},
        {"top edge", {0, 10, 10}, {400, 600, 10}},
        {"right edge", {10 * 4.0f / 3.0f, 0, 10}, {800, 300, 10}},
        {"behind has negative depth", {0, 0, -5}, {400, 300, -5}},
    };
    for (const auto& c : cases) {
        ExpectNear(camera->WorldToScreenPoint(c.world), c.screen, c.name);
        // Only points in front of the camera are projected back; the one at depth -5 is checked in
        // one direction.
        if (c.screen.z > 0)
            ExpectNear(camera->ScreenToWorldPoint(c.screen), c.world, c.name);
    }
    camera->SetOrthographic(true);
    // The orthographic size is half the visible height, so y 5 lands on the top row at any depth.
    camera->SetOrthographicSize(5);
    ExpectNear(camera->WorldToScreenPoint({0, 5, 3}), {400, 600, 3}, "orthographic top");
    object->transform()->SetPosition({1, 2, 0});
    // The centre pixel looks straight ahead, so the ray keeps the camera's x and y and starts 0.3
    // in front of it.
    Ray ray = camera->ScreenPointToRay({400, 300, 0});
    ExpectNear(ray.direction, {0, 0, 1}, "ray direction");
    ExpectNear(ray.origin, {1, 2, 0.3f}, "ray origin on the near plane");
    Screen::SetResolution(1280, 720);
}

TEST(Camera, ImageEffectsGetTheFrameEachFrame) {
    struct Effect : Behaviour {
        int calls = 0;
        std::shared_ptr<RenderTexture> source;
        bool effect = true;
        // Read from a field so that the same type can serve as an effect on one camera and as an
        // ordinary behaviour on the other.
        bool IsImageEffect() const override { return effect; }
        void OnRenderImage(const std::shared_ptr<RenderTexture>& src,
                           const std::shared_ptr<RenderTexture>&) override {
            ++calls;
            // Holding the frame keeps it alive for the size checks after the steps.
            source = src;
        }
    };
    // The frame is the screen's size, whatever earlier tests left the screen at.
    Screen::SetResolution(1280, 720);
    Player player;
    auto object = SceneObject::Create("cam");
    object->AddComponent<Camera>();
    auto effect = object->AddComponent<Effect>();
    // Any other behaviour on a camera (a camera rig) is no effect: that camera draws nothing.
    auto rigObject = SceneObject::Create("rig");
    rigObject->AddComponent<Camera>();
    auto rig = rigObject->AddComponent<Effect>();
    rig->effect = false;
    player.Step(0.01f);
    player.Step(0.01f);
    EXPECT_EQ(effect->calls, 2);
    ASSERT_TRUE(effect->source);
    EXPECT_EQ(effect->source->width(), 1280);
    EXPECT_EQ(rig->calls, 0);
}

TEST(Renderer, OwnMaterialsAreCopiesOfTheSharedOnes) {
    Player player;
    auto renderer = SceneObject::Create("r")->AddComponent<MeshRenderer>();
    auto shared = std::make_shared<Material>(Shader::Find("Standard"));
    renderer->SetSharedMaterial(shared);
    auto own = renderer->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(own->name(), "Standard (Instance)");
    EXPECT_EQ(own->shader(), Shader::Find("Standard"));
    // A keyword set on the renderer's own material must not leak into the shared one, which other
    // renderers may use.
    own->EnableKeyword("FOG");
    EXPECT_FALSE(shared->IsKeywordEnabled("FOG"));
    EXPECT_EQ(renderer->material(), own);  // copied once
}

TEST(ParticleSystem, PlaysForItsDurationUnlessLooping) {
    Player player;
    auto system = SceneObject::Create("p")->AddComponent<ParticleSystem>();
    system->SetLoop(false);
    system->SetDuration(0.1f);
    EXPECT_TRUE(system->isPlaying());  // plays on awake
    // Five steps make 0.15 seconds, past the duration of 0.1, so the system has to stop by itself.
    for (int i = 0; i < 5; ++i)
        player.Step(0.03f);
    EXPECT_TRUE(system->isStopped());
    system->Play();
    system->Pause();
    EXPECT_TRUE(system->isPaused());
    EXPECT_FALSE(system->isPlaying());
}
