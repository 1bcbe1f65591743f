// The bundle loader, frame by frame: tables of request sequences with the
// callbacks, counts and bundle loads and unloads each frame brings, run with
// the store in the app package and in the outer package; then its failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "AssetFixture.h"
#include "asset/BundleAssetLoadTask.h"
#include "asset/BundleAssetRef.h"
#include "asset/BundleRef.h"
#include "core/VornException.h"
#include "engine/SceneObject.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/content/Prefab.h"
#include "engine/content/TextAsset.h"

using namespace VornTest;
using namespace Vorn::Framework::Asset;

namespace {

class AssetBundleLoaderTest : public AssetTest {};

// What a sequence's actions can reach.
struct Context {
    // Both references belong to the running row, so a Context must not outlive its loader or its
    // trace.
    AssetBundleLoader& loader;
    std::vector<std::string>& trace;
    // Set by the driving loop before each step, so a note made inside a callback carries the frame
    // in which the callback ran.
    int frame = 0;
    // Handles by callback tag. Storing one here keeps the object alive but adds nothing to its
    // RefCount, so a bundle can unload while its handle still sits in this map.
    std::map<std::string, std::shared_ptr<IAssetRef>> kept;

    void Note(const std::string& text) {
        trace.push_back("f" + std::to_string(frame) + " " + text);
    }
    // The callback captures this, so the Context must stay in place until the last pending request
    // has completed. With retain set it also takes a counted hold, which the row has to release
    // itself if the bundle is to unload.
    AssetLoadCallback Callback(const std::string& tag, bool retain = false) {
        return AssetLoadCallback::FromCallable(
            [this, tag, retain](std::shared_ptr<IAssetRef> handle, std::any) {
                Note("cb " + tag + " " + handle->AssetPath() +
                     (handle->AssetObject() ? " object" : " none"));
                if (retain)
                    handle->Retain();
                kept[tag] = handle;
            });
    }
    // Looks among the cached bundles first and then among those still loading, so a count can be
    // read before the file has arrived. The -99 for an unknown bundle stays apart from real
    // counts, which can drop to -1 in the unbalanced row.
    int BundleCount(const std::string& name) {
        auto ref = loader.CachedBundle(name);
        if (!ref)
            ref = loader.LoadingBundle(name);
        return ref ? ref->RefCount() : -99;
    }
};

struct Action {
    int frame;  // runs after that frame's step (0: before the first)
    std::function<void(Context&)> run;
};

// setting is a piece of JSON with its leading comma, handed to InitWith. frames includes frame 0,
// which has no step, so a row with 3 calls Frame() twice. expected is compared line by line, order
// included.
struct SequenceCase {
    const char* name;
    std::string setting;
    std::vector<Action> actions;
    int frames;
    std::vector<std::string> expected;
};

// Built once and used for both store places, so an action must keep its state in the Context and
// not in its own captures. Within a step the trace lists the callbacks first, then the bundles
// that came, then those that went.
const std::vector<SequenceCase>& SequenceCases() {
    static const std::vector<SequenceCase> cases = {
        {"async load, callback keeps nothing",
         "",
         {{0, [](Context& c) { AssetManager::LoadAssetAsync("Texts/hello", c.Callback("A"), {}); }},
          {0, [](Context& c) { c.Note("count " + std::to_string(c.BundleCount("texts"))); }}},
         3,
         {"f0 count 1", "f1 +texts", "f2 cb A Texts/hello object", "f2 -texts"}},

        {"async load kept, then released",
         "",
         {{0,
           [](Context& c) {
               // The callback's hold keeps texts at count 1 after the load. The release runs among
               // frame 3's actions, after that frame's step, so the unload is not seen until frame
               // 4.
               AssetManager::LoadAssetAsync("Texts/hello", c.Callback("A", true), {});
           }},
          {2, [](Context& c) { c.Note("count " + std::to_string(c.BundleCount("texts"))); }},
          {3, [](Context& c) { c.kept["A"]->Release(); }}},
         5,
         {"f1 +texts", "f2 cb A Texts/hello object", "f2 count 1", "f4 -texts"}},

        {"sync load after async of the same path",
         "",
         {{0,
           [](Context& c) {
               // The synchronous load completes the pending request, so the callback has filled
               // kept["A"] by the time the handles are compared. Neither side retains, which is
               // why the count is 0 and the bundle goes one frame later.
               AssetManager::LoadAssetAsync("Texts/hello", c.Callback("A"), {});
               auto handle = AssetManager::LoadAsset("Texts/hello");
               c.Note(std::string("sync ") +
                      (handle == c.kept["A"] ? "same handle" : "other handle") + " count " +
                      std::to_string(handle->RefCount()));
           }}},
         2,
         {"f0 cb A Texts/hello object", "f0 sync same handle count 0", "f0 +texts", "f1 -texts"}},

        {"handle released before another request completes",
         "",
         {{0,
           [](Context& c) {
               // The pending request for the second asset has its own hold on texts. When the
               // first handle is released the count therefore reads 1 and not 0, and the bundle
               // lasts until callback B has run. As the bundle is loaded already, one frame is
               // enough for that.
               auto handle = AssetManager::LoadAsset("Texts/hello");
               handle->Retain();
               AssetManager::LoadAssetAsync("Texts/second", c.Callback("B"), {});
               handle->Release();
               c.Note("count " + std::to_string(c.BundleCount("texts")));
           }}},
         2,
         {"f0 count 1", "f0 +texts", "f1 cb B Texts/second object", "f1 -texts"}},

        {"two assets of one bundle in one frame",
         "",
         {{0,
           [](Context& c) {
               // The requests share one bundle task but have an asset task each, and each asset
               // counts on the bundle: 1 task, 2 tasks, count 2.
               AssetManager::LoadAssetAsync("Texts/hello", c.Callback("A"), {});
               AssetManager::LoadAssetAsync("Texts/second", c.Callback("B"), {});
               c.Note("bundle tasks " + std::to_string(c.loader.bundleTaskCount()) +
                      ", asset tasks " + std::to_string(c.loader.assetTaskCount()) + ", count " +
                      std::to_string(c.BundleCount("texts")));
           }}},
         3,
         {"f0 bundle tasks 1, asset tasks 2, count 2", "f1 +texts", "f2 cb A Texts/hello object",
          "f2 cb B Texts/second object", "f2 -texts"}},

        {"a sync load nobody keeps goes at the next collector step",
         "",
         {{0,
           [](Context& c) {
               // The returned handle is a temporary that nobody retains, so the count is 0 and the
               // bundle is due at the next step.
               c.Note("count " +
                      std::to_string(AssetManager::LoadAsset("Texts/hello")->RefCount()));
           }},
          {1,
           [](Context& c) {
               // Runs after frame 1's step and its comparison, so "-texts" stands before
               // "forgotten" in the trace.
               c.Note(
                   std::string(c.loader.CachedAsset("Texts/hello") ? "still cached" : "forgotten"));
           }}},
         2,
         {"f0 count 0", "f0 +texts", "f1 -texts", "f1 forgotten"}},

        {"collector limit of two per frame",
         R"(, "bundleLoaderSetting": {"defaultBundleCollectorSetting": {"maxGcNumPerFrame": 2}})",
         {{0,
           [](Context&) {
               // Five bundles are left without a hold in frame 0. With a limit of two per frame
               // they go as 2, 2 and 1 in frames 1, 2 and 3.
               for (const char* path :
                    {"Many/M1/m1", "Many/M2/m2", "Many/M3/m3", "Many/M4/m4", "Many/M5/m5"}) {
                   AssetManager::LoadAsset(path);
               }
           }}},
         4,
         {"f0 +many/m1", "f0 +many/m2", "f0 +many/m3", "f0 +many/m4", "f0 +many/m5", "f1 -many/m1",
          "f1 -many/m2", "f2 -many/m3", "f2 -many/m4", "f3 -many/m5"}},

        {"a chain unloads one level per step",
         "",
         {{0,
           [](Context& c) {
               // Only the asset in chain/a is retained; b and c stand at 1 because the bundle
               // before them depends on them. After the release in frame 1, a unloads in frame 2,
               // which frees b for frame 3, which in turn frees c for frame 4.
               auto handle = AssetManager::LoadAsset("Chain/A/a");
               handle->Retain();
               c.kept["A"] = handle;
               c.Note("counts " + std::to_string(c.BundleCount("chain/a")) + " " +
                      std::to_string(c.BundleCount("chain/b")) + " " +
                      std::to_string(c.BundleCount("chain/c")));
           }},
          {1, [](Context& c) { c.kept["A"]->Release(); }}},
         5,
         {"f0 counts 1 1 1", "f0 +chain/a", "f0 +chain/b", "f0 +chain/c", "f2 -chain/a",
          "f3 -chain/b", "f4 -chain/c"}},

        {"an async chain loads its dependencies first",
         "",
         {{0,
           [](Context& c) {
               // One asset request opens a task for each of the three bundles. The trace sorts
               // names within a step, so frame 1 shows that all three arrived by then, not which
               // came first.
               AssetManager::LoadAssetAsync("Chain/A/a", c.Callback("A"), {});
               c.Note("bundle tasks " + std::to_string(c.loader.bundleTaskCount()) + ", loading " +
                      std::to_string(c.loader.loadingBundleCount()));
           }}},
         5,
         {"f0 bundle tasks 3, loading 3", "f1 +chain/a", "f1 +chain/b", "f1 +chain/c",
          "f2 cb A Chain/A/a object", "f2 -chain/a", "f3 -chain/b", "f4 -chain/c"}},

        {"one retain and two releases",
         "",
         {{0,
           [](Context& c) {
               // The handle's count goes 1, 0, -1 and the bundle's follows it. The expected trace
               // has no "-texts": at -1 the bundle is still cached after frame 1's step.
               auto handle = AssetManager::LoadAsset("Texts/hello");
               handle->Retain();
               handle->Release();
               handle->Release();
               c.Note("handle " + std::to_string(handle->RefCount()) + " bundle " +
                      std::to_string(c.BundleCount("texts")));
           }}},
         2,
         {"f0 handle -1 bundle -1", "f0 +texts"}},

        {"a release from a callback of another load",
         "",
         {{0,
           [](Context& c) {
               // This hold keeps texts loaded, so the request in the next action needs no bundle
               // load and its callback comes in frame 1.
               c.kept["H"] = AssetManager::LoadAsset("Texts/third");
               c.kept["H"]->Retain();
           }},
          {0,
           [](Context& c) {
               AssetManager::LoadAssetAsync(
                   "Texts/hello",
                   AssetLoadCallback::FromCallable([&c](std::shared_ptr<IAssetRef>, std::any) {
                       // Gives up the held asset while another asset of the same bundle is just
                       // completing. The bundle must survive until the callback returns, yet still
                       // go in that same frame.
                       c.Note("releasing");
                       c.kept["H"]->Release();
                   }),
                   {});
           }}},
         3,
         {"f0 +texts", "f1 releasing", "f1 -texts"}},
    };
    return cases;
}

// A set gives the names a fixed alphabetical order, whatever order the loader lists them in.
std::set<std::string> Bundles(const AssetBundleLoader& loader) {
    auto names = loader.CachedBundleNames();
    return {names.begin(), names.end()};
}

// Notes arrivals before departures and then makes the new set the baseline, so a second call in
// the same frame reports only what changed since the first. A bundle that comes and goes between
// two calls leaves no line.
void Diff(Context& context, std::set<std::string>& before, const std::set<std::string>& after) {
    for (const auto& name : after) {
        if (!before.count(name))
            context.Note("+" + name);
    }
    for (const auto& name : before) {
        if (!after.count(name))
            context.Note("-" + name);
    }
    before = after;
}

const StorePlace PLACES[] = {StorePlace::InnerPackage, StorePlace::OuterPackage};
const char* PlaceName(StorePlace place) {
    return place == StorePlace::InnerPackage ? "app package" : "outer package";
}

}  // namespace

