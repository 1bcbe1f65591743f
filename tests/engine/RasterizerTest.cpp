/*
 * Draws small UI scenes on a 200 by 100 screen and checks the picture by single pixels or by
 * counting pixels of a colour. The fixture makes a canvas before each test, and tests hang boxes
 * or text under it, render, and read the resulting bitmap. Layout has y pointing up with the
 * middle of the screen at (100, 50), while bitmap rows count from the top, so expected positions
 * must be converted between the two. One test sees its picture through a camera's image effect
 * during a player step, and the last one checks PNG encoding without any scene.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/Exceptions.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/content/Sprite.h"
#include "engine/content/Texture2D.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasRasterizer.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/BandedPicture.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Holds a player and one canvas that fills the small screen. The expected pixel positions in the
// tests all follow from the resolution set here.
class RasterizerTest : public testing::Test {
protected:
    void SetUp() override {
        // The size is set before the canvas is made, so the canvas never sees another resolution.
        Screen::SetResolution(200, 100);
        canvas = SceneObject::Create<RectTransform>("Canvas")->AddComponent<Canvas>();
    }
    // The resolution is not part of the fixture but shared by the whole process, so it is put back
    // for tests that run later.
    void TearDown() override { Screen::SetResolution(1280, 720); }

    // Makes a plain coloured box. `position` is the offset of its centre from the centre of its
    // parent, or of the canvas when no parent is given: (-50, 0) on the canvas puts the centre at
    // x 50.
    std::shared_ptr<SceneObject> Box(const std::string& name, Vector2 position, Vector2 size,
                                     Color color,
                                     const std::shared_ptr<SceneObject>& parent = nullptr) {
        auto object = SceneObject::Create<RectTransform>(name);
        object->transform()->SetParent(parent ? parent->transform() : canvas->transform(), false);
        // The cast needs no check because the object was created with a RectTransform.
        auto rect = std::static_pointer_cast<RectTransform>(object->transform());
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition(position);
        object->AddComponent<Image>()->SetColor(color);
        return object;
    }

    // Pixels of `color` (within 2 per channel) in the picture.
    static int Count(const Bitmap& picture, Color color) {
        int count = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                count += Near(picture.GetPixel(x, y), color);
        }
        return count;
    }
    // All four channels must agree, alpha included. A difference of two byte levels passes and
    // three fails; the extra half level absorbs rounding in the floats.
    static bool Near(Color a, Color b) {
        auto close = [](float p, float q) { return std::abs(p - q) <= 2.5f / 255; };
        return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b) && close(a.a, b.a);
    }

    // Being a member, the player exists before SetUp creates the first object, and it is destroyed
    // after `canvas` has been released.
    Player player;
    std::shared_ptr<Canvas> canvas;
};

}  // namespace

TEST_F(RasterizerTest, PlainImagesCoverExactlyTheirRects) {
    Box("red", {0, 0}, {50, 20}, Color::red());
    Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
    ASSERT_EQ(picture.width(), 200);
    ASSERT_EQ(picture.height(), 100);
    // Screen x 75..125, y 40..60 (y up): rows 40..59 from the top.
    EXPECT_EQ(Count(picture, Color::red()), 50 * 20);
    // The first and last pixels of the rect, then its neighbours one step outside: column 74 on
    // the left and row 60 below. An edge off by one would show here.
    EXPECT_TRUE(Near(picture.GetPixel(75, 40), Color::red()));
    EXPECT_TRUE(Near(picture.GetPixel(124, 59), Color::red()));
    EXPECT_TRUE(Near(picture.GetPixel(74, 50), Color::black()));
    EXPECT_TRUE(Near(picture.GetPixel(100, 60), Color::black()));
}

// The three probes sit on nested layers: green covers x 95 to 105, blue 80 to 120 and red 50 to
// 150. So x 100 meets green, 85 meets blue over red, and 60 meets red alone.
TEST_F(RasterizerTest, LaterAndHigherSortedGraphicsBlendOnTop) {
    Box("red", {0, 0}, {100, 60}, Color::red());
    auto blue = Box("blue", {0, 0}, {40, 40}, {0, 0, 1, 1});
    // Half of the blue lies over opaque red, which gives (0.5, 0, 0.5).
    blue->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    auto overlay = SceneObject::Create<RectTransform>("overlay");
    overlay->AddComponent<Canvas>()->SetSortingOrder(3);
    auto green = SceneObject::Create<RectTransform>("green");
    green->transform()->SetParent(overlay->transform(), false);
    std::static_pointer_cast<RectTransform>(green->transform())->SetSizeDelta({10, 10});
    green->AddComponent<Image>()->SetColor(Color::green());
    // Drawn before the first canvas in creation order, but sorted above it.
    Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
    EXPECT_TRUE(Near(picture.GetPixel(100, 50), Color::green()));
    EXPECT_TRUE(Near(picture.GetPixel(85, 50), {0.5f, 0, 0.5f, 1}));
    EXPECT_TRUE(Near(picture.GetPixel(60, 50), Color::red()));
}

// "clip" covers x 30 to 70 and its child 50 to 90, so 20 columns of red show and 20 of blue stay
// uncovered. "mask" covers 130 to 170 and its child 150 to 190, which again leaves 20 columns, now
// green.
TEST_F(RasterizerTest, MasksClipTheirChildren) {
    auto clip = Box("clip", {-50, 0}, {40, 40}, {0, 0, 1, 1});
    clip->AddComponent<RectMask2D>();
    Box("clipped", {20, 0}, {40, 40}, Color::red(), clip);
    auto mask = Box("mask", {50, 0}, {40, 40}, Color::white());
    // The mask's own image is not drawn but still clips, so no white pixel may appear.
    mask->AddComponent<Mask>()->SetShowMaskGraphic(false);
    Box("masked", {20, 0}, {40, 40}, Color::green(), mask);
    Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
    // Each child shows only over the half of its parent it overlaps.
    EXPECT_EQ(Count(picture, Color::red()), 20 * 40);
    EXPECT_EQ(Count(picture, {0, 0, 1, 1}), 20 * 40);
    EXPECT_EQ(Count(picture, Color::green()), 20 * 40);
    EXPECT_EQ(Count(picture, Color::white()), 0);
}

TEST_F(RasterizerTest, AMaskWithASpriteClipsToTheSpritesShape) {
    // A disc: opaque within 16 texels of the centre of a 32x32 texture, clear outside.
    auto texture = std::make_shared<Texture2D>(32, 32, TextureFormat::RGBA32, false);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The half moves the measurement to the centre of the texel. Offsets then run from
            // -15.5 to 15.5, which makes the disc symmetric.
            float dx = static_cast<float>(x) + 0.5f - 16, dy = static_cast<float>(y) + 0.5f - 16;
            // The clear texels are white as well, so sampling between the two kinds changes only
            // the alpha and not the colour.
            texture->SetPixel(x, y,
                              dx * dx + dy * dy <= 16 * 16 ? Color::white() : Color{1, 1, 1, 0});
        }
    }
    auto disc = Sprite::Create(texture, {0, 0, 32, 32}, {0.5f, 0.5f});
    struct Row {
        const char* name;
        bool showMaskGraphic;
    } rows[] = {{"hidden mask graphic", false}, {"shown mask graphic", true}};
    for (const auto& row : rows) {
        // The 32 texel sprite is drawn at 64 pixels, so a texel covers two pixels each way and the
        // disc has radius 32. The mask spans x 68 to 132 and the child starts at 84, which leaves
        // 48 columns in common.
        auto mask = Box("mask", {0, 0}, {64, 64}, {0, 0, 1, 1});
        mask->GetComponent<Image>()->SetSprite(disc);
        mask->AddComponent<Mask>()->SetShowMaskGraphic(row.showMaskGraphic);
        Box("masked", {16, 0}, {64, 64}, Color::green(), mask);
        Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
        // The child is the right three quarters of the disc: inside it near the
        // centre and on its right edge, nothing in the corners of the mask's rect.
        EXPECT_TRUE(Near(picture.GetPixel(110, 50), Color::green())) << row.name;
        EXPECT_TRUE(Near(picture.GetPixel(129, 50), Color::green())) << row.name;
        EXPECT_TRUE(Near(picture.GetPixel(128, 20), Color::black()))
            << row.name << ": top right corner";
        EXPECT_TRUE(Near(picture.GetPixel(128, 79), Color::black()))
            << row.name << ": bottom right corner";
        // The disc (radius 32) without its part left of the child: 2588 pixels, and
        // up to a ring of a texel more where bilinear sampling softens the edge.
        // A mask clipping to its rect alone would show 48 x 64 = 3072.
        int green = Count(picture, Color::green());
        EXPECT_GT(green, 2540) << row.name;
        EXPECT_LT(green, 2850) << row.name;
        // The child leaves x 68 to 84 uncovered, so blue from the mask's image can be seen there,
        // but only when its graphic is shown.
        EXPECT_EQ(Count(picture, {0, 0, 1, 1}) > 0, row.showMaskGraphic) << row.name;
        // Removed at once, so this row's mask and child are not in the picture of the next row.
        Object::DestroyImmediate(mask);
    }
}

TEST_F(RasterizerTest, FilledImagesShowTheirShare) {
    auto box = Box("fill", {0, 0}, {40, 40}, Color::white());
    auto image = box->GetComponent<Image>();
    image->SetType(Image::Type::Filled);
    using Method = Image::FillMethod;
    // Screen points of the four quarters of the 40x40 box centred at (100, 50).
    const Vector2 topLeft{90, 60}, topRight{110, 60}, bottomLeft{90, 40}, bottomRight{110, 40};
    // The rows also show how `origin` is numbered: for horizontal fills 0 is left and 1 is right,
    // for vertical 0 is the bottom, and for a full circle 0 is the bottom and 2 the top. Clockwise
    // from the bottom runs through bottom left, top left and top right, so three quarters leave
    // only bottom right empty.
    struct Row {
        const char* name;
        Method method;
        int origin;
        bool clockwise;
        float amount;
        // Quarters named in neither list are not checked for that row.
        std::vector<Vector2> filled, empty;
    } rows[] = {
        {"horizontal from the left, half",
         Method::Horizontal,
         0,
         true,
         0.5f,
         {topLeft, bottomLeft},
         {topRight, bottomRight}},
        {"horizontal from the right, half",
         Method::Horizontal,
         1,
         true,
         0.5f,
         {topRight},
         {topLeft}},
        {"vertical from the bottom, half",
         Method::Vertical,
         0,
         true,
         0.5f,
         {bottomLeft, bottomRight},
         {topLeft, topRight}},
        {"radial 360 from the top, clockwise, a quarter",
         Method::Radial360,
         2,
         true,
         0.25f,
         {topRight},
         {topLeft, bottomLeft, bottomRight}},
        {"radial 360 from the top, counter-clockwise, a quarter",
         Method::Radial360,
         2,
         false,
         0.25f,
         {topLeft},
         {topRight, bottomRight}},
        {"radial 360 from the bottom, clockwise, three quarters",
         Method::Radial360,
         0,
         true,
         0.75f,
         {bottomLeft, topLeft, topRight},
         {bottomRight}},
        {"radial 180 from the bottom, clockwise, half",
         Method::Radial180,
         0,
         true,
         0.5f,
         {topLeft},
         {topRight}},
        {"radial 90 from the bottom left, clockwise, all",
         Method::Radial90,
         0,
         true,
         1,
         {topRight, bottomLeft},
         {}},
        {"nothing", Method::Horizontal, 0, true, 0, {}, {topLeft, bottomRight}},
    };
    for (const auto& row : rows) {
        // One image serves all rows, so each row sets all four values and nothing carries over
        // from the one before.
        image->SetFillMethod(row.method);
        image->SetFillOrigin(row.origin);
        image->SetFillClockwise(row.clockwise);
        image->SetFillAmount(row.amount);
        Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
        // Turns a screen point with y up into a bitmap row counted from the top of the 100 rows: y
        // 60 becomes row 39 and y 40 becomes row 59.
        auto at = [&](Vector2 screen) {
            return picture.GetPixel(static_cast<int>(screen.x), 99 - static_cast<int>(screen.y));
        };
        for (Vector2 p : row.filled)
            EXPECT_TRUE(Near(at(p), Color::white())) << row.name << " at " << p.x << "," << p.y;
        for (Vector2 p : row.empty)
            EXPECT_TRUE(Near(at(p), Color::black())) << row.name << " at " << p.x << "," << p.y;
    }
}

TEST_F(RasterizerTest, TextDrawsItsGlyphsInsideItsRectInTheirColours) {
    auto label = SceneObject::Create<RectTransform>("label");
    label->transform()->SetParent(canvas->transform(), false);
    // Centred on the canvas, this covers x 10 to 190 and y 30 to 70, the bounds used for `inRect`
    // below. They are the same distance from top and bottom, so the direction of y makes no
    // difference.
    std::static_pointer_cast<RectTransform>(label->transform())->SetSizeDelta({180, 40});
    auto text = label->AddComponent<Text>();
    text->SetFontSize(24);
    // Only "now" is inside the colour tag. "Go" keeps the default colour, which the test expects
    // to be white.
    text->SetText("Go <color=#00ff00ff>now</color>");
    Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
    int white = 0, green = 0, outside = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            Color c = picture.GetPixel(x, y);
            // Counts a pixel as ink when it is more than half lit. Green text has no red, so the
            // green channel has to be looked at too.
            bool ink = c.r > 0.5f || c.g > 0.5f;
            bool inRect = x >= 10 && x < 190 && y >= 30 && y < 70;
            if (ink && !inRect)
                ++outside;
            if (Near(c, Color::white()))
                ++white;
            if (Near(c, Color::green()))
                ++green;
        }
    }
    EXPECT_GT(white, 20);  // "Go"
    EXPECT_GT(green, 20);  // "now"
    EXPECT_EQ(outside, 0);
    // The first glyph starts at the rect's left edge, offset by its bearing only.
    int firstInkColumn = 200;
    for (int x = 0; x < 200 && firstInkColumn == 200; ++x) {
        for (int y = 30; y < 70; ++y) {
            // Only red is tested here, which white letters have and green ones lack, so the column
            // found belongs to "Go".
            if (picture.GetPixel(x, y).r > 0.5f) {
                firstInkColumn = x;
                break;
            }
        }
    }
    EXPECT_GE(firstInkColumn, 10);
    EXPECT_LE(firstInkColumn, 13);
}

// A font freed and another made at the same address draws its own glyphs.
TEST_F(RasterizerTest, AFontMadeWhereAFreedOneWasDrawsItsOwnGlyphs) {
    auto label = SceneObject::Create<RectTransform>("label");
    label->transform()->SetParent(canvas->transform(), false);
    std::static_pointer_cast<RectTransform>(label->transform())->SetSizeDelta({180, 40});
    auto text = label->AddComponent<Text>();
    text->SetFontSize(24);
    text->SetText("Wag");
    const std::string dir = "/usr/share/fonts/truetype/dejavu/";
    auto mono = Font::Load(dir + "DejaVuSansMono.ttf");
    text->SetFont(mono);
    // The first font has to be drawn before it is freed. Otherwise nothing of its glyphs could be
    // left behind to be mixed up with those of the second font.
    CanvasRasterizer::RenderScreen();
    // Kept only to compare addresses; it is not dereferenced after the font is gone.
    const void* freed = mono.get();
    // The text and `mono` each hold the font, so both must let go before its memory can be used
    // again.
    text->SetFont(nullptr);
    mono.reset();
    std::shared_ptr<Font> serif;
    // A candidate at another address is released at the end of its pass, and the loop stops at the
    // first match or after 16 tries.
    for (int i = 0; i < 16 && !serif; ++i) {
        auto candidate = Font::Load(dir + "DejaVuSerif.ttf");
        if (candidate.get() == freed)
            serif = candidate;
    }
    // Where a new object lands is up to the allocator, so a miss says nothing about the rasterizer
    // and the test is skipped, not failed.
    if (!serif)
        GTEST_SKIP() << "the allocator gave no font the freed address";
    text->SetFont(serif);
    Bitmap reused = CanvasRasterizer::RenderScreen();
    // `serif` is still alive, so a newly made font cannot share its address. Its picture serves as
    // the reference for the reused one.
    auto elsewhere = Font::Load(dir + "DejaVuSerif.ttf");
    text->SetFont(elsewhere);
    Bitmap fresh = CanvasRasterizer::RenderScreen();
    int differing = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x)
            differing += Near(reused.GetPixel(x, y), fresh.GetPixel(x, y)) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(RasterizerTest, CamerasWithImageEffectsGetAPictureOfTheirCanvases) {
    auto cameraObject = SceneObject::Create("camera");
    auto camera = cameraObject->AddComponent<Camera>();
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor({0, 0, 1, 1});
    camera->SetOrthographic(true);
    // An image effect that changes nothing: it copies two pixels of the picture it is handed, so
    // the test can look at them after the step.
    struct Probe : Behaviour {
        bool IsImageEffect() const override { return true; }
        void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                           const std::shared_ptr<RenderTexture>&) override {
            // The pixels are four bytes each, row after row. In a picture 200 wide, (100, 50)
            // starts at byte (50 * 200 + 100) * 4 = 40400.
            auto& p = source->pixels();
            auto pixel = [&](int x, int y) {
                std::size_t at =
                    (static_cast<std::size_t>(y) * static_cast<std::size_t>(source->width()) +
                     static_cast<std::size_t>(x)) *
                    4;
                return Color{p[at] / 255.0f, p[at + 1] / 255.0f, p[at + 2] / 255.0f,
                             p[at + 3] / 255.0f};
            };
            // The red box is 20 by 20 around the middle, so the centre must be red, while the
            // corner lies outside it and shows the camera's blue background.
            centre = pixel(source->width() / 2, source->height() / 2);
            corner = pixel(0, 0);
        }
        Color centre, corner;
    };
    auto probe = cameraObject->AddComponent<Probe>();
    // The canvas has to be tied to the camera by mode and by reference for its graphics to be part
    // of the picture the effect receives.
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    Box("red", {0, 0}, {20, 20}, Color::red());
    // The step runs the camera and with it OnRenderImage; until then the probe has no colours to
    // check.
    player.Step(0.02f);
    EXPECT_TRUE(Near(probe->centre, Color::red()));
    EXPECT_TRUE(Near(probe->corner, {0, 0, 1, 1}));
}

TEST(Bitmap, PngRoundTripsExactly) {
    // Width and height differ, so a mix-up of the two would be noticed.
    Bitmap picture(7, 3, Color::clear());
    picture.SetPixel(0, 0, Color::red());
    // The opposite corner from the red pixel, with channels that fall on whole byte levels: 51,
    // 102, 153 and 204. Nothing is lost to rounding, and a translucent pixel is covered as well.
    picture.SetPixel(6, 2, {0.2f, 0.4f, 0.6f, 0.8f});
    Bitmap decoded = Bitmap::DecodePng(picture.EncodePng(), "memory");
    auto difference = Bitmap::Compare(picture, decoded, 0);
    EXPECT_TRUE(difference.sameSize);
    EXPECT_EQ(difference.maxChannelDifference, 0);
    auto path = std::filesystem::path(testing::TempDir()) / "bitmap-roundtrip.png";
    picture.WritePng(path.string());
    EXPECT_EQ(Bitmap::Compare(picture, Bitmap::ReadPng(path.string()), 0).maxChannelDifference, 0);
    // Bytes that are no PNG and a file that does not exist are reported by different exceptions,
    // so callers can tell them apart.
    EXPECT_THROW(Bitmap::DecodePng({1, 2, 3}, "junk"), Vorn::FormatException);
    EXPECT_THROW(Bitmap::ReadPng("/nonexistent/picture.png"), Vorn::FileNotFoundException);
    // Both pictures have 21 pixels, so it is the shape and not the amount of data that must be
    // compared.
    EXPECT_FALSE(Bitmap::Compare(picture, Bitmap(3, 7), 255).sameSize);
}
