/*
 * Exercises scene helpers for timed waits, transforms, screen bounds, destruction, child sorting
 * and search, component reuse and layers. Nearly every test builds a Player, creates scene
 * objects, calls a helper and reads the objects back; engine time moves when the test steps the
 * player. Small local components stand in as wait hosts, search targets and recorders of
 * destruction. Screen size and layer names are set through static calls, so tests that change them
 * put them back before they end.
 */
#include "util/EngineExtensions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "engine/LayerMask.h"
#include "engine/Player.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "util/SceneObjectExtension.h"

using Engine::Behaviour;
using Engine::LayerMask;
using Engine::Object;
using Engine::Player;
using Engine::SceneObject;
using Engine::Transform;
using Engine::Vector3;
using Vorn::EngineExtensions;
using Vorn::SceneObjectExtension;

namespace {

// An empty component, there because the wait helpers need a component to run on and to end with.
class Host : public Behaviour {};

// An engine object that lives outside scenes, as tools hold them.
class ToolAsset : public Object {};

// Serves as a type to search for, and writes its object's name on destruction so that a test can
// compare the order.
class Marker : public Behaviour {
public:
    // Not owned: the vector must still exist whenever OnDestroy writes to it. Null turns recording
    // off.
    std::vector<std::string>* trace = nullptr;
    void OnDestroy() override {
        if (trace)
            trace->push_back(sceneObject()->name());
    }
};

// Appends the new object under `parent`, so children keep the order of the calls; the order checks
// below count on that.
std::shared_ptr<SceneObject> Child(const std::shared_ptr<SceneObject>& parent,
                                   const std::string& name) {
    auto child = SceneObject::Create(name);
    child->transform()->SetParent(parent->transform());
    return child;
}

// Reads the names in sibling order, so a comparison checks the order as well as the membership.
std::vector<std::string> ChildNames(const std::shared_ptr<Transform>& parent) {
    std::vector<std::string> names;
    for (const auto& child : parent->children())
        names.push_back(child->name());
    return names;
}

}  // namespace

TEST(EngineExtensions, WaitForSecondsExtRunsWhenFrameTimesAddUp) {
    struct Case {
        float duration;
        int expectedStep;  // 0: inside the call
    };
    const Case cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.25f, 1}, {0.5f, 2}, {0.6f, 3}, {0.75f, 3}};
    for (const auto& c : cases) {
        Player player;
        auto host = SceneObject::Create("host")->AddComponent<Host>();
        player.Step(0.25f);  // the frame the wait starts in counts too
        // -1 means not called yet. `step` is captured by reference and is still 0 during the call
        // itself, which is how an immediate callback shows up as 0.
        int calledAt = -1;
        int step = 0;
        EngineExtensions::WaitForSecondsExt(host, c.duration, [&] { calledAt = step; });
        // Five steps exceed the longest wait in the table, so a callback that never comes leaves
        // -1 and fails the check instead of looping on.
        for (step = 1; step <= 5 && calledAt < 0; ++step) {
            player.Step(0.25f);
        }
        EXPECT_EQ(calledAt, c.expectedStep) << "duration " << c.duration;
    }
}

// The count depends on frames alone, not on their length; zero or fewer frames run the callback
// inside the call.
TEST(EngineExtensions, WaitForNextFramesExtCountsFrames) {
    struct Case {
        int frames;
        int expectedStep;
    };
    const Case cases[] = {{-2, 0}, {0, 0}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        Player player;
        auto host = SceneObject::Create("host")->AddComponent<Host>();
        int calledAt = -1;
        int step = 0;
        EngineExtensions::WaitForNextFramesExt(host, c.frames, [&] { calledAt = step; });
        for (step = 1; step <= 5 && calledAt < 0; ++step) {
            player.Step(0.1f);
        }
        EXPECT_EQ(calledAt, c.expectedStep) << c.frames << " frames";
    }
}

// The host goes away before its two frames are up, and the callback must go with it. Four steps
// are enough for a surviving wait to show itself.
TEST(EngineExtensions, WaitEndsWithItsHost) {
    Player player;
    auto object = SceneObject::Create("host");
    auto host = object->AddComponent<Host>();
    bool called = false;
    EngineExtensions::WaitForNextFramesExt(host, 2, [&] { called = true; });
    Object::Destroy(object);
    for (int i = 0; i < 4; ++i)
        player.Step(0.1f);
    EXPECT_FALSE(called);
}

