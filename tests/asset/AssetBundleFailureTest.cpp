// What the bundle loader does with a store that is damaged or incomplete:
// each case gives its documented error and leaves every other asset loadable.

#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "asset/AssetBundleLoadTask.h"
#include "asset/BundleAssetRef.h"
#include "asset/BundleRef.h"
#include "core/VornException.h"
#include "engine/SceneObject.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/Prefab.h"
#include "engine/content/TextAsset.h"

using namespace VornTest;
using namespace Vorn::Framework::Asset;

namespace {

// Adds two helpers to the shared asset fixture: one edits a store's asset map before Init reads
// it, the other reads a handle's text without crashing on an empty one.
class AssetBundleFailureTest : public AssetTest {
protected:
    // Splices the entry in just before the last closing Assets tag, which makes it the final
    // child. The map must contain that tag: rfind would otherwise give npos, and insert throws
    // std::out_of_range for it.
    static void AddMapEntry(const fs::path& store, const std::string& entry) {
        fs::path map = store / AssetBundleUtils::ASSET_MAP_FILE;
        auto bytes = ReadFile(map);
        std::string text(bytes.begin(), bytes.end());
        text.insert(text.rfind("</Assets>"), entry);
        WriteText(map, text);
    }
    // A null handle, a handle without an object and an object of another type all give "(none)",
    // so a failed load shows up as a failed comparison.
    static std::string Text(const std::shared_ptr<IAssetRef>& handle) {
        auto text =
            handle ? std::dynamic_pointer_cast<Engine::TextAsset>(handle->AssetObject()) : nullptr;
        return text ? text->text() : "(none)";
    }
};

}  // namespace

TEST_F(AssetBundleFailureTest, AnAssetMissingFromItsBundleGivesAHandleWithoutObject) {
    // The map names a path that the texts bundle does not hold, so the path lookup succeeds and
    // the miss only appears once the bundle is asked for the asset.
    InitWith(true, "", StorePlace::InnerPackage, [](const fs::path& store) {
        AddMapEntry(store, R"(<Asset path="Texts/ghost"><Bundle>texts</Bundle></Asset>)");
    });
    auto handle = AssetManager::LoadAsset("Texts/ghost");
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->AssetObject(), nullptr);
    EXPECT_EQ(Errors(), std::vector<std::string>{"BundleRef texts not contains asset: ghost"});

    // Sweeps out what the synchronous load left unretained, so the asynchronous request below
    // starts from a bundle that is not loaded.
    AssetManager::UnloadAsset();
    log->Clear();
    std::vector<std::string> trace;
    AssetManager::LoadAssetAsync("Texts/ghost", Recorder{&trace, "async"}.Callback(), {});
    // The first frame brings in the bundle, the second completes the asset.
    Frame();
    Frame();
    EXPECT_EQ(trace, std::vector<std::string>{"async Texts/ghost none"});
    EXPECT_EQ(Errors(), std::vector<std::string>{}) << "asynchronous loads write no error";
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{
                  "AssetBundleLoader found no asset at 'Texts/ghost' in bundle texts"})
        << "but name the path they did not find";

    log->Clear();
    trace.clear();
    // This request is still pending when the same path is loaded synchronously, so its callback
    // runs inside LoadAsset, without a frame in between.
    AssetManager::LoadAssetAsync("Texts/ghost", Recorder{&trace, "taken over"}.Callback(), {});
    auto sync = AssetManager::LoadAsset("Texts/ghost");
    EXPECT_EQ(trace, std::vector<std::string>{"taken over Texts/ghost none"});
    EXPECT_EQ(Errors(), std::vector<std::string>{"BundleRef texts not contains asset: ghost"})
        << "a pending request completed synchronously writes it";
    EXPECT_EQ(Text(AssetManager::LoadAsset("Texts/hello")), "Hello, Vorn");
}

