// Loading content by path from every source that holds it: the app package's
// resources and an asset bundle built from the same tree.

#include <gtest/gtest.h>

#include "ContentFixture.h"
#include "engine/Behaviour.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/content/AssetBundleManifest.h"
#include "engine/content/Prefab.h"
#include "engine/content/Sprite.h"
#include "engine/content/TextAsset.h"
#include "engine/content/Texture2D.h"
#include "support/StepUntil.h"

using namespace Engine;
using namespace VornTest;

namespace {

struct LoadCase {
    const char* name;
    const char* key;
    const Type& type;
    // Empty when the load must give nothing; else a description the loaded object must match.
    std::string expected;
};

// Turns a loaded object into one line with its kind and the properties the tests compare, by
// trying each type in turn. A null object gives an empty string, which matches the rows that
// expect nothing, and a type not tried here falls back to ToString.
std::string Describe(const std::shared_ptr<Object>& object) {
    if (!object)
        return "";
    if (auto text = std::dynamic_pointer_cast<TextAsset>(object))
        return "TextAsset '" + text->text() + "'";
    if (auto texture = std::dynamic_pointer_cast<Texture2D>(object)) {
        return "Texture2D " + texture->name() + " " + std::to_string(texture->width()) + "x" +
               std::to_string(texture->height()) + " " + ToString(texture->format()) + " mips " +
               std::to_string(texture->mipmapCount());
    }
    if (auto sprite = std::dynamic_pointer_cast<Sprite>(object)) {
        // The rect's sides are cast because to_string would print a float 8 as 8.000000.
        return "Sprite " + sprite->name() + " " +
               std::to_string(static_cast<int>(sprite->rect().width)) + "x" +
               std::to_string(static_cast<int>(sprite->rect().height)) + " of " +
               sprite->texture()->name();
    }
    if (auto atlas = std::dynamic_pointer_cast<SpriteAtlas>(object)) {
        return "SpriteAtlas " + atlas->tag() + " sprites " + std::to_string(atlas->spriteCount());
    }
    if (auto prefab = std::dynamic_pointer_cast<Prefab>(object)) {
        return "Prefab " + prefab->name() + " children " +
               std::to_string(prefab->root().children.size());
    }
    return object->ToString();
}

// The type asked for picks among files that share a path: Icons/gold gives the texture, a sprite
// over it or the text beside it, and asking for any Object gives the texture. A path with no file
// and a path whose files have no such type both give nothing.
const LoadCase LOAD_CASES[] = {
    {"text file", "Texts/hello", Type::Of<TextAsset>(), "TextAsset 'Hello, Vorn'"},
    {"json file as any object", "Texts/config", Type::Of<Object>(),
     "TextAsset '{\"key\": \"value\"}\n'"},
    {"png as any object", "Icons/gold", Type::Of<Object>(), "Texture2D gold 8x4 RGBA32 mips 1"},
    {"png as texture base class", "Icons/gold", Type::Of<Texture>(),
     "Texture2D gold 8x4 RGBA32 mips 1"},
    {"png as sprite", "Icons/gold", Type::Of<Sprite>(), "Sprite gold 8x4 of gold"},
    {"text beside a png of the same name", "Icons/gold", Type::Of<TextAsset>(),
     "TextAsset 'gold coins'"},
    {"sprite atlas", "Atlas/Main", Type::Of<SpriteAtlas>(), "SpriteAtlas Main sprites 2"},
    {"raw compressed texture", "Textures/blocks", Type::Of<Texture2D>(),
     "Texture2D blocks 8x8 DXT1 mips 2"},
    {"prefab as GameObject", "Prefabs/Window", Type::Of<SceneObject>(), "Prefab Window children 1"},
    {"missing path", "Texts/nothing", Type::Of<Object>(), ""},
    {"type no file of the path has", "Texts/hello", Type::Of<Sprite>(), ""},
};

class ContentLoadTest : public ContentTest {};

}  // namespace

