/*
 * Checks how a transform combines scale, rotation and position through its parent, that Euler
 * angles survive a trip through a quaternion, and that destroying a parent destroys its child too.
 * Vectors are compared per axis within 1e-4, because the rotations leave small rounding errors.
 */
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"

using namespace Engine;

namespace {

void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
}

}  // namespace

TEST(Transform, WorldAndLocalSpacesCompose) {
    Player player;
    auto parent = SceneObject::Create("parent")->transform();
    auto child = SceneObject::Create("child")->transform();
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    parent->SetLocalScale({2, 2, 2});
    child->SetParent(parent, false);
    child->SetLocalPosition({1, 0, 0});
    // Scale applies first, then rotation, then translation: (1,0,0) doubles to (2,0,0), turns to
    // (0,2,0) and moves to (10,2,0).
    ExpectNear(child->position(), {10, 2, 0});
    ExpectNear(parent->InverseTransformPoint(child->position()), {1, 0, 0});
    child->SetPosition({10, 4, 0});
    // The same steps undone: the offset (0,4,0) turns back to (4,0,0) and halves to (2,0,0).
    ExpectNear(child->localPosition(), {2, 0, 0});

    auto other = SceneObject::Create("other")->transform();
    other->SetPosition({5, 5, 5});
    other->SetParent(parent);  // world position stays
    ExpectNear(other->position(), {5, 5, 5});
    ExpectNear(other->lossyScale(), {1, 1, 1});
    EXPECT_EQ(parent->childCount(), 2);
    EXPECT_EQ(other->GetSiblingIndex(), 1);
    other->SetAsFirstSibling();
    EXPECT_EQ(parent->GetChild(0), other);
    EXPECT_THROW(parent->GetChild(2), Vorn::IndexOutOfRangeException);
    // The child already sits below the parent, so this would close a loop in the hierarchy.
    EXPECT_THROW(parent->SetParent(child), Vorn::InvalidOperationException);
}

TEST(Transform, EulerAnglesRoundTrip) {
    struct Case {
        Vector3 euler;
    } cases[] = {{{0, 0, 0}}, {{30, 45, 60}}, {{10, 200, 350}}, {{0, 90, 0}}};
    for (const auto& c : cases) {
        Vector3 back = Quaternion::Euler(c.euler).eulerAngles();
        // Rotations are compared instead of angles, because different angle triples can describe
        // the same rotation.
        EXPECT_TRUE(Quaternion::Euler(back) == Quaternion::Euler(c.euler))
            << c.euler.x << "," << c.euler.y << "," << c.euler.z;
    }
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), {1, 0, 0});
}

TEST(Transform, DestroyingAParentTakesItsChildren) {
    Player player;
    auto parent = SceneObject::Create("parent");
    auto child = SceneObject::Create("child");
    child->transform()->SetParent(parent->transform());
    Object::DestroyImmediate(parent);
    EXPECT_TRUE(Object::IsNull(child));
    EXPECT_TRUE(player.sceneObjects().empty());
}