TEST_F(AssetBundleFailureTest, ABundleFileThatCannotBeOpenedStillFinishes) {
    InitWith(true, "", StorePlace::InnerPackage, [](const fs::path& store) {
        AddMapEntry(store, R"(<Asset path="Broken/thing"><Bundle>broken</Bundle></Asset>)");
        // The file exists under the bundle's name, so it is found; opening it is what fails.
        WriteText(store / "broken", "not a bundle");
    });
    log->Clear();
    std::vector<std::string> trace;
    // The true makes the recorder's callback keep a hold on the handle, which the Release further
    // down gives back.
    AssetManager::LoadAssetAsync("Broken/thing", Recorder{&trace, "async", true}.Callback(), {});
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(trace, std::vector<std::string>{"async Broken/thing none"});
    // A bundle that failed to open still has a cached record; only the engine object inside it is
    // null.
    auto ref = BundleLoader().CachedBundle("broken");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->assetBundle(), nullptr);
    // A fatal check, because the next line indexes the first error.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Unable to open the AssetBundle"), std::string::npos) << Errors()[0];
    auto sync = AssetManager::LoadAsset("Broken/thing");
    EXPECT_EQ(sync->AssetObject(), nullptr);
    sync->Release();  // the callback's hold
    // The release above gave up the last hold, so this frame's collector step can drop the record.
    Frame();
    EXPECT_FALSE(BundleLoader().CachedBundle("broken")) << "unloading it only forgets it";
    EXPECT_EQ(Text(AssetManager::LoadAsset("Texts/hello")), "Hello, Vorn");
}

TEST_F(AssetBundleFailureTest, InitFailuresOfTheStore) {
    // A row with a thrown text ends at the exception, so its last two flags are not read.
    // atlasDependency is compared only for rows whose lookups work.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> edit;
        std::string thrown;  // what Init raises, or empty
        std::string logged;  // a part of the one exception line logged, or empty
        bool lookupsWork;
        bool atlasDependency;
    };
    // The damage falls into three grades. A missing main bundle or asset map makes Init throw; an
    // asset map that is present but malformed is logged and leaves every lookup failing; a missing
    // or malformed atlas map is logged too, but costs only the atlas dependency.
    const Case cases[] = {
        {"main bundle missing", [](const fs::path& s) { fs::remove(s / "Android"); },
         "not Find main assetBundle", "", false, false},
        {"asset map missing", [](const fs::path& s) { fs::remove(s / "assetMapName.xml"); },
         "Could not find file 'Bundles/Android/assetMapName.xml'.", "", false, false},
        {"asset map with a comment among the entries",
         [](const fs::path& s) { AddMapEntry(s, "<!-- a note -->"); }, "",
         "Bundles/Android/assetMapName.xml: a comment stands among the entries.", false, true},
        {"asset map with text in an entry",
         [](const fs::path& s) {
             AddMapEntry(s, R"(<Asset path="x">loose<Bundle>texts</Bundle></Asset>)");
         },
         "", "text stands in the entry 'x'", false, true},
        {"asset map not XML",
         [](const fs::path& s) { WriteText(s / "assetMapName.xml", "<Assets><Asset"); }, "",
         "Bundles/Android/assetMapName.xml: not readable XML", false, true},
        {"asset map with another root",
         [](const fs::path& s) { WriteText(s / "assetMapName.xml", "<Other/>"); }, "",
         "there is no element \"Assets\"", false, true},
        {"atlas map missing", [](const fs::path& s) { fs::remove(s / "bundle2Atlas.xml"); }, "",
         "Could not find file 'Bundles/Android/bundle2Atlas.xml'.", true, false},
        {"atlas map broken",
         [](const fs::path& s) {
             WriteText(s / "bundle2Atlas.xml", "<Assets><!-- x --></Assets>");
         },
         "", "bundle2Atlas.xml: a comment stands among the entries.", true, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The manager, the path tables and the engine's open bundles all outlive a row, so each is
        // cleared; a leftover from an earlier row could hide the damage made in this one.
        AssetManager::Reset();
        AssetBundleUtils::Reset();
        Engine::AssetBundle::UnloadAllAssetBundles(true);
        MakePackage(R"({"usebundleLoader": true})", StorePlace::InnerPackage, row.edit);
        log->Clear();
        try {
            AssetManager::Init();
            // Reached only when Init did not throw, so a row that expects an exception fails here.
            EXPECT_EQ(row.thrown, "") << "Init went through";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), row.thrown);
            continue;
        }
        auto exceptions = log->Lines(Engine::LogType::Exception);
        if (row.logged.empty()) {
            EXPECT_EQ(exceptions, std::vector<std::string>{});
        } else {
            // A fatal assertion leaves the whole test function, not just this row, so the rows
            // after it would not run.
            ASSERT_EQ(exceptions.size(), 1u);
            EXPECT_NE(exceptions[0].find(row.logged), std::string::npos) << exceptions[0];
        }
        EXPECT_EQ(AssetBundleUtils::ExistResPath("Texts/hello"), row.lookupsWork);
        if (row.lookupsWork) {
            EXPECT_EQ(Text(AssetManager::LoadAsset("Texts/hello")), "Hello, Vorn");
            auto dependencies = AssetBundleUtils::GetDirectDependencies("ui/prefabs");
            bool hasAtlas = std::find(dependencies.begin(), dependencies.end(), "ui/atlas") !=
                            dependencies.end();
            EXPECT_EQ(hasAtlas, row.atlasDependency);
        } else {
            // With no readable map the path is unknown, and an unknown path raises instead of
            // giving an empty handle.
            EXPECT_THROW(AssetManager::LoadAsset("Texts/hello"), Vorn::VornException);
        }
    }
}