TEST_F(ContentLoadTest, EveryKindLoadsFromEverySource) {
    for (const auto& source : AllSources()) {
        for (const auto& row : LOAD_CASES) {
            SCOPED_TRACE(source.name + ": " + row.name);
            auto object = source.load(row.key, row.type);
            EXPECT_EQ(Describe(object), row.expected);
            if (object) {
                EXPECT_TRUE(row.type.IsInstance(*object));
            }
        }
        // The bundle source leaves its bundle loaded, and the fixture's TearDown does not unload
        // it.
        AssetBundle::UnloadAllAssetBundles(true);
    }
    // Loads that find nothing must stay silent too: the two rows with an empty expectation are
    // part of this run.
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// Resources refuse the extension and the bare file name, while a bundle takes the path with or
// without extension, the file name alone and other letter case.
TEST_F(ContentLoadTest, ResourcesTakePathsWithoutExtensionBundlesAlsoNamesAndFileNames) {
    EXPECT_EQ(Resources::Load("Texts/hello.txt"), nullptr);
    EXPECT_EQ(Resources::Load("hello"), nullptr);
    auto bundle = AssetBundle::LoadFromFile(GameContent::Get().bundle.string());
    ASSERT_TRUE(bundle);
    for (const char* name :
         {"Texts/hello.txt", "Texts/hello", "hello", "HELLO", "hello.txt", "texts/HELLO.TXT"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Describe(bundle->LoadAsset(name)), "TextAsset 'Hello, Vorn'");
    }
    EXPECT_TRUE(bundle->Contains("Hello"));
    // A folder is not an asset, even though paths in the bundle begin with it.
    EXPECT_FALSE(bundle->Contains("Texts"));
}

// Shared pointers compare by address, so these checks ask for the very same object and not for an
// equal one.
TEST_F(ContentLoadTest, ALoadedAssetIsHandedOutAgainAndShared) {
    for (const auto& source : AllSources()) {
        SCOPED_TRACE(source.name);
        auto texture = source.load("Icons/gold", Type::Of<Texture2D>());
        ASSERT_TRUE(texture);
        EXPECT_EQ(source.load("Icons/gold", Type::Of<Texture2D>()), texture);
        auto sprite =
            std::dynamic_pointer_cast<Sprite>(source.load("Icons/gold", Type::Of<Sprite>()));
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->texture(), texture) << "the sprite shares its PNG's texture";
        auto atlas = std::dynamic_pointer_cast<SpriteAtlas>(
            source.load("Atlas/Main", Type::Of<SpriteAtlas>()));
        ASSERT_TRUE(atlas);
        EXPECT_EQ(atlas->texture(), source.load("Atlas/Main", Type::Of<Texture2D>()))
            << "the atlas's texture is the PNG beside it";
        auto b = atlas->GetSprite("b");
        ASSERT_TRUE(b);
        EXPECT_EQ(b->rect(), (Rect{32, 0, 32, 16}));
        EXPECT_EQ(b->pivot(), (Vector2{0, 16}));
        EXPECT_EQ(b->border(), (Vector4{2, 3, 4, 5}));
        EXPECT_EQ(b->pixelsPerUnit(), 50);
        EXPECT_TRUE(b->packed());
        // A name the atlas does not have gives null rather than some default sprite.
        EXPECT_EQ(atlas->GetSprite("c"), nullptr);
        AssetBundle::UnloadAllAssetBundles(true);
    }
}

TEST_F(ContentLoadTest, PixelsKeepTheirPlaceBottomRowFirst) {
    auto texture = Resources::Load<Texture2D>("Icons/gold");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetPixel(0, 0), Color::white());
    Color gold = texture->GetPixel(1, 0);
    // The tolerance is below 1 / 255 = 0.0039, so a channel that is off by a single step fails.
    // Green 200 is 0.784.
    EXPECT_NEAR(gold.r, 1.0f, 1e-3);
    EXPECT_NEAR(gold.g, 200 / 255.0f, 1e-3);
    EXPECT_NEAR(gold.b, 0.0f, 1e-3);
}

// The loader holds what it loaded until a sweep finds no other holder. Weak pointers watch the
// text and the texture without counting as holders; only the sprite is held by the test.
TEST_F(ContentLoadTest, UnusedAssetsGoAndHeldOnesStay) {
    for (const auto& source : AllSources()) {
        SCOPED_TRACE(source.name);
        auto sprite = source.load("Icons/gold", Type::Of<Sprite>());
        // The returned pointer dies with this statement, so from here on only the loader keeps the
        // text alive.
        std::weak_ptr<Object> text = source.load("Texts/hello", Type::Of<TextAsset>());
        std::weak_ptr<Object> texture = source.load("Icons/gold", Type::Of<Texture2D>());
        EXPECT_FALSE(text.expired());
        Resources::UnloadUnusedAssets();
        EXPECT_TRUE(text.expired()) << "nothing held the text";
        EXPECT_FALSE(texture.expired()) << "the held sprite holds its texture";
        std::weak_ptr<Object> weakSprite = sprite;
        sprite.reset();
        // Once the sprite is let go, one call has to free it and then the texture that it alone
        // still used. A single pass that looked at the texture first would leave it behind.
        Resources::UnloadUnusedAssets();
        EXPECT_TRUE(weakSprite.expired());
        EXPECT_TRUE(texture.expired())
            << "the texture goes in the same sweep as the sprite that held it";
        AssetBundle::UnloadAllAssetBundles(true);
    }
    EXPECT_EQ(Resources::heldAssetCount(), 0u);
}

