/*
 * Compares the GPU renderer's picture of a scene with the one the CPU rasteriser draws, which
 * serves as the reference. Each test builds objects under the fixture's canvas, or a world-space
 * canvas with its own camera, and hands over to ExpectSamePicture. That reads the screen from the
 * renderer, draws the same scene with CanvasRasterizer and allows a small share of differing
 * pixels. Some tests also check the number of draw calls, which tells how quads were batched and
 * whether the glyph atlas had to start again.
 */
#include "windowed/GpuRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/content/Sprite.h"
#include "engine/content/Texture2D.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRasterizer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "windowed/Window.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// As the sample's pictures: a channel may differ by rounding anywhere, a few
// pixels on edges by more.
constexpr int CHANNEL_TOLERANCE = 3;
constexpr double DIFFERING_SHARE = 0.002;

// The cast is unchecked: the object must have been created with a RectTransform, as Node and the
// canvases here do.
std::shared_ptr<RectTransform> RectOf(const std::shared_ptr<SceneObject>& object) {
    return std::static_pointer_cast<RectTransform>(object->transform());
}

std::shared_ptr<SceneObject> Node(const std::shared_ptr<SceneObject>& parent,
                                  const std::string& name, Vector2 position, Vector2 size) {
    auto object = SceneObject::Create<RectTransform>(name);
    object->transform()->SetParent(parent->transform(), false);
    RectOf(object)->SetSizeDelta(size);
    RectOf(object)->SetAnchoredPosition(position);
    return object;
}

// A 32x32 texture: a disc of colour fading from red to blue, clear outside.
std::shared_ptr<Texture2D> Disc() {
    auto texture = std::make_shared<Texture2D>(32, 32, TextureFormat::RGBA32, false);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Half a texel is added to measure from the texel's centre. For x = 0, y = 16 the
            // squared distance is 240.25 + 0.25 = 240.5, inside 256; for x = 0, y = 0 it is 480.5,
            // outside.
            float dx = static_cast<float>(x) + 0.5f - 16, dy = static_cast<float>(y) + 0.5f - 16;
            // Divided by 31, the last column, so t reaches exactly 1 at the right edge.
            float t = static_cast<float>(x) / 31;
            texture->SetPixel(
                x, y, dx * dx + dy * dy <= 16 * 16 ? Color{1 - t, 0.3f, t, 1} : Color{1, 1, 1, 0});
        }
    }
    texture->Apply();
    return texture;
}

// 8x8 texels of DXT1: four blocks, each a ramp between two colours.
std::shared_ptr<Texture2D> Blocks() {
    std::vector<std::uint8_t> data;
    // DXT1 compares the two colours of a block as numbers: a larger first one selects four opaque
    // shades, otherwise there are three and a transparent one. The first and last pairs are of the
    // former kind, the middle two of the latter, so both modes are drawn.
    const std::uint16_t colours[4][2] = {
        {0xF800, 0x001F}, {0x07E0, 0xFFE0}, {0x001F, 0xF81F}, {0xFFFF, 0x0000}};
    for (const auto& pair : colours) {
        // A block is 8 bytes: two 16-bit colours, low byte first, then a byte of 2-bit indices for
        // each row of four texels. Four blocks make the 32 bytes that 8x8 texels need.
        data.insert(data.end(), {static_cast<std::uint8_t>(pair[0] & 0xFF),
                                 static_cast<std::uint8_t>(pair[0] >> 8),
                                 static_cast<std::uint8_t>(pair[1] & 0xFF),
                                 static_cast<std::uint8_t>(pair[1] >> 8), 0xE4, 0xE4, 0x1B, 0x1B});
    }
    return std::make_shared<Texture2D>(8, 8, TextureFormat::DXT1, 1, data);
}

// The members are public because the row functions below reach them through a GpuRendererTest
// reference, which protected access from the derived test class would not allow.
class GpuRendererTest : public testing::Test {
public:
    void SetUp() override {
        canvas = SceneObject::Create<RectTransform>("Canvas")->AddComponent<Canvas>();
    }
    // The resolution is static state, so it is put back for whichever test runs next in this
    // process.
    void TearDown() override { Screen::SetResolution(1280, 720); }

    std::shared_ptr<SceneObject> Box(const std::string& name, Vector2 position, Vector2 size,
                                     Color color, std::shared_ptr<SceneObject> parent = nullptr) {
        auto object = Node(parent ? parent : canvas->sceneObject(), name, position, size);
        object->AddComponent<Image>()->SetColor(color);
        return object;
    }

