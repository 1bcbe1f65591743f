// What scripts see of the asset manager, the handles, the atlas helper and
// the engine's content classes.

#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "ScriptHarness.h"
#include "asset/ScriptExports.h"
#include "binding/EngineScriptExports.h"
#include "binding/LuaState.h"

using namespace VornTest;
using Vorn::Script::Binding::LuaState;
using Vorn::Script::Binding::Testing::Eval;

namespace {

// Gives each test its own Lua state on top of the asset fixture. Opening the state is separate
// from initialising the manager, because one test runs Init from the script itself.
class AssetScriptExportsTest : public AssetTest {
protected:
    // Replaces any earlier state, so script globals do not carry over from one Open to the next.
    void Open() {
        state = std::make_unique<LuaState>();
        Vorn::Script::Binding::OpenEngineScriptExports(*state);
        Vorn::Framework::Asset::OpenAssetScriptExports(*state);
    }
    // Script globals such as held can refer to handles and objects. Closing the state first lets
    // go of them before the base fixture cleans up what they refer to.
    void TearDown() override {
        state.reset();
        AssetTest::TearDown();
    }
    // Null until Open runs, and each Eval call dereferences it, so a test has to call Open first.
    std::unique_ptr<LuaState> state;
};

}  // namespace

TEST_F(AssetScriptExportsTest, ScriptsLoadThroughTheAssetManagerWithEitherLoader) {
    for (bool bundles : {false, true}) {
        SCOPED_TRACE(bundles ? "bundle loader" : "resources loader");
        AssetManager::Reset();
        AssetBundleUtils::Reset();
        // Only the package is made here, not InitWith, because the script below calls Init and a
        // second run would be refused.
        MakePackage(std::string("{\"usebundleLoader\": ") + (bundles ? "true" : "false") + "}");
        Open();
        // The count at the end is 1 because LoadAsset hands the handle out at zero and the script
        // retains it once.
        EXPECT_EQ(Eval(*state, R"(
            local AM = Vorn.Framework.Asset.AssetManager
            AM.Init()
            local handle = AM.LoadAsset('Texts/hello')
            handle:Retain()
            return handle.AssetPath .. ' ' .. handle.AssetObject.text .. ' ' .. handle.RefCount)"),
                  "Texts/hello Hello, Vorn 1");
        EXPECT_EQ(Eval(*state, R"(
            local sprite = Vorn.Framework.Asset.AssetManager.LoadAsset('UI/Icons/gold', 'Sprite').AssetObject
            return sprite.name .. ' ' .. sprite.texture.width .. 'x' .. sprite.texture.height)"),
                  "gold 8x4");
        // The table got is a global on purpose: the callbacks fill it in later frames, and a
        // separate Eval reads it afterwards. The returned "0" shows that neither callback ran
        // inside its call.
        EXPECT_EQ(Eval(*state, R"(
            got = {}
            Vorn.Framework.Asset.AssetManager.LoadAssetAsync('Texts/second', function(handle, param)
                got[#got + 1] = handle.AssetObject.text .. ' ' .. param.tag
            end, {tag = 'p'})
            Vorn.Framework.Asset.AssetManager.GetAssetAsync('Texts/third', 'TextAsset', function(object, param)
                got[#got + 1] = object.text .. ' ' .. tostring(param)
            end, nil)
            return #got)"),
                  "0");
        for (int i = 0; i < 3; ++i)
            Frame();
        // Also checks how the extra parameter travels: the table comes back with its tag field
        // readable, and an explicit nil arrives as nil rather than being dropped.
        EXPECT_EQ(Eval(*state, "return table.concat(got, '|')"), "second text p|third text nil");
        // The sprite is read after the helper has been released, so releasing must not make an
        // object the script still holds unusable.
        EXPECT_EQ(Eval(*state, R"(
            local helper = Vorn.Framework.Asset.AtlasAssetHelper.New()
            local b = helper:LoadAtlasSprite('UI/Atlas/Main', 'b')
            helper:Release()
            return b.name .. ' ' .. tostring(b.packed))"),
                  "b true");
        // Eval gives a script error back as text starting with "error: ", which lets a failed call
        // be compared like any other result. An unknown type name has to fail, not fall back to
        // loading without a type.
        EXPECT_EQ(Eval(*state,
                       "return Vorn.Framework.Asset.AssetManager.LoadAsset('Texts/hello', 'Nope')"),
                  "error: Unknown asset type 'Nope'. (Parameter 'type')");
        EXPECT_EQ(Eval(*state, R"(
            local AM = Vorn.Framework.Asset.AssetManager
            local object = AM.GetAsset('Texts/hello')
            AM.UnuseAsset(object)
            return object.text)"),
                  "Hello, Vorn");
        // The next pass resets the manager at its top, so the script's references have to be gone
        // before that happens.
        state.reset();
    }
}

TEST_F(AssetScriptExportsTest, BundleHandlesShowTheirBundleAndScenesLoad) {
    InitWith(true);
    Open();
    // These two members belong to handles of the bundle loader, which is why the test starts with
    // InitWith(true). Both ways to the bundle must name the same one.
    EXPECT_EQ(Eval(*state, R"(
        local handle = Vorn.Framework.Asset.AssetManager.LoadAsset('Texts/hello')
        return handle.BundleName .. ' ' .. handle.BundleRef.BundleName)"),
              "texts texts");
    // The progress number is left out of the record, since only the order of the done flags and
    // the parameter matter: one step that is not done, then the completion.
    EXPECT_EQ(Eval(*state, R"(
        progress = {}
        local AM = Vorn.Framework.Asset.AssetManager
        AM.LoadSceneAsync('Scenes/Town/Town', Engine.LoadSceneMode.Additive, function(done, p, param)
            progress[#progress + 1] = tostring(done) .. ' ' .. param
        end, 'town')
        return #progress)"),
              "0");
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(Eval(*state, "return table.concat(progress, '|')"), "false town|true town");
    EXPECT_EQ(Eval(*state, "return Engine.GameObject.Find('Ground').name"), "Ground");
    // A handle built by a script counts like a loaded one: it starts at zero, so one Retain gives
    // 1.
    EXPECT_EQ(Eval(*state,
                   "local r = Vorn.Framework.Asset.BundleAssetRef.New('a/b', 'x', 'b'); "
                   "r:Retain(); return r.RefCount"),
              "1");
    // Passes a delegate object made by the script instead of a bare function; both forms must be
    // accepted. The global seen is still nil on return, so the answer is expected from the frames
    // below.
    EXPECT_EQ(Eval(*state, R"(
        local callback = System.Action_Vorn_Framework_Asset_IAssetRef_object(function(handle, param) seen = param end)
        Vorn.Framework.Asset.AssetManager.LoadAssetAsync('Texts/hello', callback, 42)
        return seen)"),
              "nil");
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(Eval(*state, "return seen"), "42");
}

// The type is optional in these calls, so a script may write nil in its place and still pass a
// callback after it. The nil must neither be looked up as a type name nor shift the callback and
// the parameter.
TEST_F(AssetScriptExportsTest, AnExplicitNilTypeMeansNoType) {
    InitWith(false);
    Open();
    const char* calls[] = {"LoadAssetAsync", "LoadAssetUrgent", "GetAssetAsync",
                           "GetAssetAsyncUrgent"};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        // One script serves all four calls. The Load calls pass a handle and the Get calls pass
        // the object, so it takes AssetObject where there is one and the result itself otherwise.
        // Setting got to nil first keeps the answer of the previous call from passing for this
        // one.
        EXPECT_EQ(Eval(*state, std::string(R"(
            got = nil
            Vorn.Framework.Asset.AssetManager.)") +
                                   call +
                                   R"(('Texts/hello', nil, function(result, param)
                local object = result.AssetObject or result
                got = object.text .. ' ' .. param
            end, 'p')
            return 'called')"),
                  "called");
        Frame();
        EXPECT_EQ(Eval(*state, "return got"), "Hello, Vorn p");
    }
    EXPECT_EQ(Eval(*state,
                   "return Vorn.Framework.Asset.AssetManager.LoadAsset('Texts/hello', "
                   "nil).AssetObject.text"),
              "Hello, Vorn");
    EXPECT_EQ(Eval(*state,
                   "return Vorn.Framework.Asset.AssetManager.GetAsset('Texts/hello', nil, "
                   "nil).text"),
              "Hello, Vorn")
        << "a trailing nil is no argument";
}

TEST_F(AssetScriptExportsTest, ASecondInitIsRefusedAndLoadingGoesOn) {
    InitWith(true);
    Open();
    // The "test:5" in the expected text is the line of the pcall inside the script, counting the
    // empty first line after the opening bracket. Adding or removing a script line above it
    // changes the expected string.
    EXPECT_EQ(Eval(*state, R"(
        local AM = Vorn.Framework.Asset.AssetManager
        held = AM.LoadAsset('Texts/hello')
        held:Retain()
        local ok, err = pcall(AM.Init)
        return tostring(ok) .. ' ' .. tostring(err))"),
              "false test:5: AssetManager.Init has run already; it runs once.");
    // Reads the handle from before the refused Init and loads a new path, so the refusal must
    // leave both the cache and the loader as they were.
    EXPECT_EQ(Eval(*state, R"(
        local AM = Vorn.Framework.Asset.AssetManager
        return held.AssetObject.text .. ' ' .. AM.LoadAsset('Texts/second').AssetObject.text)"),
              "Hello, Vorn second text");
}

TEST_F(AssetScriptExportsTest, AMissingAssetIsNamedInOneWarning) {
    InitWith(false);
    Open();
    // The checks below compare the whole list of warnings, so messages from starting up must not
    // be in it.
    log->Clear();
    // The same unknown path is asked for twice, yet one warning is expected, so a script that
    // polls for a missing asset does not fill the log.
    EXPECT_EQ(Eval(*state, R"(
        local AM = Vorn.Framework.Asset.AssetManager
        local first, second = AM.GetAsset('UI/Mian'), AM.GetAsset('UI/Mian')
        return tostring(first) .. ' ' .. tostring(second))"),
              "nil nil");
    EXPECT_EQ(Warnings(), std::vector<std::string>{"ResourceLoader found no asset at 'UI/Mian'"});
    Eval(*state,
         R"(Vorn.Framework.Asset.AssetManager.LoadAssetAsync('UI/Later', function() end, nil))");
    // The asynchronous warning is looked for after a frame has run. The log is not cleared in
    // between, which is why the first warning is listed again below.
    Frame();
    EXPECT_EQ(Warnings(),
              (std::vector<std::string>{"ResourceLoader found no asset at 'UI/Mian'",
                                        "ResourceLoader found no asset at 'UI/Later'"}));
}
