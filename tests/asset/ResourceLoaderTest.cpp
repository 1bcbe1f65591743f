// The resources loader: one task per path, the limit of loads in flight, the
// 30th-frame collector, scenes and failures of callbacks.

#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "asset/DefaultResourceCollector.h"
#include "asset/ResourceAssetRef.h"
#include "engine/SceneObject.h"
#include "engine/content/SceneManager.h"

using namespace VornTest;
using namespace Vorn::Framework::Asset;

namespace {

class ResourceLoaderTest : public AssetTest {
protected:
    // Fixes the choice to the resources loader. The extra text is more JSON for the setting
    // object, so it starts with a comma.
    void Init(const std::string& extra = "") { InitWith(false, extra); }
};

// Six different paths, so that no two requests share a task. The numbers in the limit table below
// add up to this count and change with it.
const char* const PATHS[] = {"Texts/hello", "Texts/second", "Texts/third",
                             "Many/M1/m1",  "Many/M2/m2",   "Many/M3/m3"};

}  // namespace

TEST_F(ResourceLoaderTest, RequestsOfOnePathShareOneTaskAndRunInOrder) {
    Init();
    std::vector<std::string> trace;
    // Sized up front because each Recorder keeps a pointer to its element, and a vector that grew
    // later could move the elements away from under it.
    std::vector<std::shared_ptr<IAssetRef>> got(3);
    for (int i = 0; i < 3; ++i) {
        AssetManager::LoadAssetAsync(
            "Texts/hello", Recorder{&trace, "r" + std::to_string(i), false, &got[i]}.Callback(), i);
    }
    // Three requests make one task and take one slot of the limit, since the later two only add
    // their callbacks to the task of the first.
    EXPECT_EQ(ResourcesLoader().taskCount(), 1u);
    EXPECT_EQ(ResourcesLoader().parallelLoadCount(), 1);
    EXPECT_EQ(Engine::ContentLoader::pendingCount(), 1u) << "one engine request";
    EXPECT_TRUE(trace.empty());
    Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"r0 Texts/hello object param 0",
                                               "r1 Texts/hello object param 1",
                                               "r2 Texts/hello object param 2"}));
    // The callbacks must all receive one handle, as counts kept on separate handles for one path
    // would not add up.
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[1], got[2]);
    EXPECT_EQ(ResourcesLoader().parallelLoadCount(), 0);
    EXPECT_EQ(ResourcesLoader().taskCount(), 0u);
}