TEST_F(AssetBundleFailureTest, ADependencyCycleLoadsAndNeverRecursesForever) {
    fs::path cyclic = BuildVariantStore("cycle", [](nlohmann::json& build) {
        for (auto& bundle : build["bundles"]) {
            // The chain already runs from a to b to c; pointing c back at a closes the circle.
            if (bundle["name"] == "chain/c")
                bundle["dependencies"] = {"chain/a"};
        }
    });
    MakePackage(R"({"usebundleLoader": true})", StorePlace::InnerPackage, {}, cyclic);
    AssetManager::Init();
    EXPECT_EQ(AssetBundleUtils::GetDirectDependencies("chain/c"),
              std::vector<std::string>{"chain/a"});

    std::vector<std::string> trace;
    AssetManager::LoadAssetAsync("Chain/B/b", Recorder{&trace, "b", true}.Callback(), {});
    // One task per bundle, although following the dependencies from b leads back to b: a bundle
    // met again reuses its task.
    EXPECT_EQ(BundleLoader().bundleTaskCount(), 3u);
    auto task = BundleLoader().BundleTask("chain/b");
    ASSERT_TRUE(task);
    ASSERT_EQ(task->DepTasks().size(), 1u);
    ASSERT_EQ(task->DepTasks()[0]->DepTasks().size(), 1u) << "c waits for a";
    EXPECT_EQ(task->DepTasks()[0]->DepTasks()[0]->DepTasks()[0], task)
        << "and a for b: a cycle of tasks";
    float progress = task->LoadProgress();  // how far the loader thread has got varies
    EXPECT_GE(progress, 0.0f) << "finite along the cycle";
    EXPECT_LE(progress, 1.0f);
    Frame();
    Frame();
    EXPECT_EQ(trace, std::vector<std::string>{"b Chain/B/b object"});
    auto sync = AssetManager::LoadAsset("Chain/A/a", Engine::Type::Of<Engine::SceneObject>());
    EXPECT_TRUE(std::dynamic_pointer_cast<Engine::Prefab>(sync->AssetObject()));
    // Loading the asset of chain/a adds no bundle, since the request for chain/b had already
    // brought in all three.
    EXPECT_EQ(BundleLoader().cachedBundleCount(), 3u);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(AssetBundleFailureTest, ACallbackThatThrowsLeavesCountsAndTasksWhole) {
    InitWith(true);
    std::vector<std::string> trace;
    // Two requests wait on one path and the first callback throws. The second must still be
    // served, and the exception must end up in the log instead of leaving Frame().
    AssetManager::LoadAssetAsync(
        "Texts/hello",
        AssetLoadCallback::FromCallable([](std::shared_ptr<IAssetRef> handle, std::any) {
            // Retained before the throw, so the count checked at the end shows that this hold
            // survives the exception.
            handle->Retain();
            throw Vorn::FormatException("callback failed");
        }),
        {});
    AssetManager::LoadAssetAsync("Texts/hello", Recorder{&trace, "after"}.Callback(), {});
    Frame();
    Frame();
    EXPECT_EQ(trace, std::vector<std::string>{"after Texts/hello object"});
    EXPECT_EQ(log->Lines(Engine::LogType::Exception),
              std::vector<std::string>{"Vorn::FormatException: callback failed"});
    EXPECT_EQ(BundleLoader().assetTaskCount(), 0u);
    auto handle = BundleLoader().CachedAsset("Texts/hello");
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->RefCount(), 1) << "the callback's own retain, and the loader's hold is gone";
    // The bundle counts the one asset still held, not the two requests made for it.
    EXPECT_EQ(BundleLoader().CachedBundle("texts")->RefCount(), 1);
}