    // Both pictures are made from the scene as it stands at the call, so nothing may change
    // between the two draws. A failed ASSERT leaves only this helper; the calling test goes on.
    void ExpectSamePicture(const std::string& name) {
        Bitmap shown = renderer->ReadScreen();
        Bitmap drawn = CanvasRasterizer::RenderScreen();
        auto difference = Bitmap::Compare(drawn, shown, CHANNEL_TOLERANCE);
        ASSERT_TRUE(difference.sameSize) << name;
        // The limit grows with the picture: 0.002 * 320 * 240 = 153.6, so 153 differing pixels
        // pass and 154 fail.
        EXPECT_LE(static_cast<double>(difference.pixelsOverTolerance),
                  DIFFERING_SHARE * shown.width() * shown.height())
            << name << ": " << difference.pixelsOverTolerance
            << " pixels differ, the largest channel difference is "
            << difference.maxChannelDifference;
    }

    // Members are built in this order and destroyed in reverse: the renderer needs the window, and
    // must be gone before the window closes.
    Player player;
    Windowed::Window window{"test", 320, 240};
    std::unique_ptr<Windowed::GpuRenderer> renderer =
        std::make_unique<Windowed::GpuRenderer>(window);
    std::shared_ptr<Canvas> canvas;
};

}  // namespace

