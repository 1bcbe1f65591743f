/*
 * Steps the town view's visual components through fixed frame times and checks their numbers: the
 * loading cover, the pixel filter, the building effect, the following camera and the flying
 * particles. Tests build their scene objects in code and, where time matters, call Player::Step
 * with chosen seconds, so no result depends on the clock. Screen size, random seed and blit
 * counter are global: the first two are set by the tests that need them, and the counter is
 * compared as a difference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Player.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "world/BuildBuildingFX.h"
#include "world/CameraFollow.h"
#include "world/Loading.h"
#include "world/ParticlesFollow.h"
#include "world/PixelFilter.h"

using namespace Engine;

namespace {

// Holds the screen at a given size for one scope and puts back 1280x720 on exit, even when an
// ASSERT leaves the test early. Declare it before the objects that read the size.
struct ScreenSize {
    ScreenSize(int width, int height) { Screen::SetResolution(width, height); }
    ~ScreenSize() { Screen::SetResolution(1280, 720); }
};

}  // namespace

TEST(Loading, CoverDissolvesThroughThePixelFilter) {
    ScreenSize screen(800, 600);
    Player player;
    const float dt = 0.125f;  // exact in binary, so the halfway frame is exact too
    auto cameraObject = SceneObject::Create("Main Camera");
    auto camera = cameraObject->AddComponent<Camera>();
    auto cover = SceneObject::Create("Loading");
    auto image = cover->AddComponent<UI::Image>();
    auto spinner = SceneObject::Create("spinner");
    spinner->transform()->SetParent(cover->transform());
    auto loading = cover->AddComponent<Loading>();
    EXPECT_EQ(loading->image, image);
    EXPECT_EQ(loading->remainTime, 3.0f);

    loading->EndLoading(camera);
    int waited = 0;
    // The bound of 100 frames turns a wait that never ends into a failed check instead of a hang;
    // 16 frames of 0.125 s make the expected 2 s.
    while (!loading->ending && waited < 100) {
        player.Step(dt);
        ++waited;
    }
    EXPECT_EQ(waited, 16) << "two seconds after EndLoading";
    EXPECT_FALSE(spinner->activeSelf()) << "the first child hides";
    auto filter = cameraObject->GetComponent<PixelFilter>();
    ASSERT_TRUE(filter);
    EXPECT_EQ(loading->filter, filter);
    EXPECT_EQ(filter->size, 800.0f) << "the larger screen side";

    float lastSize = filter->size;
    for (int frame = 1; frame <= 24; ++frame) {
        int blits = Graphics::blitCount();
        player.Step(dt);
        float seconds = static_cast<float>(frame) * dt;
        std::string at = std::to_string(seconds) + " s into the dissolve";
        // Frame 24 is at 24 * 0.125 = 3 s, when cover and filter are destroyed, so the checks on a
        // running dissolve stop at frame 23.
        if (frame < 24) {
            EXPECT_FALSE(cover->IsDestroyed()) << at;
            EXPECT_LT(filter->size, lastSize) << at << ": the pixels shrink";
            EXPECT_GE(filter->size, 1.0f) << at;
            lastSize = filter->size;
            EXPECT_EQ(Graphics::blitCount(), blits + 1) << at << ": one filtered copy a frame";
            EXPECT_EQ(Graphics::lastBlitMaterial(), filter->material) << at;
            EXPECT_EQ(filter->material->GetFloat("_PixelSize"), filter->size) << at;
            // t is the share of the dissolve still left, and alpha is 2t - 1, cut off at 0. At
            // 0.75 s t is 0.75 and alpha 0.5; from 1.5 s on the cover is fully clear while the
            // pixels go on shrinking.
            float t = (3 - seconds) / 3;
            EXPECT_NEAR(image->color().a, std::max(0.0f, 2 * t - 1), 1e-5f) << at;
            EXPECT_EQ(image->color().r, 0.0f) << at;
        }
        // Halfway (1.5 s) the cover still blocks; right after, it lets input through.
        EXPECT_EQ(image->raycastTarget(), seconds <= 1.5f) << at;
    }
    EXPECT_TRUE(cover->IsDestroyed()) << "gone after 3 s";
    EXPECT_TRUE(filter->IsDestroyed());
}

// BeginEndLoading starts the dissolve at once, without the two-second wait of EndLoading. Nine
// frames make 1.125 s, one frame more than exitTime.
TEST(Loading, CoverEndsWithoutAFilterToo) {
    Player player;
    auto cover = SceneObject::Create("Loading");
    cover->AddComponent<UI::Image>();
    auto loading = cover->AddComponent<Loading>();
    loading->exitTime = 1;
    loading->BeginEndLoading();  // no camera: nothing to filter
    EXPECT_FALSE(loading->filter);
    for (int i = 0; i < 9; ++i)
        player.Step(0.125f);
    EXPECT_TRUE(cover->IsDestroyed());
}

// An unsupported shader means no blit in that frame, and support coming back is picked up without
// adding the component again.
TEST(PixelFilter, DoesNothingWhereTheShaderIsNotSupported) {
    Player player;
    auto cameraObject = SceneObject::Create("cam");
    cameraObject->AddComponent<Camera>();
    auto filter = cameraObject->AddComponent<PixelFilter>();
    ASSERT_TRUE(filter->shader);
    EXPECT_EQ(filter->shader->name(), PixelFilter::SHADER_NAME);
    filter->size = 64;
    filter->shader->SetSupported(false);
    int before = Graphics::blitCount();
    player.Step(0.02f);
    EXPECT_EQ(Graphics::blitCount(), before);
    filter->shader->SetSupported(true);
    player.Step(0.02f);
    EXPECT_EQ(Graphics::blitCount(), before + 1);
    EXPECT_EQ(filter->material->GetFloat("_PixelSize"), 64.0f);
}

TEST(BuildBuildingFX, EffectFitsTheBuildingAndSinksAway) {
    Player player;
    // The scaffold texture repeats along the longer direction by the ratio of the sides: 10 / 6 =
    // 1.67 becomes 2 across for the small house, and 40 / 8 gives 5 upwards for the tower. The
    // smoke rate is the ground area times 0.04, held between 20 and 60.
    struct Case {
        const char* name;
        Vector3 size;
        Vector2 tiling;
        float smokeRate;
    } cases[] = {
        {"small house", {10, 6, 8}, {2, 1}, 20},  // 10*8*0.04 = 3.2, raised to 20
        {"hall", {30, 10, 25}, {3, 1}, 30},       // 30*25*0.04
        {"castle", {60, 12, 50}, {5, 1}, 60},     // 120, lowered to 60
        {"tower", {8, 40, 8}, {1, 5}, 20},
    };
    for (const auto& c : cases) {
        Random::InitState(11);
        auto building = SceneObject::Create("building");
        building->transform()->SetPosition({20, c.size.y / 2, 30});
        building->transform()->SetLocalScale(c.size);
        building->AddComponent<MeshRenderer>();

        auto fxObject = SceneObject::Create("fx");
        auto fx = fxObject->AddComponent<BuildBuildingFX>();
        auto part = [&](const char* name) {
            auto child = SceneObject::Create(name);
            child->transform()->SetParent(fxObject->transform());
            return child;
        };
        fx->circuar_smoke = part("ring")->AddComponent<ParticleSystem>();
        fx->up_smoke = part("smoke")->AddComponent<ParticleSystem>();
        fx->floaters = part("floaters")->AddComponent<ParticleSystem>();
        auto scaffold = part("scaffold");
        scaffold->AddComponent<MeshRenderer>()->SetSharedMaterial(
            std::make_shared<Material>(Shader::Find("Scaffold")));
        fx->scaffold = scaffold->transform();
        fx->exit_speed = 4;

        fx->Begin(building);
        float smallest = std::min({c.size.x, c.size.y, c.size.z});
        float largest = std::max({c.size.x, c.size.y, c.size.z});
        Vector2 tiling = scaffold->GetComponent<Renderer>()->material()->mainTextureScale();
        EXPECT_EQ(tiling, c.tiling) << c.name;
        EXPECT_EQ(fxObject->transform()->localScale(), c.size + Vector3::one()) << c.name;
        EXPECT_EQ(fxObject->transform()->position(), (Vector3{20, 2, 30})) << c.name;
        EXPECT_EQ(fx->up_smoke->shapeScale(), c.size + Vector3::one()) << c.name;
        EXPECT_NEAR(fx->up_smoke->rateOverTime().constant(), c.smokeRate, 1e-4f) << c.name;
        float startSize = fx->up_smoke->startSize().constant();
        EXPECT_GE(startSize, smallest * 0.5f) << c.name;
        EXPECT_LE(startSize, smallest * 0.8f) << c.name;
        float speed = fx->floaters->startSpeed().constant();
        EXPECT_GE(speed, largest * 2) << c.name;
        EXPECT_LE(speed, largest * 3) << c.name;

        // One frame passes between Begin and End, and the effect must not sink in it, because the
        // count below starts from y = 2.
        player.Step(0.25f);
        fx->End();
        EXPECT_TRUE(fx->exiting) << c.name;
        for (const auto& system : fxObject->GetComponentsInChildren<ParticleSystem>(true)) {
            EXPECT_TRUE(system->isStopped()) << c.name;
        }
        // Down by 4 * 0.25 = 1 a frame from y = 2 until y + height is no longer above 0.
        int frames = 0;
        while (!fxObject->IsDestroyed() && frames < 1000) {
            player.Step(0.25f);
            ++frames;
        }
        // For the small house eight frames bring y from 2 to -6, where y + 6 is 0, and the ninth
        // finds that and destroys the effect; hence the + 1.
        EXPECT_EQ(frames, static_cast<int>(2 + c.size.y) + 1) << c.name;
        Object::Destroy(building);
        player.Step(0.25f);
    }
}

TEST(BuildBuildingFX, ObjectWithoutRendererLeavesTheEffectAlone) {
    Player player;
    auto fxObject = SceneObject::Create("fx");
    auto fx = fxObject->AddComponent<BuildBuildingFX>();
    fxObject->transform()->SetPosition({1, 1, 1});
    fx->Begin(SceneObject::Create("empty lot"));
    fx->Begin(nullptr);
    EXPECT_EQ(fxObject->transform()->position(), (Vector3{1, 1, 1}));
}

// The offset comes from where camera and target stand at the start. The camera follows in x and z
// but keeps its own height: the target's move to y = 7 leaves it at 50.
TEST(CameraFollow, TrailsTheTargetAtItsStartingOffset) {
    Player player;
    auto target = SceneObject::Create("hero");
    auto cam = SceneObject::Create("cam");
    cam->transform()->SetPosition({3, 50, -20});
    auto follow = cam->AddComponent<CameraFollow>();
    follow->target = target->transform();
    player.Step(0.01f);
    EXPECT_EQ(follow->XOffset, 3.0f);
    EXPECT_EQ(follow->ZOffset, -20.0f);
    EXPECT_EQ(cam->transform()->position(), (Vector3{3, 50, -20}));

    target->transform()->SetPosition({10, 7, 10});
    player.Step(0.01f);  // a fifth of the way to (13, 50, -10)
    EXPECT_EQ(cam->transform()->position(), (Vector3{5, 50, -18}));
    // The share covered grows with the frame time: 0.01 s gives 0.2, so 0.1 s would give 2 and
    // overshoot the goal if the share were not capped at 1.
    player.Step(0.1f);  // a long frame lands on the goal, not past it
    EXPECT_EQ(cam->transform()->position(), (Vector3{13, 50, -10}));
}

// The size depends on the shape of the screen and not on its pixel count: both 16:9 cases give
// about 0.0094, the portrait case 1.778 / 0.5625 / 67.5, about 0.0468. No frame is run, so the
// component has to set its values as it is added.
TEST(ParticlesFollow, ParticleSizeFitsTheScreen) {
    struct Case {
        const char* name;
        int width, height;
        float size;
    } cases[] = {
        {"landscape 1920x1080", 1920, 1080, 1 / 106.66667f},
        {"landscape 1280x720", 1280, 720, 1 / 106.66667f},
        {"portrait 1080x1920", 1080, 1920, (1920.0f / 1080) / (1080.0f / 1920) / 67.5f},
    };
    for (const auto& c : cases) {
        ScreenSize screen(c.width, c.height);
        Player player;
        auto object = SceneObject::Create("fx");
        auto system = object->AddComponent<ParticleSystem>();
        // Set before ParticlesFollow is added, because the component sizes its particle buffer
        // from this limit.
        system->SetMaxParticles(64);
        auto renderer = object->AddComponent<ParticleSystemRenderer>();
        auto follow = object->AddComponent<ParticlesFollow>();
        EXPECT_EQ(follow->par, system) << c.name;
        EXPECT_EQ(follow->arrPar.size(), 64u) << c.name;
        EXPECT_NEAR(renderer->minParticleSize(), c.size, 1e-6f) << c.name;
        EXPECT_NEAR(renderer->maxParticleSize(), c.size, 1e-6f) << c.name;
    }
}

TEST(ParticlesFollow, ParticlesFlyToTheTargetAndDieThere) {
    Player player;
    auto object = SceneObject::Create("coins");
    auto system = object->AddComponent<ParticleSystem>();
    system->SetRateOverTime(0);
    auto follow = object->AddComponent<ParticlesFollow>();
    auto counter = SceneObject::Create<UI::RectTransform>("counter");
    counter->transform()->SetPosition({100, 0, 0});

    Particle coin;
    coin.startLifetime = coin.remainingLifetime = 2;
    coin.velocity = Vector3::zero();
    coin.position = {0, 0, 5};
    system->SetParticles(std::span<const Particle>(&coin, 1));
    system->Stop();
    follow->SetTarget(std::static_pointer_cast<UI::RectTransform>(counter->transform()));
    player.Step(0.5f);
    std::vector<Particle> out(4);
    ASSERT_EQ(system->GetParticles(out), 1);
    EXPECT_EQ(out[0].position, (Vector3{0, 0, 5})) << "a stopped system is left alone";

    // The coin is put back with its full 2 s, since the positions below count from an unspent
    // life.
    system->SetParticles(std::span<const Particle>(&coin, 1));
    follow->Play();
    EXPECT_TRUE(system->isPlaying());
    // Each frame the particle covers the share of its life spent so far.
    float expected[] = {25, 62.5f, 90.625f};
    // Frame 1 has spent 0.5 of 2 s and covers 0.25 of 100, giving 25; frame 2 covers 0.5 of the 75
    // left, giving 62.5; frame 3 covers 0.75 of 37.5, giving 90.625.
    for (float x : expected) {
        player.Step(0.5f);
        ASSERT_EQ(system->GetParticles(out), 1);
        EXPECT_NEAR(out[0].position.x, x, 1e-3f);
        EXPECT_EQ(out[0].position.z, 0.0f) << "flattened onto the screen plane";
    }
    player.Step(0.1f);  // within 20 of the counter: its life ends
    // The particle is still counted in the frame that sets its life to 0; the system drops it in
    // the next one.
    ASSERT_EQ(system->GetParticles(out), 1);
    EXPECT_EQ(out[0].remainingLifetime, 0.0f);
    player.Step(0.1f);
    EXPECT_EQ(system->particleCount(), 0);
}