// The target starts with values far from the defaults so that a missing reset would show. The
// parent is neither scaled nor turned, so a zero local position puts the target exactly at the
// parent's world position.
TEST(EngineExtensions, IdentityTransformResetsUnderTheNewParent) {
    Player player;
    auto parent = SceneObject::Create("parent");
    parent->transform()->SetPosition({5, 6, 7});
    auto target = SceneObject::Create("target")->transform();
    target->SetPosition({1, 2, 3});
    target->SetLocalScale({2, 2, 2});
    target->SetLocalEulerAngles({0, 90, 0});
    EngineExtensions::IdentityTransform(parent->transform(), target, true);
    EXPECT_EQ(target->parent(), parent->transform());
    EXPECT_EQ(target->localPosition(), Vector3::zero());
    EXPECT_EQ(target->localScale(), Vector3::one());
    EXPECT_EQ(target->position(), (Vector3{5, 6, 7}));
}

// Both axes are compared strictly and z is ignored, hence the point at depth 1e6 counts as inside.
// The odd width matters: x = 640 lies outside a half of 640 but would lie inside 640.5.
TEST(EngineExtensions, IsInScreenComparesWithHalfTheScreen) {
    Engine::Screen::SetResolution(1281, 720);  // half width is 640: whole-number half
    struct Case {
        Vector3 p;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, 0}, true},     {{639.9f, 359.9f, 0}, true}, {{640, 0, 0}, false},
        {{-640, 0, 0}, false}, {{0, -360, 0}, false},       {{-639, -359, 1e6f}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EngineExtensions::IsInScreen(c.p), c.inside) << c.p.x << ", " << c.p.y;
    }
    // The overload for transforms judges the transform's position: 700 is beyond 640.
    Player player;
    auto t = SceneObject::Create("t")->transform();
    t->SetPosition({700, 0, 0});
    EXPECT_FALSE(EngineExtensions::IsInScreen(t));
    // The resolution was set through a static call, so the odd width would otherwise remain for
    // later tests.
    Engine::Screen::SetResolution(1280, 720);
}

TEST(EngineExtensions, DestroyObjectWhilePlayingAndInTools) {
    {
        // The enclosing block ends this player's life before the second half, which needs to run
        // with no player.
        Player player;
        auto now = SceneObject::Create("now");
        auto later = SceneObject::Create("later");
        EngineExtensions::DestroyObject(now, 0);
        EngineExtensions::DestroyObject(later, 1.0f);
        EngineExtensions::DestroyObject(nullptr, 0);
        player.Step(0.5f);
        EXPECT_TRUE(Object::IsNull(now));
        EXPECT_FALSE(Object::IsNull(later));
        // The total is now 1.1 seconds, past the delay of 1.0; at 0.5 the object still had to be
        // there.
        player.Step(0.6f);
        EXPECT_TRUE(Object::IsNull(later));
    }
    // With no player alive the object is destroyed at once, despite the delay of 5 seconds, and
    // its name is logged. `tool` still holds the pointer, so IsNull reports the destroyed state
    // and not an empty pointer.
    auto log = Engine::CaptureLogSink::Install();
    auto tool = std::make_shared<ToolAsset>();
    tool->SetName("tool object");
    EngineExtensions::DestroyObject(tool, 5.0f);
    EXPECT_TRUE(Object::IsNull(tool));
    EXPECT_EQ(log->Lines(), (std::vector<std::string>{"tool object"}));
}

// Letters are compared without case first, and lower case goes ahead on a tie, so "a" precedes
// "A". Digits compare as characters: "B10" comes before "b9" because '1' is less than '9'.
// Descending order is the exact reverse, ties included.
TEST(EngineExtensions, SortsChildrenByNameBothWays) {
    Player player;
    auto parent = SceneObject::Create("parent");
    for (const char* name : {"b", "A", "C", "a", "B10", "b9"})
        Child(parent, name);
    EngineExtensions::TransformSortChildsByName(parent->transform(), true);
    EXPECT_EQ(ChildNames(parent->transform()),
              (std::vector<std::string>{"a", "A", "b", "B10", "b9", "C"}));
    EngineExtensions::TransformSortChildsByName(parent->transform(), false);
    EXPECT_EQ(ChildNames(parent->transform()),
              (std::vector<std::string>{"C", "b9", "B10", "b", "A", "a"}));
}

// The walk includes the starting object, passes through "a" although it has no Marker, and enters
// the inactive "b". It goes depth first: a walk level by level would list "b" before "a1".
TEST(EngineExtensions, FindAllChildWalksParentFirstIncludingInactive) {
    Player player;
    auto root = SceneObject::Create("root");
    root->AddComponent<Marker>();
    auto a = Child(root, "a");
    auto a1 = Child(a, "a1");
    a1->AddComponent<Marker>();
    auto b = Child(root, "b");
    b->AddComponent<Marker>();
    b->SetActive(false);
    std::vector<std::string> names;
    for (const auto& marker : EngineExtensions::FindAllChild<Marker>(root->transform())) {
        names.push_back(marker->sceneObject()->name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"root", "a1", "b"}));
}

