/*
 * Builds small windows out of UI widgets, renders the screen and compares the result with named
 * pictures. The fixture sets up the screen, a canvas, an event system and a full-screen
 * background, and its helpers add rects, coloured images and labels below the canvas or a given
 * parent. Each test lays out its widgets, in two of them drives some through the event system, and
 * then asks for a picture match. Positions are offsets from the parent's centre unless a test
 * changes the anchors.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/content/Sprite.h"
#include "engine/content/Texture2D.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRasterizer.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "support/BandedPicture.h"
#include "support/PictureTest.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Builds small windows of each widget family on a 320x240 screen.
class UiPicturesTest : public testing::Test {
protected:
    void SetUp() override {
        // The size is set before the canvas exists, so everything built afterwards is laid out for
        // 320x240.
        Screen::SetResolution(320, 240);
        canvas = SceneObject::Create<RectTransform>("Canvas")->AddComponent<Canvas>();
        // Tests reach this one later through EventSystem::current(), so it has to exist before
        // they click or type.
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        auto background = Node("background", {0, 0}, {0, 0});
        // With anchors at opposite corners and a zero size delta, the rect takes the whole size of
        // its parent, here the canvas.
        Rect(background)->SetAnchorMin({0, 0});
        Rect(background)->SetAnchorMax({1, 1});
        background->AddComponent<Image>()->SetColor({0.16f, 0.18f, 0.22f, 1});
    }
    // The resolution is shared state that outlives the fixture, so it is put back for the tests
    // that run next.
    void TearDown() override { Screen::SetResolution(1280, 720); }

    std::shared_ptr<SceneObject> Node(const std::string& name, Vector2 position, Vector2 size,
                                      const std::shared_ptr<SceneObject>& parent = nullptr) {
        auto object = SceneObject::Create<RectTransform>(name);
        // Without a parent the node goes directly under the canvas. Passing false keeps the local
        // values instead of the world position, and size and position are then set relative to
        // that parent.
        object->transform()->SetParent(parent ? parent->transform() : canvas->transform(), false);
        Rect(object)->SetSizeDelta(size);
        Rect(object)->SetAnchoredPosition(position);
        return object;
    }
    std::shared_ptr<Image> Panel(const std::string& name, Vector2 position, Vector2 size,
                                 Color color,
                                 const std::shared_ptr<SceneObject>& parent = nullptr) {
        auto image = Node(name, position, size, parent)->AddComponent<Image>();
        image->SetColor(color);
        return image;
    }
    std::shared_ptr<Text> Label(const std::string& text, const std::shared_ptr<SceneObject>& parent,
                                int size = 14, TextAnchor alignment = TextAnchor::MiddleCenter) {
        // The label stretches over its whole parent, so the alignment alone decides where the text
        // sits inside the widget.
        auto object = Node("label", {0, 0}, {0, 0}, parent);
        Rect(object)->SetAnchorMin({0, 0});
        Rect(object)->SetAnchorMax({1, 1});
        auto label = object->AddComponent<Text>();
        label->SetText(text);
        label->SetFontSize(size);
        label->SetAlignment(alignment);
        // The label covers its widget, so it must not be a raycast target, or it could be hit in
        // place of the control beneath it.
        label->SetRaycastTarget(false);
        return label;
    }
    static std::shared_ptr<RectTransform> Rect(const std::shared_ptr<SceneObject>& o) {
        // The cast is unchecked: it holds only for objects created with a RectTransform, as Node
        // and the canvas are.
        return std::static_pointer_cast<RectTransform>(o->transform());
    }

    Player player;
    std::shared_ptr<Canvas> canvas;
};

}  // namespace

TEST_F(UiPicturesTest, SelectablesWindow) {
    auto window = Panel("window", {0, 0}, {300, 220}, {0.93f, 0.91f, 0.86f, 1})->sceneObject();
    Label("Settings", Node("title", {0, 90}, {300, 30}, window), 18)
        ->SetColor({0.2f, 0.2f, 0.25f, 1});

    auto ok = Panel("ok", {-70, -80}, {110, 34}, {0.22f, 0.55f, 0.3f, 1}, window);
    ok->sceneObject()->AddComponent<Button>();
    Label("OK", ok->sceneObject());
    auto cancel = Panel("cancel", {70, -80}, {110, 34}, {0.7f, 0.25f, 0.22f, 1}, window);
    cancel->sceneObject()->AddComponent<Button>();
    Label("Cancel", cancel->sceneObject());

    auto toggleBox = Panel("toggle", {-120, 50}, {24, 24}, Color::white(), window);
    auto toggle = toggleBox->sceneObject()->AddComponent<Toggle>();
    toggle->SetGraphic(
        Panel("check", {0, 0}, {14, 14}, {0.2f, 0.45f, 0.8f, 1}, toggleBox->sceneObject()));
    Label("Music", Node("toggleLabel", {-40, 50}, {120, 24}, window), 14, TextAnchor::MiddleLeft)
        ->SetColor(Color::black());

    auto sliderObject = Node("slider", {30, 10}, {220, 16}, window);
    Panel("track", {0, 0}, {220, 6}, {0.6f, 0.6f, 0.6f, 1}, sliderObject);
    auto fill = Panel("fill", {0, 0}, {220, 6}, {0.2f, 0.45f, 0.8f, 1}, sliderObject);
    // A filled image draws only a share of its rect, so the bar keeps its full 220 width and the
    // fill amount shows the value.
    fill->SetType(Image::Type::Filled);
    fill->SetFillMethod(Image::FillMethod::Horizontal);
    auto slider = sliderObject->AddComponent<Slider>();
    slider->SetValue(0.65f);
    // The fill amount is copied from the slider by hand at this point, after the value is set;
    // copying it earlier would show the old value.
    fill->SetFillAmount(slider->normalizedValue());
    // The track runs from -110 to 110 around the slider's centre, so 0.65 puts the handle at -110
    // + 143 = 33.
    Panel("handle", {-110 + 220 * 0.65f, 0}, {12, 20}, {0.1f, 0.1f, 0.15f, 1}, sliderObject);

    auto fieldImage = Panel("field", {0, -35}, {240, 30}, Color::white(), window);
    auto field = fieldImage->sceneObject()->AddComponent<InputField>();
    auto placeholder = Label("Player name", fieldImage->sceneObject(), 14, TextAnchor::MiddleLeft);
    placeholder->SetColor({0.55f, 0.55f, 0.55f, 1});
    field->SetPlaceholder(placeholder);
    // Typed text and placeholder are two labels over the same area. The first picture is taken
    // with no text entered, the second after typing.
    auto typed = Label("", fieldImage->sceneObject(), 14, TextAnchor::MiddleLeft);
    typed->SetColor(Color::black());
    field->SetTextComponent(typed);
    EXPECT_TRUE(
        VornTest::PictureMatches(VornTest::RenderScreenOnEveryThreadCount(), "selectables-empty"));

    auto events = EventSystem::current();
    // The field is clicked before typing so that it has the focus when the text arrives. The
    // toggle is clicked last, so the second picture shows both changes.
    events->ClickOn(*fieldImage->sceneObject());
    events->TypeText("Aldric");
    events->ClickOn(*toggleBox->sceneObject());
    EXPECT_TRUE(
        VornTest::PictureMatches(VornTest::RenderScreenOnEveryThreadCount(), "selectables-typed"));
}

TEST_F(UiPicturesTest, ScrollListAndDropdownWindow) {
    auto view = Panel("view", {-70, 0}, {150, 200}, {0.1f, 0.1f, 0.12f, 1});
    view->sceneObject()->AddComponent<RectMask2D>();
    auto content = Node("content", {0, 0}, {0, 0}, view->sceneObject());
    // Anchored along the view's top edge with the pivot at its own top, the content keeps the
    // view's width and grows downwards.
    Rect(content)->SetAnchorMin({0, 1});
    Rect(content)->SetAnchorMax({1, 1});
    Rect(content)->SetPivot({0.5f, 1});
    auto layout = content->AddComponent<VerticalLayoutGroup>();
    layout->SetPadding({6, 6, 6, 6});
    layout->SetSpacing(4);
    for (int i = 0; i < 8; ++i) {
        auto row =
            Panel("row" + std::to_string(i), {0, 0}, {0, 0},
                  i % 2 ? Color{0.3f, 0.34f, 0.4f, 1} : Color{0.36f, 0.4f, 0.48f, 1}, content);
        // The rows are created with zero size; this preferred height is what the layout group has
        // to work with.
        row->sceneObject()->AddComponent<LayoutElement>()->SetPreferredHeight(36);
        Label("Troop " + std::to_string(i + 1), row->sceneObject(), 14, TextAnchor::MiddleLeft);
    }
    // Eight rows of 36, seven gaps of 4 and 12 of vertical padding give 328. Change this together
    // with the row count, height, spacing or padding.
    Rect(content)->SetSizeDelta({0, 8 * 36 + 7 * 4 + 12});
    auto scroll = view->sceneObject()->AddComponent<ScrollRect>();
    scroll->SetContent(Rect(content));
    scroll->SetHorizontal(false);
    // Layout is brought up to date before scrolling, because the scroll position depends on the
    // sizes of content and view. With 328 in a view of 200 there are 128 to scroll, so 0.5 means
    // 64.
    Canvas::ForceUpdateCanvases();
    scroll->SetVerticalNormalizedPosition(0.5f);

    auto dropdownImage = Panel("dropdown", {85, 70}, {130, 28}, Color::white());
    auto dropdown = dropdownImage->sceneObject()->AddComponent<Dropdown>();
    auto caption = Label("", dropdownImage->sceneObject());
    caption->SetColor(Color::black());
    dropdown->SetCaptionText(caption);
    dropdown->AddOptions(std::vector<std::string>{"Infantry", "Cavalry", "Archers"});
    dropdown->SetValue(1);
    // The click opens the list, and the items coloured below are read only after that. Value 1 is
    // the second option, "Cavalry", so its item should be the one tinted blue.
    EventSystem::current()->ClickOn(*dropdownImage->sceneObject());
    for (const auto& item : dropdown->ListItems()) {
        item->GetComponent<Image>()->SetColor(
            item->GetComponent<Toggle>()->isOn() ? Color{0.75f, 0.85f, 1, 1} : Color::white());
    }
    EXPECT_TRUE(VornTest::PictureMatches(VornTest::RenderScreenOnEveryThreadCount(),
                                         "scroll-and-dropdown"));
}

namespace {

// A 32x32 frame sprite: a dark 8-pixel border with light corners and a
// checkered centre, so slicing, tiling and filling each show.
std::shared_ptr<Sprite> FrameSprite() {
    auto texture = std::make_shared<Texture2D>(32, 32, TextureFormat::RGBA32, false);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            bool border = x < 8 || y < 8 || x >= 24 || y >= 24;
            // Each corner pixel also counts as border, so the colour choice below has to test
            // corner first.
            bool corner = (x < 8 || x >= 24) && (y < 8 || y >= 24);
            // Cells are 4 pixels wide, so the 16x16 centre holds 4x4 of them: (8,8) gives 2 + 2,
            // even and light, while (12,8) gives 3 + 2, odd and blue.
            bool check = ((x / 4) + (y / 4)) % 2 == 0;
            Color c = corner   ? Color{0.95f, 0.8f, 0.3f, 1}
                      : border ? Color{0.25f, 0.2f, 0.15f, 1}
                      : check  ? Color{0.9f, 0.9f, 0.85f, 1}
                               : Color{0.6f, 0.7f, 0.8f, 1};
            texture->SetPixel(x, y, c);
        }
    }
    texture->Apply();
    // The sprite border of 8 matches the painted one, so slicing cuts exactly where the colours
    // change.
    return Sprite::Create(texture, {0, 0, 32, 32}, {0.5f, 0.5f}, 100, {8, 8, 8, 8});
}

}  // namespace

TEST_F(UiPicturesTest, SpriteImagesWindow) {
    auto frame = FrameSprite();
    struct Row {
        const char* name;
        Image::Type type;
        Vector2 position, size;
    } rows[] = {
        {"simple", Image::Type::Simple, {-110, 60}, {64, 64}},
        {"sliced", Image::Type::Sliced, {20, 60}, {160, 90}},
        {"tiled", Image::Type::Tiled, {-80, -60}, {120, 80}},
        {"filled", Image::Type::Filled, {60, -60}, {90, 90}},
    };
    for (const auto& row : rows) {
        auto image = Panel(row.name, row.position, row.size, Color::white());
        image->SetSprite(frame);
        image->SetType(row.type);
        if (row.type == Image::Type::Filled) {
            image->SetFillMethod(Image::FillMethod::Radial360);
            image->SetFillOrigin(2);
            // On a full-circle fill, 0.7 leaves a sector of 252 degrees visible.
            image->SetFillAmount(0.7f);
        }
    }
    // A tinted, half-transparent copy over the sliced one, and one kept to its aspect.
    auto tinted = Panel("tinted", {100, 20}, {80, 60}, {1, 0.4f, 0.4f, 0.6f});
    tinted->SetSprite(frame);
    auto aspect = Panel("aspect", {130, -60}, {40, 100}, Color::white());
    aspect->SetSprite(frame);
    // The sprite is square, so in a 40x100 rect it should come out 40x40 instead of stretched.
    aspect->SetPreserveAspect(true);
    auto raw = Node("raw", {-130, -60}, {30, 30})->AddComponent<RawImage>();
    raw->SetTexture(frame->texture());
    // The uv rect spans two texture widths and heights, so the picture also depends on how the
    // texture wraps beyond 1.
    raw->SetUvRect({0, 0, 2, 2});
    EXPECT_TRUE(
        VornTest::PictureMatches(VornTest::RenderScreenOnEveryThreadCount(), "sprite-images"));
}
