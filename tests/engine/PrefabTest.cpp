// Prefabs: a file becomes a tree of scene objects with registered components
// and field values; live trees copy; dumps read back as the same tree.

#include <gtest/gtest.h>

#include "ContentFixture.h"
#include "engine/Quaternion.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/content/Prefab.h"
#include "engine/content/SceneSerializer.h"
#include "engine/content/Sprite.h"

using namespace Engine;
using namespace VornTest;

namespace {

// Fixture for prefab tests: it answers requests for sprite atlases and turns JSON written inside a
// test into a prefab. SetUp runs before each test, so each one starts with an empty list of
// requested atlases.
class PrefabTest : public ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        // Late binding: the atlas a sprite names is handed over by a listener.
        SpriteAtlasManager::atlasRequested().Add(
            Vorn::Delegate<void(std::string, SpriteAtlasManager::AtlasAction)>::FromCallable(
                [this](std::string tag, SpriteAtlasManager::AtlasAction action) {
                    // The tag is noted before the load is tried, so a request counts even when no
                    // atlas is found. In that case `action` is not called and the request stays
                    // unanswered.
                    requestedAtlases.push_back(tag);
                    if (auto atlas = Resources::Load<SpriteAtlas>("Atlas/" + tag))
                        action(atlas);
                }));
    }

    // Parses prefab text with a context that names the source and resolves assets through
    // Resources. Nothing is caught here, so a FormatException from ParsePrefab reaches the caller,
    // which the table of faulty files relies on.
    std::shared_ptr<Prefab> Parse(const std::string& json) {
        SceneSerializer::Context context;
        // The parser's messages start with this text, so the strings expected below have to begin
        // with the same "test.prefab.json: ".
        context.what = "test.prefab.json";
        context.loadAsset = [](const std::string& path, const Type& type) {
            return Resources::Load(path, type);
        };
        return std::make_shared<Prefab>(SceneSerializer::ParsePrefab(json, context));
    }

    // Tags in the order they were asked for, with repeats kept, so a second request for one atlas
    // would show up as a second entry.
    std::vector<std::string> requestedAtlases;
};

}  // namespace

