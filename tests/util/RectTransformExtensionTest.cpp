/*
 * Checks that normalizing a rect transform stretches it over its parent, and that world corners
 * come out in the expected order. Corners are compared as world positions, so leftover anchors or
 * offsets would show.
 */
#include "util/RectTransformExtension.h"

#include <gtest/gtest.h>

#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "util/Utility.h"

using Engine::Player;
using Engine::SceneObject;
using Engine::UI::RectTransform;

namespace {

// The unchecked cast holds because the object is created with RectTransform as its transform type.
std::shared_ptr<RectTransform> Rect(const char* name) {
    return std::static_pointer_cast<RectTransform>(
        SceneObject::Create<RectTransform>(name)->transform());
}

// Compares corner by corner, so the order counts as well; z is left out.
void ExpectSameCorners(const std::array<Engine::Vector3, 4>& a,
                       const std::array<Engine::Vector3, 4>& b) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-4f) << "corner " << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1e-4f) << "corner " << i;
    }
}

}  // namespace

// The child starts with uneven anchors, pivot, size and offset, each of which could shift the
// result if it were kept.
TEST(RectTransformExtension, NormalizedRectFillsItsParent) {
    Player player;
    auto parent = Rect("parent");
    parent->SetSizeDelta({200, 100});
    parent->SetPosition({10, 20, 0});
    auto child = Rect("child");
    child->SetParent(parent, false);
    child->SetAnchorMin({0.1f, 0.6f});
    child->SetAnchorMax({0.3f, 0.9f});
    child->SetPivot({0.2f, 0.7f});
    child->SetSizeDelta({30, 40});
    child->SetAnchoredPosition({5, 6});

    Vorn::RectTransformExtension::NormalizeRectTransform(child);
    EXPECT_EQ(child->anchorMin(), (Engine::Vector2{0, 0}));
    EXPECT_EQ(child->anchorMax(), (Engine::Vector2{1, 1}));
    EXPECT_NEAR(child->rect().width, 200, 1e-4f);
    EXPECT_NEAR(child->rect().height, 100, 1e-4f);
    ExpectSameCorners(child->GetWorldCorners(), parent->GetWorldCorners());
}

// The rect extends evenly around its position: 100 ± 20 and 50 ± 10. Corners run from bottom left
// through top left and top right to bottom right; null gives an empty optional.
TEST(Utility, WorldCornersOfARectTransform) {
    Player player;
    auto rect = Rect("r");
    rect->SetSizeDelta({40, 20});
    rect->SetPosition({100, 50, 0});
    auto corners = Vorn::Utility::GetWorldCorners(rect);
    ASSERT_TRUE(corners.has_value());
    ExpectSameCorners(*corners, {Engine::Vector3{80, 40, 0}, Engine::Vector3{80, 60, 0},
                                 Engine::Vector3{120, 60, 0}, Engine::Vector3{120, 40, 0}});
    EXPECT_FALSE(Vorn::Utility::GetWorldCorners(nullptr).has_value());
}
