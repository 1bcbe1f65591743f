/*
 * Checks how the UI adapts to the screen: the scale factor and singleton behaviour of KivoRoot,
 * the size helpers, the safe-area panel, the blur snapshot and the two effect components. Most of
 * these read process-wide state such as the resolution, orientation, safe area and device
 * abilities, so the tests change that state, step the player where a component reacts per frame,
 * and compare the outcome. The fixture puts the shared state back afterwards, and captured
 * warnings are compared as well.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/SystemInfo.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/KivoHelper.h"
#include "ui/KivoRoot.h"
#include "ui/SafeAreaPanel.h"
#include "ui/UIBlurLayer.h"
#include "ui/UIEffectAutoModifyScale.h"
#include "ui/UIEventSink.h"
#include "ui/UIPlayEffect.h"

using namespace Engine;
using namespace Engine::UI;
using namespace Vorn::Framework::UI;

namespace {

// The player is a plain member, so it exists before SetUp and outlives TearDown; scene objects can
// be created from the first line of a test. It is declared after the log and therefore destroyed
// before it. TearDown restores the static settings by hand, since they would otherwise leak into
// the next test.
class ScreenRootTest : public testing::Test {
protected:
    void SetUp() override { log = CaptureLogSink::Install(); }
    void TearDown() override {
        Screen::SetResolution(1280, 720);
        Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
        Screen::SetSafeArea({0, 0, 1280, 720});
        SystemInfo::Reset();
        // One test installs a handler that captures its local variables by reference, so it must
        // not stay installed once that test has returned.
        UIEventSink::SetHandler({});
    }

    // The object is active when the component is added, so the root is in effect as soon as this
    // returns. The tests query the static functions straight afterwards without stepping the
    // player.
    std::shared_ptr<KivoRoot> MakeRoot() { return SceneObject::Create("UIRoot")->AddComponent<KivoRoot>(); }

    // Passing false to SetParent keeps the local values instead of preserving the world placement.
    // The cast is valid because the object was created with a RectTransform as its transform.
    std::shared_ptr<RectTransform> RectChild(const std::string& name, const std::shared_ptr<Transform>& parent) {
        auto object = SceneObject::Create<RectTransform>(name);
        object->transform()->SetParent(parent, false);
        return std::static_pointer_cast<RectTransform>(object->transform());
    }

    std::shared_ptr<CaptureLogSink> log;
    Player player;
};

}  // namespace

TEST_F(ScreenRootTest, ScaleFactorShrinksTheUiOnScreensNarrowerThanTheDesign) {
    MakeRoot();
    // The factor is the screen's aspect ratio divided by the design's 1280 / 720, capped at 1. For
    // 1024 x 768 that is 1.3333 / 1.7778 = 0.75, and 1920 x 1440 gives the same because just the
    // ratio counts. At 2400 x 1080 the quotient would be 1.25, so the cap applies.
    struct Row {
        int width, height;
        float expected;
    } rows[] = {
        {2400, 1080, 1}, {1024, 768, 0.75f}, {1280, 720, 1}, {1920, 1440, 0.75f}, {720, 720, 0.5625f},
    };
    // The root was made before these resolutions were set, so the factor has to follow the current
    // screen and not the one at creation.
    for (const auto& row : rows) {
        Screen::SetResolution(row.width, row.height);
        EXPECT_NEAR(KivoRoot::ScaleFactor(), row.expected, 1e-5) << row.width << "x" << row.height;
    }
}

TEST_F(ScreenRootTest, WithoutARootTheDesignDefaultsHold) {
    EXPECT_EQ(KivoRoot::Instance(), nullptr);
    EXPECT_EQ(KivoRoot::DesignResolutionRatio(), (Vector2{1280, 720}));
    EXPECT_FLOAT_EQ(KivoRoot::DesignAspectRatio(), 1.7777778f);
    EXPECT_FLOAT_EQ(KivoRoot::SafeWidth(), 70);
    EXPECT_EQ(KivoRoot::UICamera(), nullptr);
    // There is no root to store the value, so the call has no effect and the getter keeps
    // answering with the default.
    KivoRoot::SetSafeWidth(10);
    EXPECT_FLOAT_EQ(KivoRoot::SafeWidth(), 70);
}

TEST_F(ScreenRootTest, TheLastRootIsTheInstanceAndASecondOneIsWarnedAbout) {
    Screen::SetResolution(1024, 768);
    auto first = MakeRoot();
    // A single root must not warn; this also makes sure the warning compared below comes from the
    // second one.
    EXPECT_TRUE(log->Lines(LogType::Warning).empty());
    EXPECT_FLOAT_EQ(first->scaleFactor(), 0.75f);
    auto camera = SceneObject::Create("camera")->AddComponent<Camera>();
    auto second = MakeRoot();
    second->SetM_Camera(camera);
    // A 4:3 design on this 4:3 screen gives a factor of 1, while the first root has 0.75. The
    // static ScaleFactor can thus show which of the two it asks.
    second->SetDesignResolutionRatio({1024, 768});
    EXPECT_EQ(log->Lines(LogType::Warning),
              (std::vector<std::string>{"KivoRoot should be singleton, instance will set to the lastest"}));
    EXPECT_EQ(KivoRoot::Instance(), second);
    EXPECT_EQ(KivoRoot::UICamera(), camera);
    EXPECT_FLOAT_EQ(KivoRoot::ScaleFactor(), 1);
    // The static setter writes to the current instance, which is why the value is read back from
    // the second root itself.
    KivoRoot::SetSafeWidth(44);
    EXPECT_FLOAT_EQ(second->safeWidth(), 44);
    Object::DestroyImmediate(second->sceneObject());
    // The first root is still alive here, but it does not take over again: destroying the instance
    // leaves none.
    EXPECT_EQ(KivoRoot::Instance(), nullptr);
}

TEST_F(ScreenRootTest, HelperSizesAddTheRootOnStretchedAxes) {
    auto canvas = SceneObject::Create<RectTransform>("Canvas")->AddComponent<Canvas>();
    auto panel = RectChild("panel", canvas->transform());
    auto rect = RectChild("bar", panel);
    rect->SetAnchorMin({0, 0.5f});
    rect->SetAnchorMax({1, 0.5f});
    rect->SetSizeDelta({-20, 50});
    EXPECT_EQ(KivoHelper::GetRootRectTransform(rect), canvas->transform());
    // The bar is stretched in x, so the root's width is added to its size: 1280 - 20 = 1260. In y
    // both anchors are equal and the 50 stands as it is. The panel in between does not count,
    // although the bar's anchors refer to it.
    EXPECT_EQ(KivoHelper::GetRealSize(rect), (Vector2{1260, 50}));
    canvas->SetScaleFactor(2);
    // Here the size delta is just multiplied by the canvas scale, -20 * 2 and 50 * 2. The root's
    // width is not added, so a stretched axis can come out negative.
    EXPECT_EQ(KivoHelper::GetScreenSpaceSize(rect), (Vector2{-40, 100}));
    auto loose = SceneObject::Create<RectTransform>("loose");
    auto looseRect = std::static_pointer_cast<RectTransform>(loose->transform());
    // Makes the rectangle stretched in x, the case that needs a root. Without a canvas above it
    // there is none, and the size is zero instead of an error; a null rectangle gives zero too.
    looseRect->SetAnchorMax({1, 0.5f});
    EXPECT_EQ(KivoHelper::GetRootRectTransform(looseRect), nullptr);
    EXPECT_EQ(KivoHelper::GetRealSize(looseRect), (Vector2{0, 0}));
    EXPECT_EQ(KivoHelper::GetRealSize(nullptr), (Vector2{0, 0}));
}

TEST_F(ScreenRootTest, SafeAreaFollowsTheLandscapeSideOfTheNotch) {
    Screen::SetSafeArea({128, 0, 1152, 720});  // a notch on the left
    auto canvas = SceneObject::Create<RectTransform>("Canvas")->AddComponent<Canvas>();
    auto panelObject = SceneObject::Create<RectTransform>("safe");
    // Kept inactive while the component and its exclude list are set up, so the first adjustment,
    // which happens on activation, already knows about the background.
    panelObject->SetActive(false);
    panelObject->transform()->SetParent(canvas->transform(), false);
    auto panelRect = std::static_pointer_cast<RectTransform>(panelObject->transform());
    panelRect->SetAnchorMin({0, 0});
    panelRect->SetAnchorMax({1, 1});
    panelRect->SetSizeDelta({0, 0});
    auto background = RectChild("background", panelRect);
    background->SetAnchorMin({0, 0});
    background->SetAnchorMax({1, 1});
    background->SetSizeDelta({0, 0});
    auto panel = panelObject->AddComponent<SafeAreaPanel>();
    panel->SetExcludeTransform({background});
    panelObject->SetActive(true);
    // The notch takes 128 of 1280 pixels, so the left anchor moves to 0.1. The safe area ends at
    // 128 + 1152 = 1280, which leaves the right anchor at 1.
    EXPECT_EQ(panelRect->anchorMin(), (Vector2{0.1f, 0}));
    EXPECT_EQ(panelRect->anchorMax(), (Vector2{1, 1}));
    // The background keeps covering the whole screen.
    auto corners = background->GetWorldCorners();
    // Corners 0 and 2 are the bottom left and top right. The background is a child of the narrowed
    // panel, so it covers 0 to 1280 only if the panel compensates for its own inset.
    EXPECT_NEAR(corners[0].x, 0, 1e-3);
    EXPECT_NEAR(corners[2].x, 1280, 1e-3);

    using O = ScreenOrientation;
    // The rows build on each other: a portrait orientation keeps what the last landscape one
    // applied, so their order matters. On landscape right the inset on the left is dropped, and
    // the left anchor returns to 0 although the safe area has not changed.
    struct Row {
        const char* name;
        O orientation;
        O applied;
        Vector2 anchorMin;
    } rows[] = {
        {"portrait changes nothing", O::Portrait, O::LandscapeLeft, {0.1f, 0}},
        {"landscape right applies again", O::LandscapeRight, O::LandscapeRight, {0, 0}},
        {"upside down changes nothing", O::PortraitUpsideDown, O::LandscapeRight, {0, 0}},
        {"back to landscape left", O::LandscapeLeft, O::LandscapeLeft, {0.1f, 0}},
    };
    for (const auto& row : rows) {
        Screen::SetOrientation(row.orientation);
        // The panel notices a new orientation during a frame, so nothing can be checked before
        // this step.
        player.Step(0.02f);
        EXPECT_EQ(panel->curDeviceOrientation(), row.applied) << row.name;
        EXPECT_EQ(panelRect->anchorMin(), row.anchorMin) << row.name;
        auto c = background->GetWorldCorners();
        EXPECT_NEAR(c[0].x, 0, 1e-3) << row.name;
        EXPECT_NEAR(c[2].x, 1280, 1e-3) << row.name;
    }
    // With the safe area on the right, landscape right keeps the panel out of it.
    Screen::SetSafeArea({0, 0, 1152, 720});
    // The table ended on landscape left, so this is a change of side, and the panel applies the
    // new area with it. The right anchor becomes 1152 / 1280 = 0.9.
    Screen::SetOrientation(ScreenOrientation::LandscapeRight);
    player.Step(0.02f);
    EXPECT_EQ(panelRect->anchorMin(), (Vector2{0, 0}));
    EXPECT_EQ(panelRect->anchorMax(), (Vector2{0.9f, 1}));
    auto c = background->GetWorldCorners();
    EXPECT_NEAR(c[0].x, 0, 1e-3);
    EXPECT_NEAR(c[2].x, 1280, 1e-3);
}

namespace {

// A camera that draws a camera canvas whose left half is red and right half blue.
struct BlurScene {
    std::shared_ptr<Camera> camera;
    std::shared_ptr<UIBlurLayer> layer;
    // Lives on an overlay canvas of its own, apart from the one the camera draws, so the result
    // does not appear in the snapshot.
    std::shared_ptr<RawImage> shown;
};

// Sets the device ability before the layer is activated, because the layer checks it at that
// moment. The change is process-wide and lasts until the fixture resets SystemInfo. With 0
// iterations the picture is scaled down but not blurred.
BlurScene MakeBlurScene(int iterations, bool imageEffects = true) {
    SystemInfo::Values values = SystemInfo::Get();
    values.supportsImageEffects = imageEffects;
    SystemInfo::Set(values);
    BlurScene scene;
    auto cameraObject = SceneObject::Create("blurCamera");
    // Stays inactive until the last line, so the layer wakes up with its image and iteration count
    // already set.
    cameraObject->SetActive(false);
    scene.camera = cameraObject->AddComponent<Camera>();
    scene.camera->SetClearFlags(CameraClearFlags::SolidColor);
    scene.camera->SetOrthographic(true);
    auto canvasObject = SceneObject::Create<RectTransform>("worldCanvas");
    auto canvas = canvasObject->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(scene.camera);
    for (int side = 0; side < 2; ++side) {
        auto half = SceneObject::Create<RectTransform>(side ? "right" : "left");
        half->transform()->SetParent(canvasObject->transform(), false);
        auto rect = std::static_pointer_cast<RectTransform>(half->transform());
        // Side 0 spans the anchors 0 to 0.5 and side 1 spans 0.5 to 1. With a size delta of zero
        // each half fills its span exactly, and the colours meet in the middle of the screen.
        rect->SetAnchorMin({side * 0.5f, 0});
        rect->SetAnchorMax({0.5f + side * 0.5f, 1});
        rect->SetSizeDelta({0, 0});
        half->AddComponent<Image>()->SetColor(side ? Color{0, 0, 1, 1} : Color::red());
    }
    auto overlay = SceneObject::Create<RectTransform>("overlay");
    overlay->AddComponent<Canvas>();
    auto shownObject = SceneObject::Create<RectTransform>("blurred");
    shownObject->transform()->SetParent(overlay->transform(), false);
    scene.shown = shownObject->AddComponent<RawImage>();
    scene.layer = cameraObject->AddComponent<UIBlurLayer>();
    scene.layer->SetRawImage(scene.shown);
    scene.layer->SetBlurIterations(iterations);
    cameraObject->SetActive(true);
    return scene;
}

Color PixelOf(const RenderTexture& texture, int x, int y) {
    // Pixels are stored row by row with four components each. In a picture 480 wide, (239, 100)
    // starts at (100 * 480 + 239) * 4 = 192956. The coordinates are not checked, so callers must
    // stay inside the texture.
    const auto* p = &texture.pixels()[(static_cast<std::size_t>(y) * static_cast<std::size_t>(texture.width()) + static_cast<std::size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

}  // namespace

TEST_F(ScreenRootTest, BlurLayerTakesOneScaledDownSnapshotAndSwitchesOff) {
    Screen::SetResolution(1920, 1080);
    BlurScene scene = MakeBlurScene(0);
    EXPECT_TRUE(scene.camera->enabled());
    EXPECT_FALSE(scene.shown->enabled());
    player.Step(0.02f);
    auto picture = scene.layer->mainTexture();
    ASSERT_TRUE(picture);
    // A quarter of the screen in each direction: 1920 / 4 by 1080 / 4.
    EXPECT_EQ(picture->width(), 480);
    EXPECT_EQ(picture->height(), 270);
    // Only the down-sampling pass ran: every pixel is one side's colour.
    for (int x : {0, 239, 240, 479}) {
        EXPECT_EQ(PixelOf(*picture, x, 100), x < 240 ? Color::red() : (Color{0, 0, 1, 1})) << x;
    }
    // Taking the picture swaps the roles: camera and layer turn themselves off, and the image that
    // was hidden before the step is shown with a grey tint.
    EXPECT_FALSE(scene.camera->enabled());
    EXPECT_FALSE(scene.layer->enabled());
    EXPECT_TRUE(scene.shown->enabled());
    EXPECT_EQ(scene.shown->texture(), picture);
    EXPECT_EQ(scene.shown->color(), (Color{140.0f / 255, 140.0f / 255, 140.0f / 255, 1}));
    EXPECT_EQ(scene.layer->material()->shader()->name(), "UI/UIBlurLayer");
    player.Step(0.02f);
    EXPECT_EQ(scene.layer->mainTexture(), picture);  // no new picture while off

    // Held here so that it can still be asked whether it was destroyed after the layer that owns
    // it is gone.
    auto material = scene.layer->material();
    Object::DestroyImmediate(scene.layer);
    EXPECT_TRUE(material->IsDestroyed());
    EXPECT_EQ(scene.shown->texture(), nullptr);
    EXPECT_FALSE(scene.shown->enabled());
    EXPECT_FALSE(scene.camera->enabled());
}

TEST_F(ScreenRootTest, BlurIterationsMixTheColoursAcrossTheEdge) {
    Screen::SetResolution(320, 180);
    BlurScene scene = MakeBlurScene(2);
    player.Step(0.02f);
    auto picture = scene.layer->mainTexture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 80);
    // The picture is 80 wide, so column 40 is the first blue one. Red found there has come across
    // the edge through the blur, while column 0 is too far away to receive any blue.
    Color edge = PixelOf(*picture, 40, 20);
    EXPECT_GT(edge.r, 0.1f);
    EXPECT_GT(edge.b, 0.1f);
    EXPECT_EQ(PixelOf(*picture, 0, 20), Color::red());
    // Enabled again, it lets its camera render once more for a new picture.
    scene.layer->SetEnabled(true);
    player.Step(0.02f);
    // The old texture is still held by the local variable, so a new one cannot turn up at the same
    // address and pass for it.
    EXPECT_NE(scene.layer->mainTexture(), picture);
    EXPECT_FALSE(scene.camera->enabled());
}

TEST_F(ScreenRootTest, DevicesWithoutImageEffectsShowTheImageUnblurred) {
    // The checks follow without a step: the layer gives up on activation, turns its camera off as
    // well and leaves the image visible.
    BlurScene scene = MakeBlurScene(1, false);
    EXPECT_FALSE(scene.layer->enabled());
    EXPECT_TRUE(scene.shown->enabled());
    EXPECT_FALSE(scene.camera->enabled());
    EXPECT_EQ(log->Lines(LogType::Warning), (std::vector<std::string>{"Target device not supports UIBlurLayer !!!",
                                                                        "SystemInfo.supportsImageEffects: False"}));
    player.Step(0.02f);
    EXPECT_EQ(scene.layer->mainTexture(), nullptr);
}

TEST_F(ScreenRootTest, EffectHelpersScaleWithTheRootAndAskForEffects) {
    Screen::SetResolution(1024, 768);
    MakeRoot();
    auto effect = SceneObject::Create("effect");
    // The scale is applied on activation, so the scaler has to be set before that.
    effect->SetActive(false);
    effect->AddComponent<UIEffectAutoModifyScale>()->SetLocalScaler({2, 2, 1});
    effect->SetActive(true);
    // The 4:3 screen gives a factor of 0.75, and z is scaled along with x and y: 2 * 0.75 = 1.5
    // and 1 * 0.75 = 0.75.
    EXPECT_EQ(effect->transform()->localScale(), (Vector3{1.5f, 1.5f, 0.75f}));

    auto canvas = SceneObject::Create<RectTransform>("Canvas")->AddComponent<Canvas>();
    SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto button = SceneObject::Create<RectTransform>("fx");
    button->transform()->SetParent(canvas->transform(), false);
    // Gives the pointer something to hit; the press below is sent to a screen position and has to
    // find the object there.
    button->AddComponent<Image>();
    button->AddComponent<UIPlayEffect>()->SetEffectID(12);
    std::vector<std::string> seen;
    UIEventSink::SetHandler(UIEventSink::Handler::FromCallable(
        [&](const std::string& id, const std::shared_ptr<Object>& sender, const std::any& param, const std::any& tag) {
            EXPECT_EQ(sender, button);
            EXPECT_FALSE(tag.has_value());
            // The any_cast needs the exact type, so the effect ID must be sent as a 32-bit
            // integer; another integer type would throw.
            seen.push_back(id + ":" + std::to_string(std::any_cast<std::int32_t>(param)));
        }));
    // Pressing is enough to ask for the effect; no release follows.
    EventSystem::current()->PointerDown(0, EventSystem::ScreenCenterOf(*button));
    EXPECT_EQ(seen, (std::vector<std::string>{"UI_EVENT_Play_UIEffect:12"}));
}