TEST_F(AssetBundleLoaderTest, RequestSequencesGiveTheirCallbacksCountsAndUnloadsPerFrame) {
    for (StorePlace place : PLACES) {
        for (const auto& row : SequenceCases()) {
            SCOPED_TRACE(std::string(PlaceName(place)) + ": " + row.name);
            // Each row needs a fresh start: a bundle left cached by the row before would alter the
            // counts and could swallow a "+" line.
            AssetManager::Reset();
            AssetBundleUtils::Reset();
            Engine::AssetBundle::UnloadAllAssetBundles(true);
            InitWith(true, row.setting, place);
            // Drops what starting up has written, so the warnings and errors compared below come
            // from the sequence alone.
            log->Clear();
            std::vector<std::string> trace;
            // Built after InitWith, so the loader reference is the one this row's setting applies
            // to.
            Context context{BundleLoader(), trace, 0, {}};
            // Starts empty, so a bundle loaded by an action of frame 0 shows up as an arrival.
            std::set<std::string> bundles;
            for (int frame = 0; frame < row.frames; ++frame) {
                context.frame = frame;
                if (frame > 0) {
                    Frame();
                    // Compared once before the actions, so the step's own loads and unloads come
                    // ahead of what the actions note.
                    Diff(context, bundles, Bundles(context.loader));
                }
                for (const auto& action : row.actions) {
                    if (action.frame == frame)
                        action.run(context);
                }
                // Compared again after the actions, because a synchronous load caches its bundle
                // without waiting for a step.
                Diff(context, bundles, Bundles(context.loader));
            }
            EXPECT_EQ(trace, row.expected);
            // The row is recognised by its name, so renaming it in the table means changing this
            // string as well. It is the one sequence that is expected to warn.
            if (std::string(row.name) == "one retain and two releases") {
                EXPECT_EQ(Warnings(),
                          std::vector<std::string>{
                              "Please check, assetRef.Retain() and Release() don't match!"});
            } else {
                EXPECT_EQ(Warnings(), std::vector<std::string>{});
            }
            EXPECT_EQ(Errors(), std::vector<std::string>{});
        }
    }
}