// While a live reload watches, a prefab stays held as long as copies of it live.
TEST_F(ContentLoadTest, AWatchKeepsPrefabsWithLiveCopies) {
    // Each row drops the test's own pointer to the prefab while a copy lives, so the prefab
    // survives the first sweep only if the setting is on.
    struct Row {
        const char* name;
        bool keep;
    } rows[] = {{"not watched", false}, {"watched", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Resources::SetKeepPrefabsWithCopies(row.keep);
        auto prefab = Resources::Load<Prefab>("Prefabs/Window");
        std::weak_ptr<Prefab> held = prefab;
        auto copy = Object::Instantiate(prefab);
        prefab.reset();
        Resources::UnloadUnusedAssets();
        EXPECT_EQ(!held.expired(), row.keep);
        Object::Destroy(copy);
        // The destroyed copy stops counting once a frame has run. The local variable copy is still
        // in scope during the second sweep, so what matters is that the object was destroyed, not
        // that nothing points at it.
        player->Step(0.02f);
        Resources::UnloadUnusedAssets();
        EXPECT_TRUE(held.expired());
        EXPECT_EQ(Resources::heldAssetCount(), 0u);
    }
    // The setting outlives the test and TearDown does not put it back.
    Resources::SetKeepPrefabsWithCopies(false);
}

// In lockstep a request is still pending after LoadAsync and completes in the next Step, here
// frame 1. The recorded list shows both that the handler ran in that frame and that it ran once.
TEST_F(ContentLoadTest, AsynchronousLoadCompletesInTheNextFrame) {
    auto request = Resources::LoadAsync("Texts/hello", Type::Of<TextAsset>());
    ASSERT_TRUE(request);
    std::vector<int> completedAt;
    request->AddCompleted([&](AsyncOperation&) { completedAt.push_back(Time::frameCount()); });
    EXPECT_FALSE(request->isDone());
    EXPECT_LT(request->progress(), 1.0f);
    player->Step(0.02f);
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->progress(), 1.0f);
    EXPECT_EQ(completedAt, std::vector<int>{1});
    EXPECT_EQ(Describe(request->asset()), "TextAsset 'Hello, Vorn'");
    EXPECT_EQ(request->asset(), Resources::Load("Texts/hello", Type::Of<TextAsset>()));
}

// Calling asset() on a pending request finishes the load and runs the handlers before it returns,
// so reading early gives the sprite and not null. The later Step must not complete the request
// again.
TEST_F(ContentLoadTest, ReadingAPendingResultCompletesItAtOnce) {
    auto request = Resources::LoadAsync("Icons/gold", Type::Of<Sprite>());
    int completions = 0;
    request->AddCompleted([&](AsyncOperation&) { ++completions; });
    auto sprite = request->asset();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Describe(sprite), "Sprite gold 8x4 of gold");
    player->Step(0.02f);
    EXPECT_EQ(completions, 1) << "a completed request does not complete again";
    bool lateHandler = false;
    request->AddCompleted([&](AsyncOperation&) { lateHandler = true; });
    EXPECT_TRUE(lateHandler) << "a handler added after completion runs at once";
}

// A load that finds nothing still completes, so whoever waits on it goes on and has to check the
// asset for null.
TEST_F(ContentLoadTest, AMissingPathCompletesWithNothing) {
    auto request = Resources::LoadAsync("Texts/nothing");
    player->Step(0.02f);
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->asset(), nullptr);
}

// Priorities 0, 2, 1, 2 in request order complete as 2, 2, 1, 0. The two at 2 keep the order they
// were made in, so Icons/gold comes before Atlas/Main.
TEST_F(ContentLoadTest, RequestsOfOneFrameCompleteHigherPriorityFirst) {
    std::vector<std::string> order;
    struct Row {
        const char* key;
        int priority;
    };
    const Row rows[] = {
        {"Texts/hello", 0}, {"Icons/gold", 2}, {"Texts/config", 1}, {"Atlas/Main", 2}};
    std::vector<std::shared_ptr<ResourceRequest>> requests;
    for (const auto& row : rows) {
        auto request = Resources::LoadAsync(row.key);
        request->SetPriority(row.priority);
        // The key is copied into the handler, while order is captured by reference and has to
        // outlive the Step.
        request->AddCompleted(
            [&order, key = std::string(row.key)](AsyncOperation&) { order.push_back(key); });
        requests.push_back(request);
    }
    player->Step(0.02f);
    EXPECT_EQ(order, (std::vector<std::string>{"Icons/gold", "Atlas/Main", "Texts/config",
                                               "Texts/hello"}));
}

