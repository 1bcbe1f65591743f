#include <gtest/gtest.h>

#include <string>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "world/MapTips.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Moves its object by `step` each frame, before the tips look.
class Mover : public Behaviour {
public:
    Vector3 step;
    void Update() override { transform()->SetPosition(transform()->position() + step); }
};

// An 800x600 screen, a 90-degree camera at z = -10 looking along +z (half the
// view is 10 units high at the origin), and a canvas named "Canvas".
class MapTipsTest : public testing::Test {
protected:
    void SetUp() override {
        Screen::SetResolution(800, 600);
        auto cameraObject = SceneObject::Create("Main Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->transform()->SetPosition({0, 0, -10});
        camera = cameraObject->AddComponent<Camera>();
        camera->SetFieldOfView(90);

        auto canvasObject = SceneObject::Create<RectTransform>("Canvas");
        canvasObject->AddComponent<Canvas>();
        scaler = canvasObject->AddComponent<CanvasScaler>();
        scaler->SetUiScaleMode(ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({1600, 900});

        building = SceneObject::Create("building");
        building->transform()->SetPosition({5, 0, 0});
        auto box = building->AddComponent<BoxCollider>();
        box->SetCenter({0, 2, 0});
        box->SetSize({1, 4, 1});

        auto tipObject = SceneObject::Create<RectTransform>("tip");
        tipObject->transform()->SetParent(canvasObject->transform(), false);
        tipRect = std::static_pointer_cast<RectTransform>(tipObject->transform());
        tipRect->SetAnchorMin({0, 0});
        tipRect->SetAnchorMax({0, 0});
        tipObject->AddComponent<Image>();
        tip = tipObject->AddComponent<MapTips>();
        tip->target = building->transform();
    }
    ~MapTipsTest() override { Screen::SetResolution(1280, 720); }

    float Alpha() const { return tip->GetComponent<CanvasGroup>()->alpha(); }

    Player player;
    std::shared_ptr<Camera> camera;
    std::shared_ptr<CanvasScaler> scaler;
    std::shared_ptr<SceneObject> building;
    std::shared_ptr<RectTransform> tipRect;
    std::shared_ptr<MapTips> tip;
};

}  // namespace

TEST_F(MapTipsTest, TipSitsOverTheTopOfItsTarget) {
    // The top of the collider, (5, 4, 0), is at screen (550, 420): x 400 + 5/13.33 * 400
    // (the view is 13.33 wide there), y 300 + 4/10 * 300.
    struct Case {
        const char* name;
        Vector2 reference;
        Vector3 building;
        Vector2 anchored;
    } cases[] = {
        // Screen narrower than the reference shape: 800/1600 < 600/900.
        {"by width", {1600, 900}, {5, 0, 0}, {1100, 840}},
        // Screen wider than the reference shape: 800/800 > 600/1200.
        {"by height", {800, 1200}, {5, 0, 0}, {1100, 840}},
        {"same shape", {1600, 1200}, {5, 0, 0}, {1100, 840}},
        // At the centre of the view, 10 units further away: half as far from the middle.
        {"centred further away", {1600, 1200}, {0, 0, 10}, {800, 600 + 120}},
    };
    for (const auto& c : cases) {
        scaler->SetReferenceResolution(c.reference);
        building->transform()->SetPosition(c.building);
        player.Step(1.0f / 60);
        EXPECT_NEAR(tipRect->anchoredPosition().x, c.anchored.x, 1e-2f) << c.name;
        EXPECT_NEAR(tipRect->anchoredPosition().y, c.anchored.y, 1e-2f) << c.name;
        EXPECT_TRUE(tip->visible()) << c.name;
    }
}

TEST_F(MapTipsTest, ConversionMatchesTheReferenceResolution) {
    scaler->SetReferenceResolution({1600, 900});
    player.Step(1.0f / 60);
    Vector3 point = tip->WorldToScreenPoint({0, 0, 0});  // the screen centre (400, 300)
    EXPECT_NEAR(point.x, 800, 1e-3f);
    EXPECT_NEAR(point.y, 600, 1e-3f);
    EXPECT_NEAR(point.z, 10, 1e-3f) << "distance in front of the camera";
}

TEST_F(MapTipsTest, TipFollowsACameraThatMovedThisFrame) {
    auto mover = camera->sceneObject()->AddComponent<Mover>();
    mover->step = {1, 0, 0};
    scaler->SetReferenceResolution({1600, 1200});
    for (int frame = 1; frame <= 5; ++frame) {
        player.Step(1.0f / 60);
        // The camera is at x = frame; the target's top is (5 - frame) units right of it.
        float screenX = 400 + (5.0f - static_cast<float>(frame)) / (40.0f / 3.0f) * 400;
        EXPECT_NEAR(tipRect->anchoredPosition().x, screenX * 2, 1e-2f) << "frame " << frame;
        EXPECT_NEAR(tipRect->anchoredPosition().y, 840, 1e-2f) << "frame " << frame;
    }
}

TEST_F(MapTipsTest, TipHidesBehindTheCameraAndWhenItsTargetIsGone) {
    player.Step(1.0f / 60);
    ASSERT_TRUE(tip->visible());
    EXPECT_EQ(Alpha(), 1.0f);
    Vector2 shown = tipRect->anchoredPosition();

    building->transform()->SetPosition({5, 0, -20});
    player.Step(1.0f / 60);
    EXPECT_FALSE(tip->visible()) << "behind the camera";
    EXPECT_EQ(Alpha(), 0.0f);
    EXPECT_FALSE(tip->GetComponent<CanvasGroup>()->blocksRaycasts());
    EXPECT_EQ(tipRect->anchoredPosition(), shown) << "a hidden tip keeps its last place";

    building->transform()->SetPosition({5, 0, 0});
    player.Step(1.0f / 60);
    EXPECT_TRUE(tip->visible()) << "in front again";
    EXPECT_EQ(Alpha(), 1.0f);

    // Destroyed at the end of this frame: the tip still shows in it, and hides in the next.
    Object::Destroy(building);
    player.Step(1.0f / 60);
    EXPECT_TRUE(tip->visible());
    player.Step(1.0f / 60);
    EXPECT_FALSE(tip->visible()) << "target destroyed";
    EXPECT_EQ(Alpha(), 0.0f);
}

TEST_F(MapTipsTest, TargetWithoutColliderUsesItsOwnHeight) {
    auto flag = SceneObject::Create("flag");
    flag->transform()->SetPosition({0, 5, 0});
    tip->target = flag->transform();
    scaler->SetReferenceResolution({1600, 1200});
    player.Step(1.0f / 60);
    EXPECT_NEAR(tipRect->anchoredPosition().x, 800, 1e-2f);
    EXPECT_NEAR(tipRect->anchoredPosition().y, (300 + 5.0f / 10 * 300) * 2, 1e-2f);
}
