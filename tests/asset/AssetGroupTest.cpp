// Asset groups, the atlas helper and the late-binding atlas handler, over
// both loaders.

#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "asset/AssetGroup.h"
#include "asset/AtlasAssetHelper.h"
#include "asset/AtlasRequestHandler.h"
#include "core/VornException.h"
#include "engine/content/Sprite.h"
#include "engine/content/SpriteAtlas.h"
#include "engine/content/SpriteAtlasManager.h"
#include "engine/content/TextAsset.h"

using namespace VornTest;
using namespace Vorn::Framework::Asset;

namespace {

// Adds two helpers to the shared fixture: a loop that runs one test body under both loaders, and a
// callback that turns each delivery into a line of text, so a test can compare the order and
// content of all deliveries in one expectation.
class AssetGroupTest : public AssetTest {
protected:
    // Runs the body twice within one test, first with the resources loader, then with the bundle
    // loader. Each round writes its package again and initialises the managers again, while the
    // player and the captured log stay the same, so a body has to release what it holds before it
    // returns.
    void ForEachLoader(const std::function<void()>& body) {
        for (bool bundles : {false, true}) {
            // Both rounds fail on the same source line, so the trace is what tells which loader
            // was active.
            SCOPED_TRACE(bundles ? "bundle loader" : "resources loader");
            // The managers keep static state, and TearDown runs only after the second round, so
            // the first round's state has to be dropped here before InitWith.
            AssetManager::Reset();
            AssetBundleUtils::Reset();
            Engine::SpriteAtlasManager::Reset();
            InitWith(bundles);
            // Drops whatever start-up logged, so a body's expectations on warnings cover its own
            // calls only.
            log->Clear();
            body();
        }
    }
    // The tag is copied but the trace is captured by reference, so the vector must outlive every
    // pending load. Tag "async" with an object named "second" and parameter 1 gives "async second
    // 1"; a null object gives "async none".
    static ObjectLoadCallback Note(std::vector<std::string>& trace, const std::string& tag) {
        return ObjectLoadCallback::FromCallable(
            [&trace, tag](std::shared_ptr<Engine::Object> object, std::any param) {
                std::string text = tag + (object ? " " + object->name() : " none");
                // The pointer form of any_cast yields null instead of throwing when the parameter
                // is empty or not an int, so the number is simply left off.
                if (auto* p = std::any_cast<int>(&param))
                    text += " " + std::to_string(*p);
                trace.push_back(text);
            });
    }
};

}  // namespace

TEST_F(AssetGroupTest, AGroupHoldsOneCountPerPathAndReleasesThemTogether) {
    ForEachLoader([&] {
        auto handle = AssetManager::LoadAsset("Texts/hello");
        handle->Retain();  // an outside holder, so the handle stays the same throughout
        AssetGroup group;
        auto first = group.LoadAsset("Texts/hello");
        auto second = group.LoadAsset("Texts/hello", Engine::Type::Of<Engine::TextAsset>());
        EXPECT_EQ(first, second);
        // The outside Retain makes 1 and the group adds 1. A result of 3 would mean that the
        // second load, which names a type, was counted separately.
        EXPECT_EQ(handle->RefCount(), 2) << "one count, not two";
        group.Release();
        EXPECT_EQ(handle->RefCount(), 1) << "back to the count before the group";
        EXPECT_EQ(group.Count(), 0u);
        group.LoadAsset("Texts/hello");
        EXPECT_EQ(handle->RefCount(), 2) << "usable again after Release";
        group.Release();
        handle->Release();
    });
}

TEST_F(AssetGroupTest, AsynchronousLoadsAnswerAtOnceForHeldPaths) {
    ForEachLoader([&] {
        std::vector<std::string> trace;
        AssetGroup group;
        group.LoadAssetAsync("Texts/second", Engine::Type::Of<Engine::Object>(),
                             Note(trace, "async"), 1);
        group.LoadAssetAsyncUrgent("Texts/third", Engine::Type::Of<Engine::Object>(),
                                   Note(trace, "urgent"), 2);
        EXPECT_TRUE(trace.empty());
        for (int i = 0; i < 3; ++i)
            Frame();
        // The order matters too: the plain request was made first and is delivered ahead of the
        // urgent one.
        EXPECT_EQ(trace, (std::vector<std::string>{"async second 1", "urgent third 2"}));
        EXPECT_TRUE(group.Holds("Texts/second"));
        // LoadAsset adds no count by itself, so the 1 seen here is the group's own.
        EXPECT_EQ(AssetManager::LoadAsset("Texts/second")->RefCount(), 1);
        trace.clear();
        group.LoadAssetAsync("Texts/second", Engine::Type::Of<Engine::Object>(),
                             Note(trace, "held"), 3);
        // No frame is stepped between the call and this check, so the callback must have run
        // inside the call.
        EXPECT_EQ(trace, std::vector<std::string>{"held second 3"})
            << "before returning, without the manager";
        group.Release();
    });
}