// A chain of requests, each made in the handler of the one before, moves one link per frame: the
// first completes in frame 1 and the second in frame 2, not both inside one Step.
TEST_F(ContentLoadTest, ARequestMadeWhileCompletingWaitsForTheNextFrame) {
    std::shared_ptr<ResourceRequest> second;
    auto first = Resources::LoadAsync("Texts/hello");
    first->AddCompleted([&](AsyncOperation&) { second = Resources::LoadAsync("Texts/config"); });
    player->Step(0.02f);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isDone());
    player->Step(0.02f);
    EXPECT_TRUE(second->isDone());
}

namespace {
class Awaiter : public Behaviour {
public:
    std::vector<std::string> trace;
    // Runs up to the co_await inside StartCoroutine and goes on once the request is done. The cast
    // result is used without a null check, so the key has to name a text that exists.
    Coroutine Load() {
        trace.push_back("start " + std::to_string(Time::frameCount()));
        auto request = Resources::LoadAsync("Texts/hello");
        co_await request;
        trace.push_back("loaded " + std::to_string(Time::frameCount()) + " " +
                        std::dynamic_pointer_cast<TextAsset>(request->asset())->text());
    }
};
}  // namespace

// The coroutine resumes in the same frame in which the request completes, frame 1. The two further
// steps show that it does not run again.
TEST_F(ContentLoadTest, ATaskWaitsForARequest) {
    auto host = SceneObject::Create("host")->AddComponent<Awaiter>();
    host->StartCoroutine(host->Load());
    for (int i = 0; i < 3; ++i)
        player->Step(0.02f);
    EXPECT_EQ(host->trace, (std::vector<std::string>{"start 0", "loaded 1 Hello, Vorn"}));
}

// Without lockstep the frame of completion is not fixed, so the test steps until the request is
// done instead of counting frames. One thing still holds: it is not done straight after LoadAsync.
TEST_F(ContentLoadTest, WithoutLockstepARequestStillCompletesInALaterFrame) {
    ContentLoader::SetLockstep(false);
    auto request = Resources::LoadAsync("Atlas/Main");
    EXPECT_FALSE(request->isDone());
    ASSERT_TRUE(VornTest::StepUntil(*player, [&] { return request->isDone(); }));
    EXPECT_EQ(Describe(request->asset()), "SpriteAtlas Main sprites 2");
}

// Five keys are requested 20 times each. Requests 2 and 7 both use keys[2], so they must give the
// same Atlas/Main object, however the loads were spread over the frames.
TEST_F(ContentLoadTest, ManyRequestsOverManyFramesAllComplete) {
    ContentLoader::SetLockstep(false);
    std::vector<std::shared_ptr<ResourceRequest>> requests;
    const char* keys[] = {"Texts/hello", "Icons/gold", "Atlas/Main", "Textures/blocks",
                          "Prefabs/Window"};
    for (int i = 0; i < 100; ++i)
        requests.push_back(Resources::LoadAsync(keys[i % 5]));
    auto allDone = [&] {
        return std::all_of(requests.begin(), requests.end(),
                           [](const auto& r) { return r->isDone(); });
    };
    // The time limit keeps a request that does not complete from hanging the run.
    ASSERT_TRUE(VornTest::StepUntil(*player, allDone, 0.02f, std::chrono::seconds(20)));
    for (int i = 5; i < 100; ++i)
        EXPECT_EQ(requests[i]->asset(), requests[i % 5]->asset());
    EXPECT_EQ(ContentLoader::pendingCount(), 0u);
}

// Two loads but one error: the failure to open the package is not logged again for each load. The
// message is searched for its main part, so text around it may differ.
TEST_F(ContentLoadTest, AnUnreadablePackageIsReportedAndGivesNothing) {
    fs::path folder = ScratchFolder("engine-bad-package");
    WriteText(folder / "broken.zip", "this is not a zip archive");
    Application::SetDataPath((folder / "broken.zip").string());
    EXPECT_EQ(Resources::Load("Texts/hello"), nullptr);
    EXPECT_EQ(Resources::Load("Texts/config"), nullptr);
    auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << "reported once";
    EXPECT_NE(errors[0].find("The app package '" + (folder / "broken.zip").string() +
                             "' cannot be opened"),
              std::string::npos)
        << errors[0];
}