// Every kind of graphic the rasteriser draws comes out the same on the GPU.
TEST_F(GpuRendererTest, EachKindOfGraphicLooksAsTheRasteriserDrawsIt) {
    struct Row {
        const char* name;
        std::function<void(GpuRendererTest&)> build;
    } rows[] = {
        {"solid and half-transparent rects",
         [](GpuRendererTest& t) {
             t.Box("box", {-40, 20}, {100, 60}, {0.2f, 0.6f, 0.9f, 1});
             // The centres lie 80 and 40 apart and both boxes are 100x60, so they share a 20x20
             // area where the half-transparent colour has to blend.
             t.Box("half", {40, -20}, {100, 60}, {1, 0.5f, 0, 0.5f});
             auto turned = t.Box("turned", {0, 60}, {80, 30}, {0.9f, 0.9f, 0.2f, 0.8f});
             // Turned by 30 degrees, the edges cross pixels at a slant, which tests the rule for
             // which pixels an edge covers.
             turned->transform()->SetLocalEulerAngles({0, 0, 30});
         }},
        {"simple, sliced and tiled sprites",
         [](GpuRendererTest& t) {
             // The border of 8 on each side leaves a 16x16 middle of the 32x32 sprite, the part
             // that slicing stretches and tiling repeats.
             auto disc = Sprite::Create(Disc(), {0, 0, 32, 32}, {0.5f, 0.5f}, 100, {8, 8, 8, 8});
             t.Box("simple", {-100, 50}, {90, 60}, Color::white())
                 ->GetComponent<Image>()
                 ->SetSprite(disc);
             auto sliced = t.Box("sliced", {20, 50}, {130, 70}, {1, 1, 1, 0.9f});
             sliced->GetComponent<Image>()->SetSprite(disc);
             sliced->GetComponent<Image>()->SetType(Image::Type::Sliced);
             auto tiled = t.Box("tiled", {0, -60}, {200, 80}, {0.8f, 1, 0.8f, 1});
             tiled->GetComponent<Image>()->SetSprite(disc);
             tiled->GetComponent<Image>()->SetType(Image::Type::Tiled);
         }},
        {"filled images",
         [](GpuRendererTest& t) {
             auto disc = Sprite::Create(Disc(), {0, 0, 32, 32}, {0.5f, 0.5f});
             Image::FillMethod methods[] = {
                 Image::FillMethod::Horizontal, Image::FillMethod::Vertical,
                 Image::FillMethod::Radial90, Image::FillMethod::Radial180,
                 Image::FillMethod::Radial360};
             float x = -130;
             for (auto method : methods) {
                 // Every fill method is drawn twice, with the sprite in the upper row and as plain
                 // colour in the lower one. Steps of 65 put the columns at -130, -65, 0, 65 and
                 // 130.
                 for (bool sprite : {true, false}) {
                     auto image = t.Box("fill", {x, sprite ? 40.0f : -40.0f}, {50, 50},
                                        {0.9f, 0.8f, 0.3f, 1})
                                      ->GetComponent<Image>();
                     if (sprite)
                         image->SetSprite(disc);
                     image->SetType(Image::Type::Filled);
                     image->SetFillMethod(method);
                     // An amount that puts the cut at no simple angle: for Radial360 it is 0.63 *
                     // 360 = 226.8 degrees, away from the axes and diagonals.
                     image->SetFillAmount(0.63f);
                     image->SetFillOrigin(1);
                 }
                 x += 65;
             }
         }},
        {"raw images, a render texture and a DXT1 texture",
         [](GpuRendererTest& t) {
             auto raw = Node(t.canvas->sceneObject(), "raw", {-80, 40}, {120, 80})
                            ->AddComponent<RawImage>();
             raw->SetTexture(Blocks());
             // Starts at 0.25 and is 1.5 wide, so u runs to 1.75 and sampling goes past the
             // texture's edge.
             raw->SetUvRect({0.25f, 0, 1.5f, 1});
             auto picture = std::make_shared<RenderTexture>(16, 8);
             // The cast keeps the low 8 bits: index 37 gives 259, stored as 3. The bytes are
             // written straight into the picture, without a camera drawing to it.
             for (std::size_t i = 0; i < picture->pixels().size(); ++i)
                 picture->pixels()[i] = static_cast<std::uint8_t>(i * 7);
             auto shown = Node(t.canvas->sceneObject(), "frame", {80, 40}, {120, 80})
                              ->AddComponent<RawImage>();
             shown->SetTexture(picture);
             shown->SetColor({0.6f, 0.6f, 0.6f, 1});
             // No texture is set here, so the colour alone has to fill the rect.
             Node(t.canvas->sceneObject(), "plain", {0, -70}, {100, 40})
                 ->AddComponent<RawImage>()
                 ->SetColor({0.3f, 0.9f, 0.5f, 0.7f});
         }},
        {"text",
         [](GpuRendererTest& t) {
             auto label =
                 Node(t.canvas->sceneObject(), "label", {0, 0}, {300, 200})->AddComponent<Text>();
             label->SetText("Mayor Ada\nGold 1000, Lv 12");
             label->SetFontSize(28);
             label->SetColor({1, 0.85f, 0.3f, 1});
         }},
        {"masks, rect masks and canvas groups",
         [](GpuRendererTest& t) {
             auto disc = Sprite::Create(Disc(), {0, 0, 32, 32}, {0.5f, 0.5f});
             auto mask = t.Box("mask", {-70, 0}, {120, 120}, Color::white());
             mask->GetComponent<Image>()->SetSprite(disc);
             // The disc itself is not shown, yet it still has to cut the shape of its children.
             mask->AddComponent<Mask>()->SetShowMaskGraphic(false);
             t.Box("masked", {30, 20}, {120, 120}, {0.2f, 0.9f, 0.3f, 1}, mask);
             auto inner = t.Box("inner mask", {-20, -20}, {60, 60}, Color::white(), mask);
             inner->GetComponent<Image>()->SetSprite(disc);
             inner->AddComponent<Mask>();
             // A child of both masks, so it may show only where the two discs overlap; this needs
             // nested stencil levels to agree.
             t.Box("both", {10, 0}, {60, 60}, {0.9f, 0.2f, 0.9f, 1}, inner);
             auto clip = t.Box("clip", {80, 0}, {80, 80}, {0.3f, 0.3f, 0.3f, 1});
             clip->AddComponent<RectMask2D>();
             // As large as its parent but shifted by 30 both ways, so the rect mask has something
             // to cut.
             auto faded = t.Box("faded", {30, 30}, {80, 80}, {1, 0.4f, 0.1f, 1}, clip);
             faded->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
         }},
        {"a world-space canvas in perspective",
         [](GpuRendererTest&) {
             auto cameraObject = SceneObject::Create("camera");
             // Equally high and far back, so a pitch of 45 degrees aims the camera at the origin,
             // where the map lies.
             cameraObject->transform()->SetPosition({0, 3.5f, -3.5f});
             cameraObject->transform()->SetRotation(Quaternion::Euler(45, 0, 0));
             auto camera = cameraObject->AddComponent<Camera>();
             camera->SetClearFlags(CameraClearFlags::SolidColor);
             camera->SetBackgroundColor({0.1f, 0.2f, 0.3f, 1});
             camera->SetFieldOfView(60);
             auto object = SceneObject::Create<RectTransform>("map");
             auto map = object->AddComponent<Canvas>();
             map->SetRenderMode(RenderMode::WorldSpace);
             map->SetWorldCamera(camera);
             RectOf(object)->SetSizeDelta({400, 400});
             RectOf(object)->SetRotation(Quaternion::Euler(90, 20, 0));
             // Turns 400 canvas units into 4 world units, a size that fits a camera about 5 units
             // away.
             RectOf(object)->SetLocalScale({0.01f, 0.01f, 0.01f});
             // Four columns and rows at -150, -50, 50 and 150 fill the 400x400 map. A row has an
             // even number of tiles, so i % 2 colours whole columns, not a chequerboard.
             for (int i = 0; i < 16; ++i) {
                 Node(
                     object, "tile",
                     {static_cast<float>(i % 4) * 100 - 150, static_cast<float>(i / 4) * 100 - 150},
                     {100, 100})
                     ->AddComponent<Image>()
                     ->SetColor(i % 2 ? Color{0.42f, 0.62f, 0.3f, 1}
                                      : Color{0.55f, 0.72f, 0.38f, 1});
             }
             auto blocks = Sprite::Create(Blocks(), {0, 0, 8, 8}, {0.5f, 0.5f});
             Node(object, "house", {-50, 50}, {120, 120})->AddComponent<Image>()->SetSprite(blocks);
             auto label = Node(object, "label", {0, -80}, {300, 60})->AddComponent<Text>();
             label->SetText("Market");
             label->SetFontSize(40);
             label->SetColor({0.1f, 0.1f, 0.15f, 1});
         }},
    };
    for (const auto& row : rows) {
        row.build(*this);
        ExpectSamePicture(row.name);
        // The next row starts from the bare canvas.
        std::vector<std::shared_ptr<SceneObject>> built;
        // The objects are gathered first and destroyed afterwards, because destroying one changes
        // the lists walked here.
        for (const auto& child : canvas->transform()->children())
            built.push_back(child->sceneObject());
        for (const auto& camera : Camera::allCameras())
            built.push_back(camera->sceneObject());
        for (const auto& other : Canvas::AllCanvases()) {
            // The fixture's own canvas stays for the next row. Nested canvases are left out, as
            // they go together with their root.
            if (other != canvas && other->isRootCanvas())
                built.push_back(other->sceneObject());
        }
        for (const auto& object : built)
            Object::DestroyImmediate(object);
    }
}