TEST_F(AssetGroupTest, AListLoadCountsEachDelivery) {
    ForEachLoader([&] {
        std::vector<std::string> trace;
        AssetGroup group;
        auto callback = AssetGroup::ListCallback::FromCallable([&](bool all, std::int32_t count) {
            trace.push_back(std::string(all ? "all " : "some ") + std::to_string(count));
        });
        const Engine::Type& object = Engine::Type::Of<Engine::Object>();
        // Paths and types are matched by index, so the icon is requested as a Sprite and the two
        // texts as plain objects.
        group.LoadAssetListAsync({"Texts/hello", "Texts/second", "UI/Icons/gold"},
                                 {&object, &object, &Engine::Type::Of<Engine::Sprite>()}, callback);
        for (int i = 0; i < 3; ++i)
            Frame();
        // The number is a running total of deliveries, and the flag turns true only with the last
        // one.
        EXPECT_EQ(trace, (std::vector<std::string>{"some 1", "some 2", "all 3"}));
        EXPECT_EQ(group.Count(), 3u);
        trace.clear();
        group.LoadAssetListAsync({}, {}, callback);
        // Gives a late callback the chance to show up before the trace is checked.
        Frame();
        EXPECT_TRUE(trace.empty()) << "an empty list never calls back";
        // One path with no types: lists of unequal length are refused with an exception.
        EXPECT_THROW(group.LoadAssetListAsync({"Texts/hello"}, {}, callback),
                     Vorn::ArgumentException);
        group.Release();
    });
}

TEST_F(AssetGroupTest, TheAtlasHelperHandsOutSpritesAndHoldsItsAtlases) {
    ForEachLoader([&] {
        AtlasAssetHelper helper;
        auto b = helper.LoadAtlasSprite("UI/Atlas/Main", "b");
        ASSERT_TRUE(b);
        EXPECT_EQ(b->name(), "b");
        EXPECT_EQ(helper.LoadAtlasSprite("UI/Atlas/Main", "a")->name(), "a");
        EXPECT_EQ(helper.LoadAtlasSprite("UI/Atlas/Main", "zzz"), nullptr);
        EXPECT_EQ(Warnings(),
                  std::vector<std::string>{
                      "AtlasAssetHelper: the atlas 'UI/Atlas/Main' has no sprite 'zzz'"})
            << "a missing sprite is named";
        log->Clear();
        // Three requests, one of them for a missing sprite, went to the same atlas and leave a
        // single held entry.
        EXPECT_EQ(helper.Count(), 1u);
        auto handle =
            AssetManager::LoadAsset("UI/Atlas/Main", Engine::Type::Of<Engine::SpriteAtlas>());
        EXPECT_EQ(handle->RefCount(), 1);
        EXPECT_EQ(helper.LoadAtlasSprite("Texts/hello", "a"), nullptr) << "not an atlas: no sprite";
        // A loop rather than a fixed list, because it also passes when the active loader logs no
        // warning; only the wording of those that appear is checked.
        for (const auto& warning : Warnings()) {
            EXPECT_EQ(warning, "ResourceLoader found no SpriteAtlas at 'Texts/hello'")
                << "only the loader's own word on the path";
        }
        log->Clear();
        helper.Release();
        // The local shared pointer keeps the handle readable after its count has dropped to 0.
        EXPECT_EQ(handle->RefCount(), 0);
        EXPECT_TRUE(helper.LoadAtlasSprite("UI/Atlas/Main", "a"));
        EXPECT_EQ(AssetManager::LoadAsset("UI/Atlas/Main", Engine::Type::Of<Engine::SpriteAtlas>())
                      ->RefCount(),
                  1)
            << "loaded and held again after Release";
        helper.Release();
        EXPECT_EQ(Warnings(), std::vector<std::string>{});
    });
}

TEST_F(AssetGroupTest, TheLateBindingHandlerLoadsFromTheAtlasFolder) {
    ForEachLoader([&] {
        auto atlas = Engine::SpriteAtlasManager::RequestAtlas("Main");
        ASSERT_TRUE(atlas) << "answered by the handler AssetManager::Init made";
        EXPECT_EQ(atlas->tag(), "Main");
        // Shows that the tag "Main" was resolved to the path "UI/Atlas/Main", and that both routes
        // give the same atlas object.
        EXPECT_EQ(AssetManager::LoadAsset("UI/Atlas/Main", Engine::Type::Of<Engine::SpriteAtlas>())
                      ->AssetObject(),
                  atlas);

        AtlasRequestHandler handler;
        int actions = 0;
        handler.RequestLateBindingAtlas("Main", [&](std::shared_ptr<Engine::SpriteAtlas> given) {
            ++actions;
            EXPECT_EQ(given, atlas);
        });
        // Without this count, a callback that never ran would skip the check inside it and the
        // test would still pass.
        EXPECT_EQ(actions, 1);
    });
}

// Does not use ForEachLoader, because the loaders answer a missing atlas differently: the
// resources loader leads to a null result, the bundle loader to an exception.
TEST_F(AssetGroupTest, AMissingAtlasIsReported) {
    InitWith(false);
    AtlasAssetHelper helper;
    AtlasRequestHandler handler;
    log->Clear();
    // The resources loader gives a handle without an object for a missing path,
    // and says once which path it did not find.
    EXPECT_EQ(helper.LoadAtlasSprite("UI/Atlas/None", "a"), nullptr);
    int actions = 0;
    handler.RequestLateBindingAtlas("None", [&](std::shared_ptr<Engine::SpriteAtlas> given) {
        ++actions;
        EXPECT_EQ(given, nullptr) << "nothing that is an atlas";
    });
    // The callback is still invoked when nothing was found, so a requester gets an answer either
    // way.
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{"ResourceLoader found no SpriteAtlas at 'UI/Atlas/None'"})
        << "one warning for the path, however many ask for it while it is cached";

    // Switching loaders in the middle of a test needs the same resets that ForEachLoader does
    // between its rounds.
    AssetManager::Reset();
    AssetBundleUtils::Reset();
    InitWith(true);
    AtlasRequestHandler bundleHandler;
    EXPECT_THROW(
        bundleHandler.RequestLateBindingAtlas("None", [](std::shared_ptr<Engine::SpriteAtlas>) {}),
        Vorn::VornException)
        << "the loader's error passes through";
}