TEST_F(AssetBundleLoaderTest, TheLatestRequestsPriorityWins) {
    InitWith(true);
    auto kept = AssetManager::LoadAsset("Texts/third");
    kept->Retain();  // texts stays cached, so the asset loads start at once
    std::vector<std::string> trace;
    AssetManager::LoadAssetAsync("Texts/hello", Recorder{&trace, "normal"}.Callback(), {});
    // The same task is watched through the next two requests: asking again for a path that is
    // loading changes this task's priority. High shows as 1 on the engine's request, Normal as 0.
    auto task = BundleLoader().AssetTask("Texts/hello");
    ASSERT_TRUE(task && task->Request());
    EXPECT_EQ(task->Priority(), LoadPriority::Normal);
    EXPECT_EQ(task->Request()->priority(), 0);
    AssetManager::LoadAssetUrgent("Texts/hello", Recorder{&trace, "urgent"}.Callback(), {});
    EXPECT_EQ(task->Priority(), LoadPriority::High);
    EXPECT_EQ(task->Request()->priority(), 1);
    AssetManager::LoadAssetAsync("Texts/hello", Recorder{&trace, "normal again"}.Callback(), {});
    EXPECT_EQ(task->Priority(), LoadPriority::Normal) << "lower again: the latest request wins";
    EXPECT_EQ(task->Request()->priority(), 0);

    // An urgent request for the second path does not move it ahead: the three callbacks for hello
    // come first, and within each path they follow the order of the requests.
    AssetManager::LoadAssetAsync("Texts/second", Recorder{&trace, "second"}.Callback(), {});
    AssetManager::LoadAssetUrgent("Texts/second", Recorder{&trace, "second urgent"}.Callback(), {});
    Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "normal Texts/hello object", "urgent Texts/hello object",
                         "normal again Texts/hello object", "second Texts/second object",
                         "second urgent Texts/second object"}));
}

