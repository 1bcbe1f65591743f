// Scenes by name from the app package and from loaded bundles: single and
// additive loads, synchronous and asynchronous, and unloads.

#include <gtest/gtest.h>

#include "ContentFixture.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/content/SceneManager.h"
#include "engine/content/Sprite.h"

using namespace Engine;
using namespace VornTest;

namespace {

// Gives the scene tests readable snapshots of what is loaded. Both helpers turn live state into
// lists of names, so one comparison checks the count, the names and the order together. The player
// that steps frames and the list of logged errors come from the base fixture.
class SceneManagerTest : public ContentTest {
protected:
    // The scene is dereferenced at once, so callers assert that the load succeeded before they
    // call this. Children are left out: Town gives Ground and Sky, while Sun is reached through
    // Sky.
    static std::vector<std::string> Roots(const std::shared_ptr<Scene>& scene) {
        std::vector<std::string> names;
        for (const auto& root : scene->GetRootGameObjects())
            names.push_back(root->name());
        return names;
    }
    // Names come in index order, so a scene added later is expected after the earlier ones.
    static std::vector<std::string> Scenes() {
        std::vector<std::string> names;
        for (int i = 0; i < SceneManager::sceneCount(); ++i)
            names.push_back(SceneManager::GetSceneAt(i)->name());
        return names;
    }
};

struct SceneSource {
    const char* name;
    bool fromBundle;
};
// The same checks run for both sources, so a scene from a bundle has to behave like one from the
// app package.
const SceneSource SCENE_SOURCES[] = {{"app package", false}, {"bundle", true}};

}  // namespace

TEST_F(SceneManagerTest, SingleAndAdditiveLoadsFromEverySource) {
    for (const auto& source : SCENE_SOURCES) {
        SCOPED_TRACE(source.name);
        if (source.fromBundle) {
            ASSERT_TRUE(AssetBundle::LoadFromFile(GameContent::Get().bundle.string()));
            EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles()[0]->isStreamedSceneAssetBundle());
        }
        // Two objects outside the loaded scenes: the one marked with DontDestroyOnLoad must
        // survive the single load, the other must go.
        auto keeper = SceneObject::Create("keeper");
        Object::DontDestroyOnLoad(keeper);
        SceneObject::Create("loose");

        auto town = SceneManager::LoadScene("Town");
        ASSERT_TRUE(town);
        EXPECT_EQ(town->name(), "Town");
        EXPECT_EQ(SceneManager::GetActiveScene(), town);
        EXPECT_EQ(Scenes(), std::vector<std::string>{"Town"});
        EXPECT_EQ(Roots(town), (std::vector<std::string>{"Ground", "Sky"}));
        EXPECT_EQ(SceneObject::Find("loose"), nullptr) << "a single load replaces the scenes";
        EXPECT_TRUE(SceneObject::Find("keeper"));
        auto ground = SceneObject::Find("Ground")->GetComponent<Mover>();
        EXPECT_EQ(ground->speedAtAwake, 3);
        ASSERT_TRUE(ground->icon());
        EXPECT_EQ(ground->icon()->name(), "gold") << "assets come from the scene's own source";
        EXPECT_TRUE(SceneObject::Find("Sky/Sun"));

        // Asked for in lower case, the scene still reports its stored name, Arena.
        auto arena = SceneManager::LoadScene("arena", LoadSceneMode::Additive);
        ASSERT_TRUE(arena);
        EXPECT_EQ(Scenes(), (std::vector<std::string>{"Town", "Arena"}));
        EXPECT_EQ(SceneManager::GetActiveScene(), town)
            << "an additive load keeps the active scene";
        EXPECT_EQ(Roots(arena), std::vector<std::string>{"Pit"});
        EXPECT_EQ(SceneObject::Find("Pit")->scene(), arena);

        // The keeper outlives scene loads by design, so it is destroyed by hand; otherwise the
        // next pass would begin with the old one still there.
        Object::DestroyImmediate(keeper);
        AssetBundle::UnloadAllAssetBundles(true);
        // A single load drops Town, so the next pass starts from another scene and its own load of
        // Town has something to replace.
        SceneManager::LoadScene("Arena");
    }
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(SceneManagerTest, ScenesAreFoundByNameOrPathIgnoringCase) {
    // A bare name and a path with its folder both match, in any mix of case.
    for (const char* name : {"Town", "town", "scenes/Town", "SCENES/TOWN"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SceneManager::CanLoad(name));
    }
    EXPECT_FALSE(SceneManager::CanLoad("Nowhere"));
    AssetBundle::LoadFromFile(GameContent::Get().bundle.string());
    EXPECT_TRUE(SceneManager::CanLoad("Scenes/Arena"));
}