// Requests are let in until the limit is exceeded by one, while refilling after a frame stops at
// the limit. With limit 2 and six paths, 3 start and 3 wait; one frame finishes 3 and starts 2,
// the next finishes 2 and starts the last one, and a third finishes it. That gives 3, 2 and 1
// callbacks.
TEST_F(ResourceLoaderTest, TheLimitAdmitsOneMoreAndRefillsOnlyUpToIt) {
    struct Case {
        const char* name;
        int maxLoading;
        std::vector<std::pair<int, int>>
            inFlightAndQueuedPerFrame;  // after the requests, then after each frame
        // One entry shorter than the list of states, whose first pair is taken before any frame
        // has run.
        std::vector<int> callbacksPerFrame;
    };
    // A limit of 0 switches the queue off, so all six start at once. With 10 the limit is never
    // reached by six paths, which gives the same numbers for a different reason.
    const Case cases[] = {
        {"limit 2", 2, {{3, 3}, {2, 1}, {1, 0}, {0, 0}}, {3, 2, 1}},
        {"limit 0 means none", 0, {{6, 0}, {0, 0}}, {6}},
        {"limit 10", 10, {{6, 0}, {0, 0}}, {6}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        AssetManager::Reset();
        // The text opens a nested object, so the brace added after the number closes only that
        // one.
        Init(R"(, "resourceLoaderSetting": {"MaxLoadingNum": )" + std::to_string(row.maxLoading) +
             "}");
        std::vector<std::string> trace;
        for (const char* path : PATHS)
            AssetManager::LoadAssetAsync(path, Recorder{&trace, "r"}.Callback(), {});
        std::vector<std::pair<int, int>> states{
            {ResourcesLoader().parallelLoadCount(),
             static_cast<int>(ResourcesLoader().queuedCount())}};
        std::vector<int> callbacks;
        // The row's own list decides how many frames run. If it were too short for the limit, the
        // check for six callbacks at the end would fail.
        while (states.size() < row.inFlightAndQueuedPerFrame.size()) {
            std::size_t before = trace.size();
            Frame();
            callbacks.push_back(static_cast<int>(trace.size() - before));
            states.emplace_back(ResourcesLoader().parallelLoadCount(),
                                static_cast<int>(ResourcesLoader().queuedCount()));
        }
        EXPECT_EQ(states, row.inFlightAndQueuedPerFrame);
        EXPECT_EQ(callbacks, row.callbacksPerFrame);
        EXPECT_EQ(trace.size(), 6u);
    }
}

TEST_F(ResourceLoaderTest, AnUncountedHandleStaysUntilTheThirtiethFrame) {
    Init();
    auto handle = AssetManager::LoadAsset("Texts/hello");
    handle->Retain();
    // Brings the count back to zero, which only makes the handle eligible for the sweep. It stays
    // cached until the sweep comes.
    handle->Release();
    auto missing = AssetManager::LoadAsset("Texts/nothing");
    EXPECT_EQ(missing->AssetObject(), nullptr) << "a missing resource still gives a cached handle";
    EXPECT_EQ(AssetManager::LoadAsset("Texts/nothing"), missing);
    int frame = 0;
    // The counter goes up before the comparison, so with an interval of 30 the body runs 29
    // frames. Each pass loads the path again, and the sweep still takes the handle afterwards:
    // loading does not count as use, only Retain does.
    while (++frame < DefaultResourceCollector::SWEEP_INTERVAL) {
        Frame();
        ASSERT_EQ(AssetManager::LoadAsset("Texts/hello"), handle) << "frame " << frame;
    }
    Frame();  // the 30th frame sweeps
    auto again = AssetManager::LoadAsset("Texts/hello");
    // The test still owns the old handle, so its address cannot be reused and different pointers
    // really mean a new handle.
    EXPECT_NE(again, handle);
    EXPECT_EQ(again->RefCount(), 0);
    EXPECT_EQ(again->AssetObject(), handle->AssetObject()) << "the engine still holds the object";
    EXPECT_NE(AssetManager::LoadAsset("Texts/nothing"), missing);
    // Sweeps without waiting for the interval. The handle in again is uncounted, so it leaves the
    // cache although the test still points to it.
    AssetManager::UnloadAsset();
    EXPECT_FALSE(ResourcesLoader().IsCached("Texts/hello")) << "a full sweep at once";
}

TEST_F(ResourceLoaderTest, ACountedHandleSurvivesTheSweepAndReleaseHasNoFloor) {
    Init();
    auto handle = AssetManager::LoadAsset("Texts/hello");
    handle->Retain();
    // One frame more than the interval, so a sweep has certainly passed while the count was 1.
    for (int i = 0; i < 31; ++i)
        Frame();
    EXPECT_EQ(AssetManager::LoadAsset("Texts/hello"), handle);
    handle->Release();
    // The second release has no matching Retain and takes the count from 0 to -1. Nothing stops or
    // reports it, so callers have to keep their pairs balanced themselves.
    handle->Release();
    EXPECT_EQ(handle->RefCount(), -1);
    EXPECT_EQ(Warnings(), std::vector<std::string>{}) << "no message for this loader";
}

TEST_F(ResourceLoaderTest, ASynchronousLoadDuringAPendingOneWinsTheCache) {
    Init();
    std::vector<std::string> trace;
    std::shared_ptr<IAssetRef> fromCallback;
    AssetManager::LoadAssetAsync("Texts/hello",
                                 Recorder{&trace, "async", false, &fromCallback}.Callback(), {});
    // The synchronous load finishes alone and puts its handle into the cache. When the pending
    // request completes in the next frame, it has to hand out that handle instead of a second one
    // for the same path.
    auto sync = AssetManager::LoadAsset("Texts/hello");
    EXPECT_TRUE(trace.empty()) << "the pending request is not consulted";
    Frame();
    EXPECT_EQ(fromCallback, sync);
}

TEST_F(ResourceLoaderTest, AThrowingCallbackIsLoggedAndTheOthersStillRun) {
    Init();
    std::vector<std::string> trace;
    AssetManager::LoadAssetAsync("Texts/hello", Recorder{&trace, "first"}.Callback(), {});
    // Placed between two working callbacks, so the test sees that neither the one before nor the
    // one after is lost.
    AssetManager::LoadAssetAsync(
        "Texts/hello", AssetLoadCallback::FromCallable([](std::shared_ptr<IAssetRef>, std::any) {
            throw Vorn::FormatException("boom");
        }),
        {});
    AssetManager::LoadAssetAsync("Texts/hello", Recorder{&trace, "third"}.Callback(), {});
    Frame();
    EXPECT_EQ(trace,
              (std::vector<std::string>{"first Texts/hello object", "third Texts/hello object"}));
    EXPECT_EQ(log->Lines(Engine::LogType::Exception),
              std::vector<std::string>{"Vorn::FormatException: boom"});
    // The task and its slot must be freed even though a callback threw. A slot that stayed taken
    // would lower the number of loads the limit lets through from then on.
    EXPECT_EQ(ResourcesLoader().taskCount(), 0u);
    EXPECT_EQ(ResourcesLoader().parallelLoadCount(), 0);
}

TEST_F(ResourceLoaderTest, ScenesReportProgressFromATaskOnTheHub) {
    struct Case {
        const char* name;
        const char* extra;
        const char* path;
    };
    const Case cases[] = {
        {"plain path", "", "Scenes/Town/Town"},
        {"prefixed path", R"(, "resourceLoaderSetting": {"AddScenePathPrefix": true})",
         "Scenes/Town/Town"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        AssetManager::Reset();
        Init(row.extra);
        std::vector<std::string> trace;
        // A step's progress depends on how far the loader thread has got; below 1 is what counts.
        auto callback =
            SceneLoadCallback::FromCallable([&](bool done, float progress, std::any param) {
                std::string shown =
                    done ? std::to_string(progress) : (progress < 1.0f ? "below 1" : "1 too early");
                trace.push_back(std::string(done ? "done " : "step ") + shown + " " +
                                std::any_cast<std::string>(param));
            });
        AssetManager::LoadSceneAsync(row.path, Engine::LoadSceneMode::Additive, callback,
                                     std::string("p"));
        EXPECT_EQ(trace, std::vector<std::string>{"step below 1 p"})
            << "the first step runs at once";
        Frame();
        EXPECT_EQ(trace, (std::vector<std::string>{"step below 1 p", "done 1.000000 p"}));
        EXPECT_TRUE(Engine::SceneObject::Find("Ground"));
        trace.clear();
        // Takes the same path as the load. In the prefixed row the unload has to add the prefix as
        // well, or it would not find the scene that was loaded.
        AssetManager::UnloadSceneAsync(row.path, callback, std::string("u"));
        Frame();
        EXPECT_EQ(trace, (std::vector<std::string>{"step below 1 u", "done 1.000000 u"}));
        EXPECT_EQ(Engine::SceneObject::Find("Ground"), nullptr);
        trace.clear();
        // The scene is gone already, so there is nothing to wait for: the callback gets its
        // completion inside the call, without a step before it.
        AssetManager::UnloadSceneAsync(row.path, callback, std::string("again"));
        EXPECT_EQ(trace, std::vector<std::string>{"done 1.000000 again"})
            << "no such scene: at once";
    }
    // Runs with the setting of the last row, so the prefix is still on. The object is looked up
    // without a frame in between, as this call is synchronous.
    AssetManager::LoadScene("Scenes/Town/Town", Engine::LoadSceneMode::Single);
    EXPECT_TRUE(Engine::SceneObject::Find("Ground"));
}

TEST_F(ResourceLoaderTest, ASceneThatCannotStartCompletesAsFailedInALaterFrame) {
    struct Case {
        const char* name;
        const char* extra;
        const char* path;
        // Expected in the logged error. The second row shows that the prefix is put in front of
        // the path unchanged: "Nope/" and "Scenes/Town/Town" give "Nope/Scenes/Town/Town".
        const char* sceneName;  // as the engine is asked for it
    };
    const Case cases[] = {
        {"unknown path", "", "Scenes/Nowhere", "Scenes/Nowhere"},
        {"known only without the prefix",
         R"(, "resourceLoaderSetting": {"AddScenePathPrefix": true, "ScenePathPrefix": "Nope/"})",
         "Scenes/Town/Town", "Nope/Scenes/Town/Town"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        AssetManager::Reset();
        Init(row.extra);
        log->Clear();
        std::vector<std::string> trace;
        auto callback = SceneLoadCallback::FromCallable([&](bool done, float progress, std::any) {
            trace.push_back((done ? "done " : "step ") + std::to_string(progress));
        });
        AssetManager::LoadSceneAsync(row.path, Engine::LoadSceneMode::Additive, callback, {});
        EXPECT_TRUE(trace.empty()) << "never inside the call";
        Frame();
        // The callback has no flag for failure. A completion with progress 0 is how a caller tells
        // a failed load from a finished one, which reports 1.
        EXPECT_EQ(trace, std::vector<std::string>{"done 0.000000"});
        EXPECT_FALSE(Engine::SceneObject::Find("Ground"));
        // Stops here unless there is exactly one error, because the next check reads the first
        // element.
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_NE(Errors()[0].find(std::string("Scene '") + row.sceneName + "' couldn't be loaded"),
                  std::string::npos)
            << Errors()[0];
    }
}

TEST_F(ResourceLoaderTest, UnloadingASceneWhileItLoadsLeavesItUnloaded) {
    Init();
    std::vector<std::string> trace;
    auto callback = SceneLoadCallback::FromCallable([&](bool done, float progress, std::any param) {
        // Steps are left out, since their number depends on how far the load has got; only the two
        // completions and their order are compared.
        if (done)
            trace.push_back(std::any_cast<std::string>(param) + " done " +
                            std::to_string(progress));
    });
    AssetManager::LoadSceneAsync("Scenes/Town/Town", Engine::LoadSceneMode::Additive, callback,
                                 std::string("load"));
    // Here the scene is not loaded yet, but it must not be answered at once like an unknown scene,
    // or the load would finish later and leave the scene standing.
    AssetManager::UnloadSceneAsync("Scenes/Town/Town", callback, std::string("unload"));
    EXPECT_EQ(trace, std::vector<std::string>{}) << "the unload waits for the scene it undoes";
    for (int frame = 0; frame < 4; ++frame)
        Frame();
    // The load completes first and reports 0, as its scene is not there to use, and then the
    // unload reports 1. Each request gets its own completion, so a caller waiting on the load is
    // not left hanging.
    EXPECT_EQ(trace, (std::vector<std::string>{"load done 0.000000", "unload done 1.000000"}));
    EXPECT_FALSE(Engine::SceneObject::Find("Ground")) << "the last request wins";
}