TEST_F(AssetBundleLoaderTest, AnOuterCopyOfABundleWinsOverTheInnerOne) {
    fs::path changed = ScratchFolder("asset-outer-texts");
    // Same bundle name and same asset path as in the package, but another text, so the content
    // tells which of the two files was read.
    Engine::AssetBundleWriter writer("texts");
    std::string text = "downloaded hello";
    writer.Add("Texts/hello.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    writer.Write((changed / "texts").string());
    MakePackage(R"({"usebundleLoader": true})");
    fs::path outer = folder / "data" / "OuterPackage" / "Bundles" / "Android";
    fs::create_directories(outer);
    // Only texts gets an outer copy; many/m1 has none and must still resolve to the path inside
    // the app package.
    fs::copy_file(changed / "texts", outer / "texts");
    AssetManager::Init();
    auto handle = AssetManager::LoadAsset("Texts/hello");
    auto asset = std::dynamic_pointer_cast<Engine::TextAsset>(handle->AssetObject());
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->text(), "downloaded hello");
    EXPECT_EQ(AssetBundleUtils::GetAssetBundlePath("texts"), (outer / "texts").string());
    EXPECT_NE(
        AssetBundleUtils::GetAssetBundlePath("many/m1").find("!assets/Bundles/Android/many/m1"),
        std::string::npos);
}