// The second call must return the same instance, switched on again, and leave a single component
// on the object.
TEST(EngineExtensions, UniqueAddComponentReusesAndReEnables) {
    Player player;
    auto object = SceneObject::Create("o");
    auto added = EngineExtensions::UniqueAddComponent<Marker>(object);
    added->SetEnabled(false);
    auto again = EngineExtensions::UniqueAddComponent<Marker>(object);
    EXPECT_EQ(again, added);
    EXPECT_TRUE(again->enabled());
    EXPECT_EQ(object->GetComponents<Marker>().size(), 1u);
}

// The last argument chooses between the object alone and its whole subtree. The inactive child
// does not stop the descent, so the grandchild changes too.
TEST(SceneObjectExtension, SetLayerIntOnObjectOrEverythingBelow) {
    Player player;
    auto root = SceneObject::Create("root");
    auto child = Child(root, "child");
    auto grandChild = Child(child, "grandChild");
    child->SetActive(false);
    SceneObjectExtension::SetLayerInt(root, 5, false);
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(child->layer(), 0);
    SceneObjectExtension::SetLayerInt(root, 16, true);
    EXPECT_EQ(root->layer(), 16);
    EXPECT_EQ(child->layer(), 16);
    EXPECT_EQ(grandChild->layer(), 16);
}

// The name is resolved to its number first: "UI" is built in as 5, "Map" has just been given 9.
// Unknown and empty names throw before any layer is written.
TEST(SceneObjectExtension, SetLayerByTheLayersName) {
    Player player;
    auto root = SceneObject::Create("root");
    auto child = Child(root, "child");
    LayerMask::SetLayerName(9, "Map");
    SceneObjectExtension::SetLayer(root, "UI", false);
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(child->layer(), 0);
    SceneObjectExtension::SetLayer(root, "Map", true);
    EXPECT_EQ(root->layer(), 9);
    EXPECT_EQ(child->layer(), 9);
    EXPECT_THROW(SceneObjectExtension::SetLayer(root, "Nowhere", true), Vorn::ArgumentException);
    EXPECT_THROW(SceneObjectExtension::SetLayer(root, "", true), Vorn::ArgumentException);
    EXPECT_EQ(root->layer(), 9) << "a failed call changes nothing";
    // Names outlast the test. "Map" left on layer 9 would break the next test, which expects the
    // name to be free and then gives it to layer 8.
    LayerMask::ResetUserLayers();
}

// A failed lookup does not throw: an unknown name gives -1, and an unnamed or out-of-range number
// gives an empty string. Naming is stricter and throws for a name in use, a built-in layer or a
// number past 31. An empty name frees the layer again.
TEST(LayerMask, BuiltInAndProjectLayerNames) {
    struct Row {
        const char* name;
        int layer;
    } builtIn[] = {
        {"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"UI", 5}};
    for (const auto& row : builtIn) {
        EXPECT_EQ(LayerMask::NameToLayer(row.name), row.layer) << row.name;
        EXPECT_EQ(LayerMask::LayerToName(row.layer), row.name) << row.name;
    }
    EXPECT_EQ(LayerMask::NameToLayer("Map"), -1);
    EXPECT_EQ(LayerMask::LayerToName(3), "");
    EXPECT_EQ(LayerMask::LayerToName(32), "");
    LayerMask::SetLayerName(8, "Map");
    EXPECT_EQ(LayerMask::NameToLayer("Map"), 8);
    EXPECT_THROW(LayerMask::SetLayerName(9, "Map"), Vorn::ArgumentException)
        << "one name, one layer";
    EXPECT_THROW(LayerMask::SetLayerName(5, "Menu"), Vorn::ArgumentOutOfRangeException)
        << "built-in";
    EXPECT_THROW(LayerMask::SetLayerName(32, "Far"), Vorn::ArgumentOutOfRangeException);
    LayerMask::SetLayerName(8, "");
    EXPECT_EQ(LayerMask::NameToLayer("Map"), -1) << "unnamed again";
    LayerMask::ResetUserLayers();
}

TEST(SceneObjectExtension, DestroyChildrenFromLastToFirstAtOnce) {
    Player player;
    std::vector<std::string> trace;
    auto root = SceneObject::Create("root");
    for (const char* name : {"first", "second", "third"}) {
        Child(root, name)->AddComponent<Marker>()->trace = &trace;
    }
    // No step follows, so the children must be destroyed and their OnDestroy calls finished by the
    // time this returns.
    SceneObjectExtension::DestroyChildren(root);
    EXPECT_EQ(trace, (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_EQ(root->transform()->childCount(), 0);
    EXPECT_FALSE(Object::IsNull(root));
}