TEST_F(SceneManagerTest, AsynchronousLoadBuildsTheSceneInTheNextFrame) {
    // The call only hands back an operation; objects appear during the next step. Until then the
    // operation isn't done and Ground can't be found.
    auto operation = SceneManager::LoadSceneAsync("Town", LoadSceneMode::Additive);
    ASSERT_TRUE(operation);
    EXPECT_FALSE(operation->isDone());
    EXPECT_EQ(SceneObject::Find("Ground"), nullptr);
    player->Step(0.02f);
    EXPECT_TRUE(operation->isDone());
    EXPECT_TRUE(SceneObject::Find("Ground"));
    EXPECT_EQ(Scenes(), (std::vector<std::string>{"Main", "Town"}));
}

TEST_F(SceneManagerTest, UnloadByNameGoesInTheNextFrameAndUnknownNamesGiveNothing) {
    SceneManager::LoadScene("Town", LoadSceneMode::Additive);
    EXPECT_EQ(SceneManager::UnloadSceneAsync("Nowhere"), nullptr);
    // The unload is deferred like an asynchronous load, so Ground can still be found until the
    // step. An unknown name gives null instead of an operation that never finishes.
    auto operation = SceneManager::UnloadSceneAsync("Town");
    ASSERT_TRUE(operation);
    EXPECT_TRUE(SceneObject::Find("Ground"));
    player->Step(0.02f);
    EXPECT_TRUE(operation->isDone());
    EXPECT_EQ(SceneObject::Find("Ground"), nullptr);
    EXPECT_EQ(Scenes(), std::vector<std::string>{"Main"});
}

TEST_F(SceneManagerTest, AMissingSceneIsReported) {
    EXPECT_EQ(SceneManager::LoadScene("Nowhere"), nullptr);
    // The asynchronous call fails at once too, with null and no pending operation. Each of the two
    // calls logs its own error, hence the same line twice.
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    std::string line =
        "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or "
        "the AssetBundle "
        "has not been loaded.";
    EXPECT_EQ(Errors(), (std::vector<std::string>{line, line}));
    EXPECT_EQ(Scenes(), std::vector<std::string>{"Main"}) << "nothing was unloaded";
}

TEST_F(SceneManagerTest, ABrokenSceneFileLeavesTheLoadedScenes) {
    fs::path folder = ScratchFolder("engine-broken-scene");
    AssetBundleWriter writer("broken");
    // Valid JSON with a wrong type: the name is a number. The bundle itself loads, and the mistake
    // shows only when the scene is read.
    std::string text = R"({"objects": [{"name": 1}]})";
    writer.Add("Scenes/Broken.scene.json", std::vector<std::uint8_t>(text.begin(), text.end()));
    writer.Write((folder / "broken").string());
    ASSERT_TRUE(AssetBundle::LoadFromFile((folder / "broken").string()));
    SceneObject::Create("stays");
    // The scene must be read before the old ones are dropped, or a bad file would leave the player
    // with nothing loaded.
    EXPECT_EQ(SceneManager::LoadScene("Broken"), nullptr);
    EXPECT_TRUE(SceneObject::Find("stays"));
    ASSERT_EQ(Errors().size(), 1u);
    // The message leads to the mistake: bundle, asset path, index of the object in the list, then
    // the field.
    EXPECT_EQ(
        Errors()[0],
        "the AssetBundle 'broken': assets/Scenes/Broken.scene.json: #0: \"name\" must be a string");
}
