/*
 * Checks that draw lists follow changes made to a scene that has already been drawn. A Shape holds
 * the settings from which Build makes a scene on the canvas, and each Case pairs a change to the
 * live scene with the Shape it should amount to. The test draws, changes and draws again, then
 * destroys that scene and draws a new one built in the final Shape. Drawn turns a list into text,
 * so two lists are compared as plain strings, item order included.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/DrawList.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "support/UIFixture.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Two panels on the canvas, a stretched box in the first one with an image,
// and a stretched label with a text in the box.
struct Shape {
    Vector2 firstPosition{-100, 50};
    Vector2 firstSize{200, 100};
    Vector3 firstScale = Vector3::one();
    Quaternion firstRotation;
    bool boxInSecond = false;
    std::string text = "Hello";
    int fontSize = 14;
    Color textColor = Color::black();
};

struct Scene {
    std::shared_ptr<RectTransform> root, first, second, box, label;
    std::shared_ptr<Text> text;
};

std::shared_ptr<RectTransform> Panel(const std::string& name,
                                     const std::shared_ptr<Transform>& parent) {
    auto rect = ComponentCast<RectTransform>(SceneObject::Create<RectTransform>(name)->transform());
    // `false` keeps the local layout values instead of the world position.
    rect->SetParent(parent, false);
    return rect;
}

// With the anchors on the parent's opposite corners and no size delta, the rect takes its parent's
// size and follows each resize of it.
void Stretch(RectTransform& rect) {
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition({0, 0});
}

// A scene in `shape` under its own object on `canvas`.
Scene Build(const std::shared_ptr<Canvas>& canvas, const Shape& shape) {
    Scene scene;
    // Everything hangs under one root, so the test can remove a whole scene by destroying a single
    // object.
    scene.root = Panel("scene", canvas->transform());
    Stretch(*scene.root);
    scene.first = Panel("first", scene.root);
    scene.first->SetSizeDelta(shape.firstSize);
    scene.first->SetAnchoredPosition(shape.firstPosition);
    scene.first->SetLocalScale(shape.firstScale);
    scene.first->SetLocalRotation(shape.firstRotation);
    scene.second = Panel("second", scene.root);
    scene.second->SetSizeDelta({160, 80});
    scene.second->SetAnchoredPosition({120, -60});
    scene.box = Panel("box", shape.boxInSecond ? scene.second : scene.first);
    Stretch(*scene.box);
    scene.box->sceneObject()->AddComponent<Image>()->SetColor({0.2f, 0.4f, 0.6f, 1});
    scene.label = Panel("label", scene.box);
    Stretch(*scene.label);
    scene.text = scene.label->sceneObject()->AddComponent<Text>();
    scene.text->SetText(shape.text);
    scene.text->SetFontSize(shape.fontSize);
    scene.text->SetColor(shape.textColor);
    scene.text->SetAlignment(TextAnchor::MiddleCenter);
    return scene;
}

// std::to_string writes six decimals, so smaller differences do not count in the comparison.
std::string Describe(const ScreenQuad& quad, const Color& tint) {
    std::string out;
    for (const auto& corner : quad.corners)
        out += "(" + std::to_string(corner.x) + "," + std::to_string(corner.y) + ")";
    return out + " " + std::to_string(tint.r) + "," + std::to_string(tint.g) + "," +
           std::to_string(tint.b) + "," + std::to_string(tint.a) + "\n";
}

// What a list draws where: every quad of every item, in its colour.
std::string Drawn(const std::vector<DrawItem>& items) {
    std::string out;
    for (const auto& item : items) {
        // For a text item only the glyph quads are written, each with its own tint; the item's
        // quad is left out.
        if (item.kind != DrawItem::Kind::Text)
            out += Describe(item.quad, item.tint);
        for (const auto& glyph : item.glyphs)
            out += Describe(glyph.quad, glyph.tint);
    }
    return out;
}

// `change` and `after` must describe the same edit: one is applied to the drawn scene, the other
// to the Shape before building.
struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    Shape after;  // the shape the change leads to
};

// GoogleTest finds this function by its name and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class DrawListTest : public VornTest::UIFixture, public testing::WithParamInterface<Case> {};

// A change read once drawn must land where a scene built in its final shape
// draws: nothing kept from the frame before may show.
TEST_P(DrawListTest, ChangeDrawsAsAFreshScene) {
    const Case& c = GetParam();
    canvas->SetRenderMode(RenderMode::ScreenSpaceOverlay);
    Scene scene = Build(canvas, Shape{});
    // Drawing once before the change matters: it gives the engine the chance to keep data that the
    // change must then make stale.
    std::string before = Drawn(DrawList::ForCanvases({canvas}));
    c.change(scene);
    std::string changed = Drawn(DrawList::ForCanvases({canvas}));
    ASSERT_NE(before, changed) << c.name << ": the change shows nothing";

    // The old scene must be gone at once, or the next list would hold both scenes.
    Object::DestroyImmediate(scene.root->sceneObject());
    Scene fresh = Build(canvas, c.after);
    EXPECT_EQ(Drawn(DrawList::ForCanvases({canvas})), changed) << c.name;
}

// Starts from the default Shape, the one the test builds first, so a case names only the fields it
// changes.
Shape With(const std::function<void(Shape&)>& edit) {
    Shape shape;
    edit(shape);
    return shape;
}

INSTANTIATE_TEST_SUITE_P(
    Invalidation, DrawListTest,
    testing::Values(Case{"moved parent",
                         [](Scene& s) {
                             s.first->SetAnchoredPosition({-80, 30});
                         },
                         With([](Shape& shape) {
                             shape.firstPosition = {-80, 30};
                         })},
                    Case{"scaled parent",
                         [](Scene& s) {
                             // The box fills the 200 by 100 panel, so this scale draws it 400 by
                             // 50 without any change to the box itself.
                             s.first->SetLocalScale({2, 0.5f, 1});
                         },
                         With([](Shape& shape) {
                             shape.firstScale = {2, 0.5f, 1};
                         })},
                    Case{"turned parent",
                         [](Scene& s) { s.first->SetLocalRotation(Quaternion::Euler(0, 0, 30)); },
                         With([](Shape& shape) {
                             shape.firstRotation = Quaternion::Euler(0, 0, 30);
                         })},
                    Case{"reparented box", [](Scene& s) { s.box->SetParent(s.second, false); },
                         With([](Shape& shape) { shape.boxInSecond = true; })},
                    Case{"resized parent rect",
                         [](Scene& s) {
                             // The stretched box and label follow to 260 by 40, so a resize of the
                             // parent must also redraw what lies below it.
                             s.first->SetSizeDelta({260, 40});
                         },
                         With([](Shape& shape) {
                             shape.firstSize = {260, 40};
                         })},
                    Case{"changed text", [](Scene& s) { s.text->SetText("Hi there"); },
                         With([](Shape& shape) { shape.text = "Hi there"; })},
                    Case{"changed text colour",
                         [](Scene& s) {
                             s.text->SetColor({0.9f, 0.1f, 0.1f, 1});
                         },
                         With([](Shape& shape) {
                             shape.textColor = {0.9f, 0.1f, 0.1f, 1};
                         })},
                    Case{"changed font size", [](Scene& s) { s.text->SetFontSize(22); },
                         With([](Shape& shape) { shape.fontSize = 22; })}),
    [](const testing::TestParamInfo<Case>& info) {
        // Test names may hold only letters, digits and underscores, so "moved parent" becomes
        // "moved_parent".
        std::string name = info.param.name;
        for (auto& ch : name)
            ch = ch == ' ' ? '_' : ch;
        return name;
    });

}  // namespace
