/*
 * Renders world-space canvases lying on the ground through a tilted perspective camera and checks
 * the resulting pixels. The fixture builds the camera, the canvas and its nodes; a test then
 * renders a Bitmap, projects the nodes' corners with the same camera, and samples the picture
 * around those points. Expected positions therefore come from the camera's projection rather than
 * from fixed pixel numbers. The town map test also compares against a stored picture and draws
 * icons from a small DXT1 atlas encoded here. Tests that draw several maps in turn switch each one
 * off before building the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Player.h"
#include "engine/Quaternion.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/content/Sprite.h"
#include "engine/content/Texture2D.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRasterizer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/BandedPicture.h"
#include "support/PictureTest.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

constexpr Color BACKGROUND{0.1f, 0.12f, 0.1f, 1};

// A world-space canvas lying on the ground (its up axis along world z), seen
// by a perspective camera above and behind it pitched 45 degrees down, on a
// 320x240 screen.
class PerspectiveCanvasTest : public testing::Test {
protected:
    void SetUp() override {
        Screen::SetResolution(320, 240);
        auto cameraObject = SceneObject::Create("camera");
        // Equal height and distance with a 45 degree pitch aim the camera at the world origin,
        // which therefore lands in the middle of the screen, at (160, 120).
        cameraObject->transform()->SetPosition({0, 3.5f, -3.5f});
        cameraObject->transform()->SetRotation(Quaternion::Euler(45, 0, 0));
        camera = cameraObject->AddComponent<Camera>();
        camera->SetClearFlags(CameraClearFlags::SolidColor);
        camera->SetBackgroundColor(BACKGROUND);
        camera->SetFieldOfView(60);
    }
    // The resolution is global state, so it is put back for tests that run afterwards.
    void TearDown() override { Screen::SetResolution(1280, 720); }

    // A 100-units-per-world-unit canvas of `size` units, flat on the ground,
    // turned `yaw` degrees about the vertical.
    std::shared_ptr<Canvas> GroundCanvas(Vector2 size, float yaw = 0, Vector3 position = {}) {
        auto object = SceneObject::Create<RectTransform>("map");
        auto canvas = object->AddComponent<Canvas>();
        canvas->SetRenderMode(RenderMode::WorldSpace);
        canvas->SetWorldCamera(camera);
        auto rect = Rect(object);
        rect->SetSizeDelta(size);
        rect->SetPosition(position);
        // The 90 degree pitch lays the canvas flat, so canvas y becomes world z: a child at y =
        // 400 on an unturned canvas lies 4 world units further along z than the canvas centre.
        rect->SetRotation(Quaternion::Euler(90, yaw, 0));
        rect->SetLocalScale({0.01f, 0.01f, 0.01f});
        return canvas;
    }
    static std::shared_ptr<SceneObject> Node(const std::shared_ptr<SceneObject>& parent,
                                             const std::string& name, Vector2 position,
                                             Vector2 size) {
        auto object = SceneObject::Create<RectTransform>(name);
        // The parent is set before size and position, because both are meant in the parent's
        // canvas units.
        object->transform()->SetParent(parent->transform(), false);
        Rect(object)->SetSizeDelta(size);
        Rect(object)->SetAnchoredPosition(position);
        return object;
    }
    // columns x rows tiles of `edge` units covering the canvas, coloured by `colour(i, j)`.
    template <class ColourOf>
    static std::vector<std::shared_ptr<RectTransform>> Tiles(const std::shared_ptr<Canvas>& canvas,
                                                             int columns, int rows, float edge,
                                                             ColourOf colour) {
        std::vector<std::shared_ptr<RectTransform>> tiles;
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < columns; ++i) {
                // Centres the grid on the canvas: four columns of 100 units stand at -150, -50, 50
                // and 150.
                Vector2 at{(static_cast<float>(i) - static_cast<float>(columns - 1) / 2) * edge,
                           (static_cast<float>(j) - static_cast<float>(rows - 1) / 2) * edge};
                auto tile = Node(canvas->sceneObject(), "tile", at, {edge, edge});
                tile->AddComponent<Image>()->SetColor(colour(i, j));
                // Tiles are stored row by row from the bottom, so tile (i, j) is at index j *
                // columns + i. The tests rely on this to find a given tile again.
                tiles.push_back(Rect(tile));
            }
        }
        return tiles;
    }
    static std::shared_ptr<RectTransform> Rect(const std::shared_ptr<SceneObject>& o) {
        return std::static_pointer_cast<RectTransform>(o->transform());
    }
    std::array<Vector2, 4> ScreenCorners(const RectTransform& rect) const {
        // Corners come in the order bottom left, top left, top right, bottom right. Depth is
        // dropped here, so a caller that must know whether a point is behind the camera has to ask
        // for the z itself.
        std::array<Vector2, 4> corners;
        auto world = rect.GetWorldCorners();
        for (std::size_t k = 0; k < 4; ++k) {
            Vector3 screen = camera->WorldToScreenPoint(world[k]);
            corners[k] = {screen.x, screen.y};
        }
        return corners;
    }
    // The picture's pixel under a screen point (y up).
    static Color At(const Bitmap& picture, Vector2 screen) {
        // Bitmap rows count down from the top while screen y counts up: on a 240 pixel high
        // picture, y = 0.5 is row 239. The point has to lie on the picture.
        int x = static_cast<int>(std::floor(screen.x));
        int row = picture.height() - 1 - static_cast<int>(std::floor(screen.y));
        return picture.GetPixel(x, row);
    }
    // The tolerance is in steps of 1/255 for each channel. Alpha is compared too, so a pixel with
    // the right colour but the wrong opacity does not match.
    static bool Near(Color a, Color b, float levels = 2.5f) {
        auto close = [&](float p, float q) { return std::abs(p - q) <= levels / 255; };
        return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b) && close(a.a, b.a);
    }
    // The smallest distance from `p` to the quad's edge lines, negative outside.
    static float Inside(const std::array<Vector2, 4>& quad, Vector2 p) {
        // Twice the signed area tells which way round the corners run, and its sign flips the
        // cross products so that inside is positive for either direction. For the quad (0,0),
        // (0,10), (10,10), (10,0) the sum is -200; the point (2,5) gives a cross of -20 on the
        // first edge, flipped and divided by the length 10 to a distance of 2. The quad must be
        // convex, since the smallest value over all four lines decides.
        float area = 0, nearest = 1e30f;
        for (std::size_t k = 0; k < 4; ++k) {
            Vector2 a = quad[k], b = quad[(k + 1) % 4];
            area += a.x * b.y - b.x * a.y;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            Vector2 a = quad[k], b = quad[(k + 1) % 4], d = b - a;
            float cross = d.x * (p.y - a.y) - d.y * (p.x - a.x);
            nearest = std::min(nearest, (area > 0 ? cross : -cross) / d.magnitude());
        }
        return nearest;
    }

    Player player;
    std::shared_ptr<Camera> camera;
};

// Packs a colour into 5, 6 and 5 bits, rounding to the nearest step. A red of 0.75 becomes 23 of
// 31, which reads back as about 0.742, two levels of 255 lower.
std::uint16_t To565(Color c) {
    auto bits = [](float v, int max) { return static_cast<int>(std::lround(v * max)); };
    return static_cast<std::uint16_t>(bits(c.r, 31) << 11 | bits(c.g, 63) << 5 | bits(c.b, 31));
}

// DXT1 data of a picture whose every 4x4 block has at most two opaque colours
// and transparent pixels (`pixel(x, y)`, y up, alpha 0 or 1): three-colour
// blocks, so the transparent pixels are index 3.
template <class PixelOf>
std::vector<std::uint8_t> EncodeDxt1(int width, int height, PixelOf pixel) {
    // Each block takes 8 bytes: two 16-bit colours, then 32 bits of indices. A 32x16 picture has 8
    // x 4 blocks and so 256 bytes. Width and height must be multiples of 4, as a remainder would
    // be cut off by the division.
    std::vector<std::uint8_t> data;
    for (int by = 0; by < height / 4; ++by) {
        for (int bx = 0; bx < width / 4; ++bx) {
            std::vector<std::uint16_t> colours;
            int indices[16];
            for (int i = 0; i < 16; ++i) {
                // Pixels run along x first, then up: i = 6 is the pixel two to the right and one
                // up from the block's corner.
                Color c = pixel(bx * 4 + i % 4, by * 4 + i / 4);
                if (c.a < 0.5f) {
                    indices[i] = 3;
                    continue;
                }
                std::uint16_t packed = To565(c);
                // Colours are compared after packing, so two shades that round to the same 565
                // value count as one.
                auto found = std::find(colours.begin(), colours.end(), packed);
                if (found == colours.end())
                    colours.push_back(packed), found = colours.end() - 1;
                indices[i] = static_cast<int>(found - colours.begin());
            }
            EXPECT_LE(colours.size(), 2u) << "block " << bx << "," << by;
            // Fills up to two endpoints. A block of one colour repeats it and a fully transparent
            // block gets 0 twice; equal endpoints still select the three-colour mode.
            colours.resize(2, colours.empty() ? 0 : colours[0]);
            // A DXT1 block is read in three-colour mode only when its first colour is not greater
            // than its second; otherwise index 3 would be an opaque blend. Swapping the colours
            // means swapping indices 0 and 1 as well, while 3 stays transparent.
            if (colours[0] > colours[1]) {
                std::swap(colours[0], colours[1]);
                for (int& index : indices)
                    index = index == 3 ? 3 : 1 - index;
            }
            // Two bits per pixel, with pixel 0 in the lowest bits; pixel 5 occupies bits 10 and
            // 11.
            std::uint32_t bits = 0;
            for (int i = 0; i < 16; ++i)
                bits |= static_cast<std::uint32_t>(indices[i]) << (2 * i);
            // Both the colours and the index word are written low byte first, as the format
            // requires.
            for (int k = 0; k < 2; ++k)
                data.push_back(static_cast<std::uint8_t>(colours[k])),
                    data.push_back(static_cast<std::uint8_t>(colours[k] >> 8));
            for (int k = 0; k < 4; ++k)
                data.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
        }
    }
    return data;
}

// A 32x16 DXT1 atlas of two 16x16 building icons: a house (left) and a tree.
std::shared_ptr<Texture2D> IconAtlas() {
    const Color wall{0.93f, 0.85f, 0.65f, 1}, door{0.45f, 0.25f, 0.1f, 1},
        roof{0.75f, 0.15f, 0.1f, 1}, leaves{0.15f, 0.6f, 0.2f, 1}, none{0, 0, 0, 0};
    // The shapes are laid out so that no 4x4 block mixes more than two opaque colours, which the
    // encoder checks. Moving an edge can break that where roof, wall and door come close together.
    auto pixel = [&](int x, int y) {
        if (x < 16) {
            // The roof narrows by one pixel on each side per row: x runs from 0 to 15 at y = 10
            // and from 5 to 10 at y = 15. This leaves the top corners transparent.
            if (y >= 10)
                return x >= y - 10 && x <= 25 - y ? roof : none;
            if (x >= 6 && x <= 9 && y <= 5)
                return door;
            return x >= 2 && x <= 13 ? wall : none;
        }
        // The crown is a disc around (23.5, 10), tested before the trunk, so at y = 5, where the
        // two overlap, the leaves win. The trunk is the two columns x = 23 and 24.
        float dx = static_cast<float>(x - 16) - 7.5f, dy = static_cast<float>(y) - 10;
        if (dx * dx + dy * dy <= 30)
            return leaves;
        return std::abs(dx) < 1 && y < 6 ? door : none;
    };
    auto atlas =
        std::make_shared<Texture2D>(32, 16, TextureFormat::DXT1, 1, EncodeDxt1(32, 16, pixel));
    atlas->SetName("icons");
    return atlas;
}

}  // namespace

TEST_F(PerspectiveCanvasTest, TownMapOnTheGroundMatchesItsPicture) {
    auto map = GroundCanvas({400, 400});
    Tiles(map, 4, 4, 100, [](int i, int j) {
        return (i + j) % 2 ? Color{0.42f, 0.62f, 0.3f, 1} : Color{0.55f, 0.72f, 0.38f, 1};
    });
    auto atlas = IconAtlas();
    auto house = Sprite::Create(atlas, {0, 0, 16, 16}, {0.5f, 0.5f});
    auto tree = Sprite::Create(atlas, {16, 0, 16, 16}, {0.5f, 0.5f});
    auto root = map->sceneObject();
    // This house stands on tile (0, 0), whose index sum is even, so the ground showing through its
    // transparent corners is the lighter green checked at the end.
    auto firstHouse = Node(root, "house", {-150, -150}, {90, 90});
    firstHouse->AddComponent<Image>()->SetSprite(house);
    Node(root, "house", {50, 50}, {90, 90})->AddComponent<Image>()->SetSprite(house);
    Node(root, "tree", {150, -50}, {90, 90})->AddComponent<Image>()->SetSprite(tree);
    Node(root, "tree", {-50, 150}, {90, 90})->AddComponent<Image>()->SetSprite(tree);
    auto raw = Node(root, "atlas", {-100, 50}, {180, 90})->AddComponent<RawImage>();
    raw->SetTexture(atlas);
    auto label = Node(root, "label", {0, -60}, {300, 60})->AddComponent<Text>();
    label->SetText("Market");
    label->SetFontSize(40);
    label->SetAlignment(TextAnchor::MiddleCenter);
    label->SetColor({0.1f, 0.1f, 0.15f, 1});

    Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
    EXPECT_TRUE(VornTest::PictureMatches(picture, "perspective-town-map"));
    // The house's roof and the tree's leaves come out of the DXT1 blocks, and
    // the icons' transparent corners show the ground under them.
    auto corners = ScreenCorners(*Rect(firstHouse));
    Vector2 topMiddle = (corners[1] + corners[2]) * 0.5f, centre = (corners[0] + corners[2]) * 0.5f;
    // RGB565 keeps the roof's colour to a few levels.
    EXPECT_TRUE(
        Near(At(picture, topMiddle + (centre - topMiddle) * 0.1f), {0.75f, 0.15f, 0.1f, 1}, 6))
        << "roof";
    // Five percent of the diagonal is 0.8 of an icon pixel in from the top left, which is still
    // within the transparent corner pixel. The roof sample above goes down a similar 0.8 pixel
    // from the middle of the top edge, where the roof is solid.
    Vector2 topLeft = corners[1] + (corners[3] - corners[1]) * 0.05f;
    EXPECT_TRUE(Near(At(picture, topLeft), {0.55f, 0.72f, 0.38f, 1})) << "ground in the corner";
}

TEST_F(PerspectiveCanvasTest, TileCornersLandWhereTheCameraProjectsThem) {
    auto map = GroundCanvas({300, 300}, 20, {0, 0, 0.5f});
    // Red tells the column and green the row. Neighbours differ by 0.2, or 51 levels, so a tile
    // drawn in another's place can't pass the tolerance.
    auto colourOf = [](int i, int j) {
        return Color{0.2f + 0.2f * static_cast<float>(i), 0.2f + 0.2f * static_cast<float>(j), 0.6f,
                     1};
    };
    auto tiles = Tiles(map, 4, 4, 75, colourOf);
    Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            auto corners = ScreenCorners(*tiles[static_cast<std::size_t>(j * 4 + i)]);
            for (const auto& corner : corners) {
                // The margin keeps the samples taken two pixels beyond a corner on the picture.
                // Leaving the screen stops the test, since the later samples would mean nothing.
                ASSERT_TRUE(corner.x > 3 && corner.x < 317 && corner.y > 3 && corner.y < 237)
                    << "tile " << i << "," << j << " leaves the screen";
            }
            // The projected tile is a trapezoid, not a parallelogram.
            Vector2 skew = corners[0] + corners[2] - corners[1] - corners[3];
            // The diagonals of a parallelogram share their midpoint, which would make skew zero. A
            // clear difference proves that the perspective really shows in this setup.
            EXPECT_GT(skew.magnitude(), 1) << "tile " << i << "," << j;
            Vector2 centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
            for (std::size_t k = 0; k < 4; ++k) {
                Vector2 toCentre = centre - corners[k];
                // Two pixels towards the centre must already be tile colour and, for the outer
                // corners, two pixels away from it must still be background. Together they pin the
                // drawn corner close to the projected one.
                Vector2 inside = corners[k] + toCentre * (2.0f / toCentre.magnitude());
                EXPECT_TRUE(Near(At(picture, inside), colourOf(i, j)))
                    << "tile " << i << "," << j << " corner " << k;
                // The outer corners of the grid have nothing beyond them.
                bool outer = (k == 0 && i == 0 && j == 0) || (k == 1 && i == 0 && j == 3) ||
                             (k == 2 && i == 3 && j == 3) || (k == 3 && i == 3 && j == 0);
                if (outer) {
                    Vector2 outside = corners[k] - toCentre * (2.0f / toCentre.magnitude());
                    EXPECT_TRUE(Near(At(picture, outside), BACKGROUND))
                        << "beyond tile " << i << "," << j << " corner " << k;
                }
            }
        }
    }
}

TEST_F(PerspectiveCanvasTest, NeighbouringTilesLeaveNoGapAndNoOverlap) {
    // Half-transparent white over the black background: a pixel covered once is
    // 128 grey, one covered twice brighter, one left out black.
    camera->SetBackgroundColor(Color::black());
    for (float yaw : {0.0f, 20.0f, -37.0f}) {
        auto map = GroundCanvas({400, 400}, yaw, {0.13f, 0, 0.4f});
        auto tiles = Tiles(map, 8, 8, 50, [](int, int) { return Color{1, 1, 1, 0.5f}; });
        Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
        // Takes the outline from the four corner tiles of the 8 x 8 grid: index 0 is bottom left,
        // 56 (7 * 8) top left, the last one top right and 7 bottom right.
        std::array<Vector2, 4> grid{ScreenCorners(*tiles.front())[0], ScreenCorners(*tiles[56])[1],
                                    ScreenCorners(*tiles.back())[2], ScreenCorners(*tiles[7])[3]};
        int inside = 0, wrong = 0, outsideWrong = 0;
        for (int row = 0; row < picture.height(); ++row) {
            for (int x = 0; x < picture.width(); ++x) {
                Vector2 centre{static_cast<float>(x) + 0.5f,
                               static_cast<float>(picture.height() - 1 - row) + 0.5f};
                float depth = Inside(grid, centre);
                Color c = picture.GetPixel(x, row);
                // Pixels are judged by their centres. Those within a hundredth of a pixel of the
                // outline are counted on neither side, because rounding alone could decide them.
                if (depth > 0.01f) {
                    ++inside;
                    // One layer gives 0.5 * 255, rounded to 128, while two layers would give 0.75,
                    // about 191. The picture is grey, so the red channel is enough.
                    wrong += std::lround(c.r * 255) != 128;
                } else if (depth < -0.01f) {
                    outsideWrong += std::lround(c.r * 255) != 0;
                }
            }
        }
        // Keeps the zero counts below from passing merely because the grid missed the screen.
        EXPECT_GT(inside, 5000) << "yaw " << yaw;
        EXPECT_EQ(wrong, 0) << "yaw " << yaw << ": pixels covered by no tile or by two";
        EXPECT_EQ(outsideWrong, 0) << "yaw " << yaw << ": pixels drawn outside the grid";
        // The player and its objects last for the whole test, so this map would otherwise be drawn
        // under the next one.
        map->sceneObject()->SetActive(false);
    }
}

TEST_F(PerspectiveCanvasTest, QuadsReachingBehindTheCameraAreNotDrawn) {
    // A long strip on the ground from in front of the camera to behind it
    // (ground points with z below -7 are behind it), and a tile wholly in front.
    auto map = GroundCanvas({300, 1400}, 0, {0, 0, -3});
    // The strip is 14 world units long around z = -3, from z = -10 to z = 4, so it crosses the
    // camera's plane at z = -7. The green tile is centred at z = 1, well in front.
    auto strip = Node(map->sceneObject(), "strip", {-60, 0}, {80, 1400});
    strip->AddComponent<Image>()->SetColor(Color::red());
    auto tile = Node(map->sceneObject(), "tile", {60, 400}, {80, 80});
    tile->AddComponent<Image>()->SetColor(Color::green());
    float nearest = 1e30f;
    for (const auto& corner : Rect(strip)->GetWorldCorners())
        nearest = std::min(nearest, camera->WorldToScreenPoint(corner).z);
    // A negative depth confirms that the strip really has a corner behind the camera; without one
    // the test would say nothing.
    ASSERT_LT(nearest, 0);
    Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
    int red = 0, green = 0;
    for (int row = 0; row < picture.height(); ++row) {
        for (int x = 0; x < picture.width(); ++x) {
            red += Near(picture.GetPixel(x, row), Color::red());
            green += Near(picture.GetPixel(x, row), Color::green());
        }
    }
    // The strip is left out as a whole, even though its part beyond z = -7 lies in front of the
    // camera. The green tile shows that the rest of the canvas is still drawn.
    EXPECT_EQ(red, 0);
    EXPECT_GT(green, 50);
}

TEST_F(PerspectiveCanvasTest, TextureCoordinatesFollowThePerspective) {
    // A long tile filled up to its middle: the fill's edge is the projection of
    // the tile's middle line, well above the middle of its screen trapezoid
    // (where a screen-space interpolation would put it).
    auto map = GroundCanvas({200, 400});
    auto tile = Node(map->sceneObject(), "tile", {0, 0}, {200, 400});
    auto image = tile->AddComponent<Image>();
    image->SetColor(Color::red());
    image->SetType(Image::Type::Filled);
    image->SetFillMethod(Image::FillMethod::Vertical);
    image->SetFillAmount(0.5f);
    Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
    auto corners = ScreenCorners(*Rect(tile));
    Vector3 middle = camera->WorldToScreenPoint(Rect(tile)->TransformPoint({0, 0, 0}));
    // Corners 0 and 1 are the near and far ends of the left edge. Relative to their depth the ends
    // lie 2/5 below and 2/9 above the view's centre, while the tile's middle is exactly on it.
    // Halfway between the ends is therefore clearly below the true middle.
    float screenMiddle = (corners[0].y + corners[1].y) / 2;
    ASSERT_GT(middle.y - screenMiddle, 10);
    for (float dx : {-20.0f, 0.0f, 20.0f}) {
        // One pixel on each side of the projected middle line pins the fill's edge, and the three
        // columns show that it runs level across the tile.
        EXPECT_TRUE(Near(At(picture, {middle.x + dx, middle.y - 1}), Color::red())) << dx;
        EXPECT_TRUE(Near(At(picture, {middle.x + dx, middle.y + 1}), BACKGROUND)) << dx;
    }
}

TEST_F(PerspectiveCanvasTest, AWorldCanvasWithoutItsOwnCameraIsSeenThroughTheMainOne) {
    auto map = GroundCanvas({300, 300});
    // Takes away the camera that GroundCanvas assigned, so that the canvas has to fall back on the
    // main one.
    map->SetWorldCamera(nullptr);
    auto tile = Tiles(map, 1, 1, 100, [](int, int) { return Color::red(); }).front();
    // The world origin, where the tile lies, projects here, so a tile drawn too early would show
    // at this point.
    Vector2 centre{160, 120};
    {
        Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
        EXPECT_TRUE(Near(At(picture, centre), BACKGROUND)) << "no main camera: nothing shows it";
    }
    // The tag is the only change between the two renders, so it alone makes the tile appear.
    camera->sceneObject()->SetTag("MainCamera");
    auto corners = ScreenCorners(*tile);
    centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
    EXPECT_TRUE(Near(At(picture, centre), Color::red()));
    auto events = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    // The same screen point must find the tile, so picking and drawing have to agree on the
    // fallback camera.
    EXPECT_EQ(events->Raycast(centre), tile->sceneObject()) << "and hit through it";
}

// Text on the ground reads the same near and far: drawn at the screen's size
// it comes out as the same scene drawn four times finer and averaged down
// does, however few rows a far glyph is squeezed into and however the map is
// tilted or turned.
TEST_F(PerspectiveCanvasTest, TextOnTheGroundLooksAsAFinerPictureOfItAveraged) {
    constexpr int WIDTH = 320, HEIGHT = 240, FINER = 4;
    struct Case {
        const char* name;
        float pitch, yaw;
    } cases[] = {{"pitched 45", 45, 0}, {"pitched 30, turned", 30, 25}, {"pitched 20", 20, 0}};
    for (const auto& c : cases) {
        camera->transform()->SetRotation(Quaternion::Euler(c.pitch, 0, 0));
        auto map = GroundCanvas({400, 400}, c.yaw);
        // Four labels at y = -150, -50, 50 and 150 give lines from near to far, so one picture
        // holds both large and strongly squeezed glyphs.
        for (int row = 0; row < 4; ++row) {
            auto label = Node(map->sceneObject(), "label",
                              {0, -150.0f + 100 * static_cast<float>(row)}, {300, 30})
                             ->AddComponent<Text>();
            label->SetText("free eee Farm");
            label->SetFontSize(20);
            label->SetAlignment(TextAnchor::MiddleCenter);
            label->SetColor(Color::white());
        }
        // Has to be set again for every case, because the previous one ended at the finer
        // resolution.
        Screen::SetResolution(WIDTH, HEIGHT);
        Bitmap picture = VornTest::RenderScreenOnEveryThreadCount();
        Screen::SetResolution(WIDTH * FINER, HEIGHT * FINER);
        Bitmap finer = CanvasRasterizer::RenderScreen();
        int ink = 0, wrong = 0;
        for (int row = 0; row < HEIGHT; ++row) {
            for (int x = 0; x < WIDTH; ++x) {
                float mean = 0;
                // Averages the 4 x 4 block of fine pixels that covers pixel (x, row): k % 4 steps
                // across and k / 4 down. White text on a dark background can be judged by the
                // green channel alone.
                for (int k = 0; k < FINER * FINER; ++k)
                    mean += finer.GetPixel(x * FINER + k % FINER, row * FINER + k / FINER).g;
                mean /= FINER * FINER;
                float drawn = picture.GetPixel(x, row).g;
                // Ink counts the pixels where the averaged picture is clearly brighter than the
                // background, above 0.22 in green. It measures how much text there is to compare.
                ink += mean > BACKGROUND.g + 0.1f;
                wrong += std::abs(drawn - mean) > 0.25f;
            }
        }
        EXPECT_GT(ink, 300) << c.name;
        // The allowance grows with the amount of text: 400 pixels of ink permit 20 that are off by
        // more than a quarter.
        EXPECT_LE(wrong, ink / 20) << c.name << ": " << wrong << " of " << ink
                                   << " pixels of text differ by more than a quarter";
        map->sceneObject()->SetActive(false);
    }
}
