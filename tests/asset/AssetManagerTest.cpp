/*
 * Checks the asset manager through packages made by the fixture: the setting text decides which
 * loader Init creates, and later calls go through that loader. The manager and the bundle
 * utilities keep static state, so the loops over loaders and settings reset both before they make
 * the next package. Load calls give handles whose count starts at zero, while Get calls go through
 * an adapter that takes one count per call and gives it back in UnuseAsset. Asynchronous answers
 * arrive while Frame runs, except for a cached path, which is answered inside the call.
 */
#include <algorithm>
// The asset manager: its setting, the choice of loader, the extension cut and
// the object-returning adapter, run against both loaders where they apply.

#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "core/VornException.h"
#include "engine/content/Sprite.h"
#include "engine/content/TextAsset.h"

using namespace VornTest;
using namespace Vorn::Framework::Asset;

namespace {

class AssetManagerTest : public AssetTest {};

struct LoaderKind {
    const char* name;
    bool bundles;
};
// The flag goes straight to InitWith, so a loop over this table holds both loaders to the same
// expectations. Where the loaders differ, as for a missing asset, the test has to branch on it.
const LoaderKind LOADERS[] = {{"resources loader", false}, {"bundle loader", true}};

// The cast yields null both for a null object and for an object of another class, so either one
// shows as "(none)" in a failed comparison instead of crashing the test.
std::string Text(const std::shared_ptr<Engine::Object>& object) {
    auto text = std::dynamic_pointer_cast<Engine::TextAsset>(object);
    return text ? text->text() : "(none)";
}

}  // namespace

TEST_F(AssetManagerTest, TheSettingTextChoosesTheLoaderAndItsValues) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no text asset at all
        bool bundles;
        std::int32_t maxLoading;
        std::int32_t maxGc;
        bool removeExtension;
        // Compared as a whole list, so an empty list also demands that Init logged no error.
        std::vector<std::string> errors;
    };
    // The same message covers text that does not parse and text that parses but holds a bad value.
    // In both cases the rows expect the defaults: "{usebundleLoader: false" still ends with the
    // bundle loader.
    const std::vector<std::string> broken{"VornAssetManagerSetting.json error!"};
    // A row that leaves out a key expects its default: the bundle loader, 10 loads, -1 for the
    // collector and no extension cut. The last row's 9999999999 is above 2147483647, the largest
    // std::int32_t, and must give the error and 10 rather than a truncated number.
    const Case cases[] = {
        {"no text asset", nullptr, true, 10, -1, false, {}},
        {"empty text", "", true, 10, -1, false, {}},
        {"only usebundleLoader false", R"({"usebundleLoader": false})", false, 10, -1, false, {}},
        {"nested values",
         R"({"usebundleLoader": false, "removeFileExtension": true,
            "resourceLoaderSetting": {"MaxLoadingNum": 3, "AddScenePathPrefix": true}})",
         false,
         3,
         -1,
         true,
         {}},
        {"collector limit",
         R"({"bundleLoaderSetting": {"defaultBundleCollectorSetting": {"maxGcNumPerFrame": 2}}})",
         true,
         10,
         2,
         false,
         {}},
        {"unknown keys are ignored",
         R"({"other": 1, "usebundleLoader": false})",
         false,
         10,
         -1,
         false,
         {}},
        {"not json", "{usebundleLoader: false", true, 10, -1, false, broken},
        {"not an object", "[false]", true, 10, -1, false, broken},
        {"a value of the wrong kind", R"({"usebundleLoader": "no"})", true, 10, -1, false, broken},
        {"a number out of range", R"({"resourceLoaderSetting": {"MaxLoadingNum": 9999999999}})",
         true, 10, -1, false, broken},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        log->Clear();
        // Init is refused once it has run, so each row needs a reset manager before its own
        // package is read.
        AssetManager::Reset();
        AssetBundleUtils::Reset();
        // A null pointer becomes nullopt, a package without the setting asset, while "" becomes a
        // setting asset with empty text. Both must give the defaults without an error.
        MakePackage(row.text ? std::optional<std::string>(row.text) : std::nullopt);
        AssetManager::Init();
        const auto& setting = AssetManager::setting();
        EXPECT_EQ(setting.usebundleLoader, row.bundles);
        EXPECT_EQ(setting.removeFileExtension, row.removeExtension);
        EXPECT_EQ(setting.resourceLoaderSetting.MaxLoadingNum, row.maxLoading);
        // No row sets the prefix, so it keeps its default even in the row that switches
        // AddScenePathPrefix on.
        EXPECT_EQ(setting.resourceLoaderSetting.ScenePathPrefix, "Resources/");
        EXPECT_EQ(setting.bundleLoaderSetting.defaultBundleCollectorSetting.maxGcNumPerFrame,
                  row.maxGc);
        EXPECT_EQ(Errors(), row.errors);
        // Looks at the class of the loader object itself, since a correct setting value alone
        // would not show that Init acted on it.
        bool isBundleLoader =
            dynamic_cast<AssetBundleLoader*>(AssetManager::loader().get()) != nullptr;
        EXPECT_EQ(isBundleLoader, row.bundles);
    }
}