TEST_F(AssetBundleLoaderTest, APrefabFromABundleBindsItsAtlasLate) {
    InitWith(true);
    auto handle =
        AssetManager::LoadAsset("UI/Prefabs/Window", Engine::Type::Of<Engine::SceneObject>());
    // The request names SceneObject as its type, but the object in the handle is a Prefab, from
    // which the instance is made below.
    auto prefab = std::dynamic_pointer_cast<Engine::Prefab>(handle->AssetObject());
    ASSERT_TRUE(prefab);
    EXPECT_TRUE(BundleLoader().CachedBundle("ui/atlas"))
        << "the atlas bundle is a dependency (bundle2Atlas.xml)";
    EXPECT_TRUE(BundleLoader().CachedBundle("ui/icons"))
        << "the icon bundle is a manifest dependency";
    auto window = Engine::Object::Instantiate(prefab);
    auto mover = window->GetComponent<Mover>();
    // Both sprites are read from the instance, so they must be bound by the time Instantiate has
    // returned.
    ASSERT_TRUE(mover->icon());
    ASSERT_TRUE(mover->badge());
    EXPECT_EQ(mover->badge()->name(), "b");
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(AssetBundleLoaderTest, ScenesLoadFromTheirBundlesAndSingleModeDropsEarlierOnes) {
    InitWith(true);
    std::vector<std::string> trace;
    std::vector<std::string> bundleTrace;
    // The parameter is cast to exactly std::string, so callers wrap it as std::string("market"); a
    // bare literal would be stored as a const char pointer and make any_cast throw. std::to_string
    // writes six decimals, hence "0.500000".
    auto callback = SceneLoadCallback::FromCallable([&](bool done, float progress, std::any param) {
        trace.push_back(std::any_cast<std::string>(param) + (done ? " done " : " step ") +
                        std::to_string(progress));
    });
    AssetManager::LoadScene("Scenes/Town/Town", Engine::LoadSceneMode::Single);
    EXPECT_TRUE(Engine::SceneObject::Find("Ground"));
    EXPECT_EQ(BundleLoader().CachedBundle("scenes/town")->RefCount(), 1)
        << "the scene record holds its bundle";
    // The scene is on record already, so a second load is refused even in Additive mode.
    EXPECT_THROW(AssetManager::LoadScene("Scenes/Town/Town", Engine::LoadSceneMode::Additive),
                 Vorn::DuplicateKeyException);
    EXPECT_EQ(BundleLoader().CachedBundle("scenes/town")->RefCount(), 1)
        << "the refusal counts nothing";

    // A second scene from the same bundle takes its own hold, which brings the count from 1 to 2.
    AssetManager::LoadSceneAsync("Scenes/Town/Market", Engine::LoadSceneMode::Additive, callback,
                                 std::string("market"));
    EXPECT_EQ(BundleLoader().bundleTaskCount(), 0u) << "its bundle is loaded already";
    // The load takes two frames here: the first reports a step at one half, the second completes
    // it.
    Frame();
    Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"market step 0.500000", "market done 1.000000"}));
    EXPECT_TRUE(Engine::SceneObject::Find("Stall"));
    EXPECT_EQ(BundleLoader().CachedBundle("scenes/town")->RefCount(), 2);

    trace.clear();
    // Single mode drops the earlier scenes' records and their bundle inside the call, before any
    // frame. That their objects are gone is checked only once the arena has arrived.
    AssetManager::LoadSceneAsync("Scenes/Arena/Arena", Engine::LoadSceneMode::Single, callback,
                                 std::string("arena"));
    EXPECT_FALSE(BundleLoader().CachedBundle("scenes/town"))
        << "dropped before the arena bundle is asked for";
    EXPECT_TRUE(BundleLoader().LoadingBundle("scenes/arena"));
    EXPECT_EQ(
        Warnings(),
        std::vector<std::string>{"BundleRef :scenes/town UnloadBundle refcount not zero but 1"})
        << "two scenes held it; the first release leaves one";
    Frame();
    Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"arena step 0.500000", "arena done 1.000000"}));
    EXPECT_TRUE(Engine::SceneObject::Find("Pit"));
    EXPECT_FALSE(Engine::SceneObject::Find("Ground"));

    trace.clear();
    // The bundle is let go inside the call, while the scene's objects and the callback wait for
    // the next frame, which brings both the step and the completion.
    AssetManager::UnloadSceneAsync("Scenes/Arena/Arena", callback, std::string("unload"));
    EXPECT_FALSE(BundleLoader().CachedBundle("scenes/arena"));
    Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"unload step 0.900000", "unload done 1.000000"}));
    EXPECT_FALSE(Engine::SceneObject::Find("Pit"));
    trace.clear();
    // The scene is no longer loaded, so there is nothing to wait for: the callback comes inside
    // the call, with no step before it and no frame run.
    AssetManager::UnloadSceneAsync("Scenes/Arena/Arena", callback, std::string("again"));
    EXPECT_EQ(trace, std::vector<std::string>{"again done 1.000000"});
}