// Quads go out in batches: one draw call for many images of one texture and
// their labels; a mask's shape costs a draw into the stencil and ends the batch.
TEST_F(GpuRendererTest, QuadsOfOneTextureGoOutInOneDrawCall) {
    auto disc = Sprite::Create(Disc(), {0, 0, 32, 32}, {0.5f, 0.5f});
    // Twenty columns and ten rows, each icon with a label of its own: 400 objects that must still
    // fit in one batch.
    for (int i = 0; i < 200; ++i) {
        auto image = Box(
            "icon", {static_cast<float>(i % 20) * 15 - 150, static_cast<float>(i / 20) * 20 - 100},
            {14, 14}, Color::white());
        image->GetComponent<Image>()->SetSprite(disc);
        auto label = Node(image, "label", {0, 0}, {40, 14})->AddComponent<Text>();
        label->SetText(std::to_string(i));
        label->SetFontSize(10);
    }
    renderer->ReadScreen();
    EXPECT_EQ(renderer->drawCalls(), 1);
    auto mask = Box("mask", {0, 0}, {100, 100}, Color::white());
    mask->GetComponent<Image>()->SetSprite(disc);
    mask->AddComponent<Mask>();
    Box("masked", {0, 0}, {100, 100}, Color::red(), mask);
    // The icons, the mask into the stencil, what the mask clips.
    renderer->ReadScreen();
    // The count covers the latest frame only: a running total would give 1 + 3 = 4.
    EXPECT_EQ(renderer->drawCalls(), 3);
    ExpectSamePicture("icons under a mask");
}

// A texture changed and applied again goes up again; one whose object is
// gone leaves the cache.
TEST_F(GpuRendererTest, AnAppliedTextureShowsItsNewPixels) {
    // The pointer is kept so that the pixels can be changed after the sprite has been made from
    // the texture.
    auto texture = Disc();
    auto image = Box("image", {0, 0}, {120, 120}, Color::white())->GetComponent<Image>();
    image->SetSprite(Sprite::Create(texture, {0, 0, 32, 32}, {0.5f, 0.5f}));
    // Also makes the renderer upload the texture, without which the second comparison could not
    // tell a fresh upload from a first one.
    ExpectSamePicture("before");
    // The left half turns solid green, the clear corners included. That is far more of the picture
    // than the tolerance forgives, so stale pixels on the GPU would fail.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 16; ++x)
            texture->SetPixel(x, y, Color::green());
    }
    texture->Apply();
    ExpectSamePicture("after Apply");
}

// More glyphs than the atlas holds: it is drawn from, emptied and filled
// again within the frame, and the text still comes out whole.
TEST_F(GpuRendererTest, GlyphsBeyondTheAtlasStartItAgain) {
    float size = 90;
    // Sizes 90, 107, 124, 141, 158 and 175, with 52 different letters each, so no label can reuse
    // the glyphs of another size.
    for (int i = 0; i < 6; ++i, size += 17) {
        auto label = Node(canvas->sceneObject(), "label", {0, 40.0f - 20.0f * i}, {2000, 400})
                         ->AddComponent<Text>();
        label->SetText("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz");
        label->SetFontSize(static_cast<int>(size));
        // The labels overlap and are partly transparent, so a batch that is lost or drawn out of
        // order changes the blended colours.
        label->SetColor({0.9f, 0.9f, 1, 0.8f});
    }
    ExpectSamePicture("large text");
    // Text that fits the atlas can go out in one call, as the icon labels do; more than one shows
    // that the atlas was drawn from and refilled.
    EXPECT_GT(renderer->drawCalls(), 1);
}