// The cut is made at the last dot, and only when that dot is not the first character. "a.tar.gz"
// therefore loses only ".gz" and ".hidden" stays whole. Slashes play no part: in "UI/a.b/c" the
// last dot is in the folder name, so the result is "UI/a".
TEST_F(AssetManagerTest, ExtensionsAreCutOnlyWhenTheSettingSaysAndOnlyAtALaterDot) {
    InitWith(false, R"(, "removeFileExtension": true)");
    struct Case {
        const char* path;
        const char* cut;
    };
    const Case cases[] = {
        {"Units/Hero.asset", "Units/Hero"},
        {".hidden", ".hidden"},
        {"NoDot", "NoDot"},
        {"UI/a.b/c", "UI/a"},
        {"a.tar.gz", "a.tar"},
        {"", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(AssetManager::TryRemoveFileExtenstion(row.path), row.cut);
    }
    // The handle reports the path after the cut, so code that compares AssetPath with the string
    // it passed in will see a difference when the setting is on.
    auto handle = AssetManager::LoadAsset("Texts/hello.txt");
    EXPECT_EQ(handle->AssetPath(), "Texts/hello");
    EXPECT_EQ(Text(handle->AssetObject()), "Hello, Vorn");
    EXPECT_EQ(AssetManager::GetAsset("Texts/hello.txt"), nullptr)
        << "the Get calls take the path as it is";
    // Every call of each kind, asynchronous ones included: the handle calls cut,
    // the Get calls do not.
    std::vector<std::string> got;
    auto handleCallback = AssetLoadCallback::FromCallable(
        [&](std::shared_ptr<IAssetRef> handle, std::any) { got.push_back(handle->AssetPath()); });
    auto objectCallback =
        ObjectLoadCallback::FromCallable([&](std::shared_ptr<Engine::Object> object, std::any) {
            got.push_back(object ? Text(object) : "none");
        });
    AssetManager::LoadAssetAsync("Texts/second.txt", handleCallback, {});
    AssetManager::LoadAssetUrgent("Texts/third.txt", handleCallback, {});
    AssetManager::GetAssetAsync("Texts/second.txt", objectCallback, {});
    AssetManager::GetAssetAsyncUrgent("Texts/third.txt", objectCallback, {});
    // Lets all four requests finish before the results are compared.
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    // Sorting takes the order of completion out of the test, as urgent and normal requests are
    // mixed here. Uppercase letters sort before lowercase ones, which puts the two "Texts/"
    // entries ahead of the two "none" entries.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"Texts/second", "Texts/third", "none", "none"}));
    AssetManager::Reset();
    InitWith(false);
    EXPECT_EQ(AssetManager::TryRemoveFileExtenstion("Units/Hero.asset"), "Units/Hero.asset")
        << "off by default";
}

TEST_F(AssetManagerTest, CallsBeforeInitFailClearly) {
    EXPECT_THROW(AssetManager::LoadAsset("Texts/hello"), Vorn::InvalidOperationException);
    EXPECT_THROW(AssetManager::GetAsset("Texts/hello"), Vorn::InvalidOperationException);
}

TEST_F(AssetManagerTest, EveryLoaderHandsOutCountedSharedHandles) {
    for (const auto& loader : LOADERS) {
        SCOPED_TRACE(loader.name);
        AssetManager::Reset();
        AssetBundleUtils::Reset();
        InitWith(loader.bundles);
        auto handle = AssetManager::LoadAsset("Texts/hello");
        ASSERT_TRUE(handle);
        EXPECT_EQ(Text(handle->AssetObject()), "Hello, Vorn");
        EXPECT_EQ(handle->AssetPath(), "Texts/hello");
        // Loading takes no count of its own. A caller that wants to keep the handle cached has to
        // call Retain.
        EXPECT_EQ(handle->RefCount(), 0);
        EXPECT_EQ(AssetManager::LoadAsset("Texts/hello"), handle) << "one handle per cached path";
        std::vector<std::string> trace;
        // The path is already cached by the load above, so the callback runs inside this call and
        // the trace is checked without a Frame in between.
        AssetManager::LoadAssetAsync("Texts/hello", Recorder{&trace, "cached"}.Callback(), 7);
        EXPECT_EQ(trace, std::vector<std::string>{"cached Texts/hello object param 7"})
            << "answered before returning";
        auto sprite = AssetManager::LoadAsset("UI/Icons/gold", Engine::Type::Of<Engine::Sprite>());
        EXPECT_TRUE(std::dynamic_pointer_cast<Engine::Sprite>(sprite->AssetObject()));
    }
}

TEST_F(AssetManagerTest, TheAdapterCountsOneHoldPerGet) {
    for (const auto& loader : LOADERS) {
        SCOPED_TRACE(loader.name);
        AssetManager::Reset();
        AssetBundleUtils::Reset();
        InitWith(loader.bundles);
        auto first = AssetManager::GetAsset("Texts/hello");
        auto second = AssetManager::GetAsset("Texts/hello", Engine::Type::Of<Engine::TextAsset>());
        ASSERT_TRUE(first);
        // Both calls give the same object although only the second names a type, so the two holds
        // land on one handle and its count becomes 2.
        EXPECT_EQ(first, second);
        auto handle = AssetManager::adapter()->Find(first);
        ASSERT_TRUE(handle);
        EXPECT_EQ(handle->RefCount(), 2);
        AssetManager::UnuseAsset(first);
        EXPECT_EQ(handle->RefCount(), 1);
        EXPECT_TRUE(AssetManager::adapter()->Find(first));
        AssetManager::UnuseAsset(first);
        EXPECT_EQ(handle->RefCount(), 0);
        // Giving back the last hold makes the adapter forget the object. The handle itself lives
        // on here only because the test still points to it.
        EXPECT_FALSE(AssetManager::adapter()->Find(first));
        log->Clear();
        // The object is no longer known to the adapter, so this call is treated like the one with
        // nullptr: each logs an error and no count goes below zero.
        AssetManager::UnuseAsset(first);
        AssetManager::UnuseAsset(nullptr);
        EXPECT_EQ(Errors(), (std::vector<std::string>{"UnuseAsset error not found asset",
                                                      "UnuseAsset error not found asset"}));
        EXPECT_EQ(handle->RefCount(), 0) << "changes nothing";

        std::vector<std::string> trace;
        AssetManager::GetAssetAsync(
            "Texts/second",
            ObjectLoadCallback::FromCallable([&](std::shared_ptr<Engine::Object> o, std::any p) {
                trace.push_back(Text(o) + " " + std::to_string(std::any_cast<int>(p)));
            }),
            5);
        // Stops at the first frame that delivers, with four as the upper bound, so the loaders may
        // need different numbers of frames.
        for (int i = 0; i < 4 && trace.empty(); ++i)
            Frame();
        EXPECT_EQ(trace, std::vector<std::string>{"second text 5"});
        // LoadAsset adds no count, so it can be used to look at the handle: the 1 seen below comes
        // from GetAssetAsync alone.
        auto secondHandle = AssetManager::LoadAsset("Texts/second");
        EXPECT_EQ(secondHandle->RefCount(), 1) << "the asynchronous get holds one count";
        // The loaders differ for a path they do not know: the bundle loader throws, while the
        // resources loader gives null and leaves the adapter with nothing to hold.
        if (loader.bundles) {
            EXPECT_THROW(AssetManager::GetAsset("Texts/missing"), Vorn::VornException);
        } else {
            EXPECT_EQ(AssetManager::GetAsset("Texts/missing"), nullptr) << "nothing to count";
        }
    }
}