TEST_F(AssetBundleLoaderTest, ASceneThatCannotStartCompletesAsFailedAndCanBeRetried) {
    InitWith(true);
    std::vector<std::string> trace;
    auto callback = SceneLoadCallback::FromCallable([&](bool done, float progress, std::any param) {
        trace.push_back(std::any_cast<std::string>(param) + (done ? " done " : " step ") +
                        std::to_string(progress));
    });
    // "Texts/hello" is in the map, but its bundle holds a text, not a scene.
    for (const char* attempt : {"first", "retry"}) {
        SCOPED_TRACE(attempt);
        trace.clear();
        log->Clear();
        // The path passes the map lookup, so the call itself does not throw. The engine refuses
        // the scene later, and the callback reports that as done with a progress of 0.
        AssetManager::LoadSceneAsync("Texts/hello", Engine::LoadSceneMode::Additive, callback,
                                     std::string(attempt));
        EXPECT_EQ(trace, std::vector<std::string>{}) << "never inside the call";
        // More frames than the load should need, so that a second completion would have time to
        // show up.
        for (int frame = 0; frame < 5; ++frame)
            Frame();
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), std::string(attempt) + " done 0.000000");
        // Steps may come before the end, so only the completions are counted, and there must be
        // exactly one.
        EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                                [](const std::string& t) { return t.find(" done ") != t.npos; }),
                  1);
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find("Scene 'hello' couldn't be loaded"), std::string::npos)
            << Errors()[0];
        EXPECT_EQ(BundleLoader().sceneTaskCount(), 0u);
        // Both states are right here: the collector may have unloaded the bundle already, or it is
        // still cached with nobody holding it.
        auto texts = BundleLoader().CachedBundle("texts");
        EXPECT_TRUE(!texts || texts->RefCount() == 0) << "the failed load holds nothing";
    }
    for (const char* attempt : {"synchronous", "synchronous again"}) {
        SCOPED_TRACE(attempt);
        // The second round is the real check: a record left by the first would make it throw
        // DuplicateKeyException.
        EXPECT_NO_THROW(AssetManager::LoadScene("Texts/hello", Engine::LoadSceneMode::Additive))
            << "no record of a scene that never loaded";
        auto texts = BundleLoader().CachedBundle("texts");
        // No frame has run since the synchronous load, so the collector has not had its turn and
        // the bundle must still be cached, at count 0.
        ASSERT_TRUE(texts);
        EXPECT_EQ(texts->RefCount(), 0);
    }
}