// A new app package written where the old one was (as a live reload does):
// the held assets whose files changed take the new content in place, so every
// holder sees it; one that no longer loads keeps what it had and is named.
TEST_F(ContentLoadTest, ARefreshBringsHeldAssetsUpToDateInPlace) {
    // Works on its own tree and package, because it rewrites them and the files of GameContent are
    // shared with other tests.
    fs::path folder = ScratchFolder("engine-refresh");
    fs::path tree = PrepareTree("game", folder / "tree");
    fs::path package = folder / "game.zip";
    WritePackage(tree, package);
    Application::SetDataPath(package.string());
    auto text = Resources::Load<TextAsset>("Texts/hello");
    auto texture = Resources::Load<Texture2D>("Icons/gold");
    auto sprite = Resources::Load<Sprite>("Icons/gold");
    auto prefab = Resources::Load<Prefab>("Prefabs/Window");
    auto atlas = Resources::Load<SpriteAtlas>("Atlas/Main");
    auto unchanged = Resources::Load<TextAsset>("Texts/config");
    ASSERT_TRUE(text && texture && sprite && prefab && atlas && unchanged);

    WriteText(tree / "resources/Texts/hello.txt", "Hello again");
    WriteFile(tree / "resources/Icons/gold.png", Png(2, 2, {0, 0, 255, 255}));
    auto bytes = ReadFile(tree / "resources/Prefabs/Window.prefab.json");
    std::string window(bytes.begin(), bytes.end());
    // The 13 characters replaced are the quoted label (7), the colon and space (2) and the quoted
    // go (4). The text has to be in the file, since replace throws when find gives npos.
    window.replace(window.find("\"label\": \"go\""), 13, "\"label\": \"stop\"");
    WriteText(tree / "resources/Prefabs/Window.prefab.json", window);
    WriteText(tree / "resources/Atlas/Main.atlas.json",
              "{\"texture\": \"Main.png\", \"sprites\": []}");
    // Packed beside the old package and then renamed over it, so the package path goes from one
    // whole zip to the other. The shared folder keeps the rename on one file system.
    fs::path next = folder / "next.zip";
    WritePackage(tree, next);
    fs::rename(next, package);
    int uploads = texture->updateCount();
    auto refreshed = Resources::Refresh();

    // One entry per changed file, with its extension and in path order. Icons/gold.png appears
    // once though both a texture and a sprite came from it, and Texts/config is left out because
    // it did not change.
    std::vector<std::string> updated = {"Icons/gold.png", "Prefabs/Window.prefab.json",
                                        "Texts/hello.txt"};
    EXPECT_EQ(refreshed.updated, updated);
    ASSERT_EQ(refreshed.failures.size(), 1u);
    EXPECT_EQ(refreshed.failures[0].assetPath, "Atlas/Main.atlas.json");
    EXPECT_EQ(refreshed.failures[0].message,
              "resources/Atlas/Main.atlas.json: a changed sprite atlas is not reloaded while the "
              "game runs.");
    // The loader still hands out the same object, now with new text, so holders need not load
    // again.
    EXPECT_EQ(Resources::Load<TextAsset>("Texts/hello"), text);
    EXPECT_EQ(text->text(), "Hello again");
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->GetPixel(0, 0).b, 1);
    EXPECT_GT(texture->updateCount(), uploads) << "shown again by the renderer";
    EXPECT_EQ(sprite->texture(), texture);
    EXPECT_EQ(Object::Instantiate(prefab)->GetComponent<Mover>()->label(), "stop");
    EXPECT_EQ(unchanged->text(), "{\"key\": \"value\"}\n");

    // The second round cuts the prefab's JSON short. The atlas file still differs from the loaded
    // atlas but has not changed since the last refresh, and it is not reported again.
    WriteText(tree / "resources/Texts/hello.txt", "Hello once more");
    WriteText(tree / "resources/Prefabs/Window.prefab.json", "{\"name\": ");
    WritePackage(tree, next);
    fs::rename(next, package);
    refreshed = Resources::Refresh();
    EXPECT_EQ(refreshed.updated, std::vector<std::string>{"Texts/hello.txt"});
    ASSERT_EQ(refreshed.failures.size(), 1u);
    EXPECT_EQ(refreshed.failures[0].assetPath, "Prefabs/Window.prefab.json");
    // rfind at position 0 tests for a prefix; what follows the path is left open.
    EXPECT_EQ(refreshed.failures[0].message.rfind("resources/Prefabs/Window.prefab.json: ", 0), 0u)
        << refreshed.failures[0].message;
    EXPECT_EQ(Object::Instantiate(prefab)->GetComponent<Mover>()->label(), "stop")
        << "the loaded version stays";
}