TEST_F(PrefabTest, InstantiateBuildsTheTreeWithItsFields) {
    // The same checks run for each source of content, so the prefab has to come out alike wherever
    // it is loaded from.
    for (const auto& source : AllSources()) {
        SCOPED_TRACE(source.name);
        auto prefab = std::dynamic_pointer_cast<Prefab>(
            source.load("Prefabs/Window", Type::Of<SceneObject>()));
        // An ASSERT and not an EXPECT: the lines below dereference the prefab, so the test has to
        // stop here when the load or the cast gives null.
        ASSERT_TRUE(prefab);
        auto window = Object::Instantiate(prefab);
        EXPECT_EQ(window->name(), "Window(Clone)");
        EXPECT_TRUE(window->activeSelf());
        EXPECT_EQ(window->transform()->localPosition(), (Vector3{1, 2, 3}));
        EXPECT_EQ(window->transform()->localScale(), (Vector3{2, 2, 2}));
        auto mover = window->GetComponent<Mover>();
        ASSERT_TRUE(mover);
        EXPECT_EQ(mover->speed(), 2.5f);
        EXPECT_EQ(mover->speedAtAwake, 2.5f) << "fields are set before the object wakes";
        EXPECT_EQ(mover->label(), "go");
        EXPECT_EQ(mover->mode(), Mover::Mode::Fast);
        EXPECT_EQ(mover->points(), (std::vector<Vector3>{{0, 0, 0}, {1, 1, 1}}));
        ASSERT_TRUE(mover->icon());
        EXPECT_EQ(mover->icon()->name(), "gold");
        // This compares pointers, so an equal but separately loaded sprite would fail.
        EXPECT_EQ(mover->icon(), source.load("Icons/gold", Type::Of<Sprite>()))
            << "the same asset as a direct load";

        // The path starts below the window, so the window's own name is not part of it.
        auto icon = window->transform()->Find("Body/Icon");
        ASSERT_TRUE(icon);
        EXPECT_EQ(mover->target(), icon) << "a reference into the tree points into the copy";
        auto iconObject = icon->sceneObject();
        EXPECT_FALSE(iconObject->activeSelf());
        EXPECT_EQ(iconObject->tag(), "Respawn");
        EXPECT_EQ(iconObject->layer(), 5);
        auto iconMover = iconObject->GetComponent<Mover>();
        ASSERT_TRUE(iconMover);
        EXPECT_FALSE(iconMover->enabled());
        // The -1 is what `speedAtAwake` holds while the component has not woken. A woken one would
        // hold its speed, as the window's own mover does with 2.5.
        EXPECT_EQ(iconMover->speedAtAwake, -1) << "an inactive object does not wake";
        ASSERT_TRUE(iconMover->badge());
        EXPECT_EQ(iconMover->badge()->name(), "b");
        EXPECT_TRUE(iconMover->badge()->packed());

        // With a parent given, the position from the file is taken as local to that parent. It
        // stays (1, 2, 3) even though the parent is itself moved and scaled by 2.
        auto second = Object::Instantiate(prefab, window->transform());
        EXPECT_EQ(second->transform()->parent(), window->transform());
        EXPECT_NE(second->GetComponent<Mover>(), mover);
        EXPECT_EQ(second->transform()->localPosition(), (Vector3{1, 2, 3}));
        // Bundles opened for this source are dropped before the next source loads the same path.
        AssetBundle::UnloadAllAssetBundles(true);
    }
    // Checked after the loop, so the single entry covers all sources and both copies made from
    // each.
    EXPECT_EQ(requestedAtlases, std::vector<std::string>{"Main"})
        << "the atlas is asked for once; later it is known";
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// Two kinds of fault are told apart. Broken structure throws and gives no prefab, while a bad
// component, field or asset is only logged and the rest still loads.
TEST_F(PrefabTest, FileProblemsAreReportedWithTheirPlace) {
    struct Case {
        const char* name;
        std::string json;
        std::string failure;  // the FormatException, or empty when the prefab loads
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };
    // The first six rows expect an exception, the others expect a prefab plus messages. Messages
    // name the place in the tree: the root is "(root)" even when the file names it "a", and a
    // child goes by its name, as "c" does. An unknown field is a warning, while an unknown
    // component or an unusable value is an error.
    const Case cases[] = {
        {"not json", "{", "test.prefab.json: not valid JSON", {}, {}},
        {"not an object",
         "[]",
         "test.prefab.json: (root): an object must be a JSON object",
         {},
         {}},
        {"children not an array",
         R"({"children": {}})",
         "test.prefab.json: (root): \"children\" must be an array",
         {},
         {}},
        {"layer out of range",
         R"({"layer": 32})",
         "test.prefab.json: (root): \"layer\" must be 0..31",
         {},
         {}},
        {"component without type",
         R"({"components": [{}]})",
         "test.prefab.json: (root): a component needs a \"type\"",
         {},
         {}},
        {"deep tree", std::string(2000, '['), "test.prefab.json: nesting is too deep", {}, {}},
        {"unknown component",
         R"({"name": "a", "components": [{"type": "Nope"}]})",
         "",
         {"test.prefab.json: (root): unknown component type 'Nope'."},
         {}},
        {"unknown field",
         R"({"components": [{"type": "Test.Mover", "fields": {"sped": 1}}]})",
         "",
         {},
         {"test.prefab.json: (root): Test.Mover has no field 'sped'."}},
        {"wrong value kind",
         R"({"children": [{"name": "c", "components": [{"type": "Test.Mover", "fields": {"speed": "fast", "points": [[1, 2]]}}]}]})",
         "",
         {"test.prefab.json: c: Test.Mover: field 'speed' needs a number, not \"fast\".",
          "test.prefab.json: c: Test.Mover: field 'points' needs [x, y, z], not [1,2]."},
         {}},
        {"missing asset",
         R"({"components": [{"type": "Test.Mover", "fields": {"icon": {"asset": "Icons/none"}}}]})",
         "",
         {"test.prefab.json: (root): Test.Mover: field 'icon': the asset 'Icons/none' (Sprite) is "
          "missing."},
         {}},
        {"asset of another type",
         R"({"components": [{"type": "Test.Mover", "fields": {"icon": {"asset": "Texts/hello", "type": "TextAsset"}}}]})",
         "",
         {"test.prefab.json: (root): Test.Mover: field 'icon': the asset 'Texts/hello' is no "
          "Sprite."},
         {}},
        {"unknown sprite",
         R"({"components": [{"type": "Test.Mover", "fields": {"icon": {"atlas": "Main", "sprite": "z"}}}]})",
         "",
         {"test.prefab.json: (root): Test.Mover: field 'icon': the sprite atlas 'Main' has no "
          "sprite 'z'."},
         {}},
        {"second transform",
         R"({"components": [{"type": "Transform"}, {"type": "Transform"}]})",
         "",
         {"test.prefab.json: (root): a second transform (Transform) is ignored."},
         {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Messages from the previous row would otherwise be counted for this one.
        log->Clear();
        try {
            // No copy is built here, so the expected messages have to come from parsing alone.
            Parse(row.json);
            // Reached only when nothing was thrown, so a row that expects an exception fails here.
            EXPECT_EQ(row.failure, "") << "loaded";
        } catch (const Vorn::FormatException& e) {
            // Only the start of the message is compared, which leaves room for details after it.
            // For a row with an empty `failure` this compares "" with "" and passes, so the next
            // check is the one that catches an unexpected exception.
            EXPECT_EQ(std::string(e.what()).substr(0, row.failure.size()), row.failure) << e.what();
            EXPECT_FALSE(row.failure.empty()) << e.what();
        }
        // Rows that throw have empty lists, so a fault must not be both thrown and logged.
        EXPECT_EQ(Errors(), row.errors);
        EXPECT_EQ(log->Lines(LogType::Warning), row.warnings);
    }
}

// A `ref` names an object by its path in the tree. When the path leads nowhere the copy is still
// built, with the field left null and the message led by the object's name instead of the file's.
TEST_F(PrefabTest, AReferenceToAnObjectNotInTheTreeIsReportedWhenBuilt) {
    auto prefab = Parse(
        R"({"components": [{"type": "Test.Mover", "fields": {"target": {"ref": "Nowhere"}}}]})");
    auto object = Object::Instantiate(prefab);
    EXPECT_EQ(object->GetComponent<Mover>()->target(), nullptr);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{
                  "GameObject: Test.Mover: field 'target': no object 'Nowhere' in the tree."});
}

TEST_F(PrefabTest, ALiveTreeCopiesWithReferencesIntoTheCopy) {
    auto prefab = Resources::Load<Prefab>("Prefabs/Window");
    auto original = Object::Instantiate(prefab);
    // The file gives 2.5, so a 9 in the copy can only come from the live object and not from the
    // prefab.
    original->GetComponent<Mover>()->SetSpeed(9);
    auto outside = SceneObject::Create("outside");
    auto body = original->transform()->Find("Body");
    auto extra = body->sceneObject()->AddComponent<Mover>();
    // This target lies outside the tree being copied, unlike the window's own target, which is
    // inside it. The two must be treated differently below.
    extra->SetTarget(outside->transform());

    auto copy = Object::Instantiate(original);
    // The suffix is added to the current name, which already ends in "(Clone)".
    EXPECT_EQ(copy->name(), "Window(Clone)(Clone)");
    auto mover = copy->GetComponent<Mover>();
    EXPECT_EQ(mover->speed(), 9);
    // A live copy follows the same order as one from a file: fields first, then waking.
    EXPECT_EQ(mover->speedAtAwake, 9);
    EXPECT_EQ(mover->target(), copy->transform()->Find("Body/Icon")) << "remapped into the copy";
    auto copiedExtra = copy->transform()->Find("Body")->sceneObject()->GetComponent<Mover>();
    ASSERT_TRUE(copiedExtra);
    EXPECT_EQ(copiedExtra->target(), outside->transform()) << "a reference out of the tree is kept";
    EXPECT_FALSE(copy->transform()->Find("Body/Icon")->sceneObject()->activeSelf());

    // Copying a component copies the object it sits on and returns the matching component of the
    // copy. The argument is passed as a plain Object, so the result is cast back to Mover.
    auto copiedComponent =
        std::dynamic_pointer_cast<Mover>(Object::Instantiate(std::shared_ptr<Object>(extra)));
    ASSERT_TRUE(copiedComponent);
    EXPECT_EQ(copiedComponent->sceneObject()->name(), "Body(Clone)");
}

// The parent stands at (5, 0, 0), turned 90 degrees about x. The child's local (0, 2, 0) turns
// into (0, 0, 2), so it stands at (5, 0, 2) in the world, and the copy without a parent must stand
// there too.
TEST_F(PrefabTest, AChildCopiedToTheRootKeepsItsPlaceInTheWorld) {
    auto parent = SceneObject::Create("ground");
    parent->transform()->SetPosition({5, 0, 0});
    parent->transform()->SetRotation(Quaternion::Euler(90, 0, 0));
    auto child = SceneObject::Create("tile");
    // With `false` the world place is not preserved, and the local values set next are then
    // relative to the turned parent.
    child->transform()->SetParent(parent->transform(), false);
    child->transform()->SetLocalPosition({0, 2, 0});
    child->transform()->SetLocalScale({2, 2, 2});

    auto copy = Object::Instantiate(child);
    EXPECT_EQ(copy->transform()->parent(), nullptr);
    Vector3 at = copy->transform()->position(), up = copy->transform()->up();
    EXPECT_NEAR(at.x, 5, 1e-4f);
    EXPECT_NEAR(at.z, 2, 1e-4f) << "the parent's turn carries its y to z";
    EXPECT_NEAR(up.z, 1, 1e-4f) << "turned as the original is";
    EXPECT_EQ(copy->transform()->localScale().x, 2) << "its own scale";
    // Moved under the same parent keeping its world place, it is where the original is.
    copy->transform()->SetParent(parent->transform(), true);
    EXPECT_NEAR(copy->transform()->localPosition().y, 2, 1e-4f);
    EXPECT_NEAR(copy->transform()->localEulerAngles().x, 0, 1e-3f);
}

// The dump writes references as paths in the tree, assets by path and packed sprites by atlas, so
// the text alone is enough to build the tree again.
TEST_F(PrefabTest, ADumpReadsBackAsTheSameTree) {
    auto prefab = Resources::Load<Prefab>("Prefabs/Window");
    auto window = Object::Instantiate(prefab);
    std::string dump = SceneSerializer::Dump(*window);
    EXPECT_NE(dump.find("\"ref\": \"Body/Icon\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"asset\": \"Icons/gold\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"atlas\": \"Main\""), std::string::npos) << dump;
    auto again = Object::Instantiate(Parse(dump));
    // Instantiate has added another "(Clone)" to the dumped name. Without this the two dumps would
    // differ in that one word.
    again->SetName(window->name());
    // Comparing the two texts checks everything that a dump writes, without naming each field.
    EXPECT_EQ(SceneSerializer::Dump(*again), dump);
    EXPECT_EQ(again->GetComponent<Mover>()->icon(), window->GetComponent<Mover>()->icon());
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// Roots come in the order they were made, and a child comes after its parent. "child" starts as a
// root and is then moved under "second", so it must be listed there.
TEST_F(PrefabTest, TheSceneDumpListsEveryRoot) {
    SceneObject::Create("first");
    auto second = SceneObject::Create("second");
    SceneObject::Create("child")->transform()->SetParent(second->transform());
    std::string dump = SceneSerializer::Dump(*player->activeScene());
    EXPECT_NE(dump.find("\"name\": \"Main\""), std::string::npos);
    EXPECT_LT(dump.find("\"first\""), dump.find("\"second\""));
    EXPECT_LT(dump.find("\"second\""), dump.find("\"child\""));
}

// A new version of a prefab reaches its live copies in place: what the file
// changed is set, what it added is built (its references reach live objects),
// what it dropped goes; values the game set where the file did not change
// stay, and every handle the game holds stays good.
TEST_F(PrefabTest, ANewVersionUpdatesLiveCopiesInPlace) {
    auto prefab = Parse(R"({"name": "W", "components": [
        {"type": "Test.Mover", "fields": {"speed": 1, "label": "old"}}],
      "children": [
        {"name": "Keep", "components": [{"type": "Test.Mover", "fields": {"speed": 2}}]},
        {"name": "Gone"}]})");
    auto copy = Object::Instantiate(prefab);
    auto mover = copy->GetComponent<Mover>();
    // The label is "old" in both versions of the file, so this value must survive the update.
    mover->SetLabel("set by the game");
    auto keep = copy->transform()->Find("Keep")->sceneObject();
    auto gone = copy->transform()->Find("Gone")->sceneObject();
    auto keptMover = keep->GetComponent<Mover>();
    // The prefab keeps track of its live copies, which is how ReplaceContent can reach this one.
    ASSERT_EQ(prefab->instances().size(), 1u);

    // Against the first version, the root's speed goes from 1 to 5 and it gains a target. "New" is
    // put in front of "Keep", "Keep" gets layer 5 and a disabled mover with its speed unchanged,
    // and "Gone" is left out.
    prefab->ReplaceContent(Parse(R"({"name": "W", "components": [
        {"type": "Test.Mover", "fields": {"speed": 5, "label": "old", "target": {"ref": "Keep"}}}],
      "children": [
        {"name": "New", "tag": "Respawn", "components": [
          {"type": "Test.Mover", "fields": {"speed": 7, "target": {"ref": "Keep"}}}]},
        {"name": "Keep", "layer": 5, "components": [
          {"type": "Test.Mover", "enabled": false, "fields": {"speed": 2}}]}]})")
                               ->root());
    // A frame is run first, so the checks see the copy after the update and one step of the
    // player.
    player->Step(0.02f);
    EXPECT_EQ(copy->GetComponent<Mover>(), mover) << "the same component, changed in place";
    EXPECT_EQ(mover->speed(), 5);
    EXPECT_EQ(mover->label(), "set by the game") << "the file left the label as it was";
    EXPECT_EQ(mover->target(), keep->transform());
    EXPECT_EQ(copy->transform()->Find("Keep")->sceneObject(), keep);
    EXPECT_EQ(keep->layer(), 5);
    EXPECT_FALSE(keptMover->enabled());
    // The test still holds a pointer to the object, so the pointer itself is not null. IsNull
    // tells that the object behind it has been destroyed.
    EXPECT_TRUE(Object::IsNull(gone));
    auto added = copy->transform()->Find("New");
    ASSERT_TRUE(added);
    // The new child takes its place from the file, before "Keep", and is not simply appended.
    EXPECT_EQ(added->GetSiblingIndex(), 0);
    EXPECT_EQ(added->sceneObject()->tag(), "Respawn");
    auto addedMover = added->sceneObject()->GetComponent<Mover>();
    EXPECT_EQ(addedMover->speedAtAwake, 7) << "fields set before it woke";
    EXPECT_EQ(addedMover->target(), keep->transform());
    // Later copies are made from the new version.
    EXPECT_EQ(Object::Instantiate(prefab)->GetComponent<Mover>()->label(), "old");
    // The copy made on the line above counts as live although the test kept no handle to it.
    EXPECT_EQ(prefab->instances().size(), 2u);
}