TEST_F(AssetBundleLoaderTest, UnloadingASceneWhileItLoadsLeavesItUnloaded) {
    struct Case {
        const char* name;
        int framesBeforeUnload;  // 0: waiting for its bundle; 1: the engine's load has started
    };
    const Case cases[] = {{"waiting for the bundle", 0}, {"scene load in flight", 1}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        AssetManager::Reset();
        AssetBundleUtils::Reset();
        InitWith(true);
        std::vector<std::string> trace;
        auto callback =
            SceneLoadCallback::FromCallable([&](bool done, float progress, std::any param) {
                // Steps are left out because the two rows interrupt the load at different points;
                // the completions must be the same for both.
                if (done)
                    trace.push_back(std::any_cast<std::string>(param) + " done " +
                                    std::to_string(progress));
            });
        AssetManager::LoadSceneAsync("Scenes/Arena/Arena", Engine::LoadSceneMode::Additive,
                                     callback, std::string("load"));
        for (int frame = 0; frame < row.framesBeforeUnload; ++frame)
            Frame();
        // Overtakes the load. Both callbacks still complete, the load first with 0 to say that it
        // did not succeed, then the unload with 1.
        AssetManager::UnloadSceneAsync("Scenes/Arena/Arena", callback, std::string("unload"));
        AssetManager::UnloadAsset();  // a full sweep while the bundle may still be on its way
        // Enough frames for the scene to turn up if the overtaken load were still running.
        for (int frame = 0; frame < 6; ++frame)
            Frame();
        EXPECT_EQ(trace, (std::vector<std::string>{"load done 0.000000", "unload done 1.000000"}));
        EXPECT_FALSE(Engine::SceneObject::Find("Pit")) << "the last request wins";
        EXPECT_FALSE(BundleLoader().CachedBundle("scenes/arena")) << "nothing holds its bundle";
        EXPECT_EQ(BundleLoader().sceneTaskCount(), 0u);
        EXPECT_NO_THROW(AssetManager::LoadSceneAsync(
            "Scenes/Arena/Arena", Engine::LoadSceneMode::Additive, callback, std::string("again")))
            << "no record is left behind";
        for (int frame = 0; frame < 4; ++frame)
            Frame();
        EXPECT_TRUE(Engine::SceneObject::Find("Pit"));
        // Removes the scene again, since the next row expects to find no Pit after its own unload.
        // The callback and the parameter may both be empty.
        AssetManager::UnloadSceneAsync("Scenes/Arena/Arena", {}, {});
        Frame();
    }
}

TEST_F(AssetBundleLoaderTest, AtMostOneSceneFinishesPerFrame) {
    InitWith(true);
    std::vector<int> doneFrames;
    // Declared outside the loop because the callback captures it by reference and reads it when it
    // runs, which gives the frame of the completion.
    int frame = 0;
    auto callback = SceneLoadCallback::FromCallable([&](bool done, float, std::any) {
        if (done)
            doneFrames.push_back(frame);
    });
    AssetManager::LoadScene("Scenes/Town/Town", Engine::LoadSceneMode::Single);
    // Both from the bundle loaded already, so both are ready in the same frame.
    AssetManager::LoadSceneAsync("Scenes/Town/Market", Engine::LoadSceneMode::Additive, callback,
                                 {});
    AssetManager::LoadSceneAsync("Scenes/Arena/Arena", Engine::LoadSceneMode::Additive, callback,
                                 {});
    for (frame = 1; frame <= 6; ++frame)
        Frame();
    ASSERT_EQ(doneFrames.size(), 2u);
    // Only the difference is required; which of the two scenes finishes first is left open.
    EXPECT_NE(doneFrames[0], doneFrames[1]);
}

TEST_F(AssetBundleLoaderTest, APathOutsideTheMapFailsEveryOperationAndRecordsNothing) {
    InitWith(true);
    const std::string expected = "AssetFromBundleLoader:Not Found path in ab:Texts/none";
    // Counts the asset and the scene callbacks together. It must stay 0, since the exception is
    // the only report of an unknown path.
    int callbacks = 0;
    auto assetCallback =
        AssetLoadCallback::FromCallable([&](std::shared_ptr<IAssetRef>, std::any) { ++callbacks; });
    auto sceneCallback =
        SceneLoadCallback::FromCallable([&](bool, float, std::any) { ++callbacks; });
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"LoadAsset", [] { AssetManager::LoadAsset("Texts/none"); }},
        {"LoadAssetAsync", [&] { AssetManager::LoadAssetAsync("Texts/none", assetCallback, {}); }},
        {"LoadAssetUrgent",
         [&] { AssetManager::LoadAssetUrgent("Texts/none", assetCallback, {}); }},
        {"LoadScene",
         [] { AssetManager::LoadScene("Texts/none", Engine::LoadSceneMode::Additive); }},
        {"LoadSceneAsync",
         [&] {
             AssetManager::LoadSceneAsync("Texts/none", Engine::LoadSceneMode::Additive,
                                          sceneCallback, {});
         }},
        {"UnloadSceneAsync",
         [&] { AssetManager::UnloadSceneAsync("Texts/none", sceneCallback, {}); }},
        {"case differs", [] { AssetManager::LoadAsset("texts/Hello"); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        try {
            operation();
            // Records the failure without throwing, so the catch below does not see it and the
            // remaining operations still run.
            ADD_FAILURE() << "no error";
        } catch (const Vorn::VornException& e) {
            // That row asks for another path, so its message differs from the shared text and only
            // the exception type is checked. It shows that paths are matched with case.
            if (std::string(name) != "case differs") {
                EXPECT_EQ(std::string(e.what()), expected);
            }
        }
    }
    Frame();
    EXPECT_EQ(callbacks, 0);
    // The counts are unsigned, so one sum covers all three: a leftover in one cannot be cancelled
    // out by another.
    EXPECT_EQ(BundleLoader().assetTaskCount() + BundleLoader().bundleTaskCount() +
                  BundleLoader().loadingBundleCount(),
              0u);
    // The literal holds a single backslash. The load also shows that the loader still works after
    // all the refusals.
    EXPECT_TRUE(AssetManager::LoadAsset("Texts\\hello")->AssetObject())
        << "backslashes read as '/'";
}
