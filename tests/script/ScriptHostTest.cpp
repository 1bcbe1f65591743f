/*
 * Runs the Lua script host and the Lua event bridge against packages written to a temporary
 * folder. A test lays out its files with Prepare, adjusts the setting or platform if it needs to,
 * then calls Init and Start on the shared host. From there the player drives frames and
 * application moments, and Eval reads back as text what the scripts left in Lua globals. The host
 * outlives a single test, so the fixture's TearDown disposes it and puts the platform and settings
 * back. The bridge tests build on the same fixture with a host already started, and send events
 * from both C++ and Lua.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <lua.hpp>

#include "ScriptHarness.h"
#include "core/VornCore.h"
#include "core/VornException.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/content/ZipWriter.h"
#include "filesystem/InnerPackage.h"
#include "filesystem/OuterPackage.h"
#include "script/LuaEventBridge.h"
#include "script/LuaScriptMgr.h"
#include "script/LuaUpdater.h"
#include "settings/SettingManager.h"
#include "settings/VornSetting.h"

namespace Vorn::Framework::Lua {
namespace {

namespace fs = std::filesystem;
using Script::Binding::LuaException;
using Script::Binding::Testing::Eval;

struct File {
    // Inner files are stored in the zip under "assets/" plus this path, outer ones on disk under
    // data/OuterPackage, so the same path can exist in both.
    std::string path;  // virtual path
    std::string content;
};

// An app package with `inner` under "assets/", a persistent folder with
// `outer` in its outer package, both packages initialised, a player, and a
// fresh VornSetting. Init and Start are left to the test.
class ScriptHostTest : public ::testing::Test {
protected:
    // Must run before host.Init, and before a test touches `setting`, because it replaces that
    // object. A test may call it again for a second round, after disposing the host.
    void Prepare(const std::vector<File>& inner, const std::vector<File>& outer = {}) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // One folder per process too: copies of the suite run at the same time.
        dir = fs::path(::testing::TempDir()) / ("vorn-script-" + std::to_string(::getpid())) /
              (std::string(info->test_suite_name()) + "." + info->name());
        // A second Prepare in the same test, or a folder left by an earlier run, must not leak
        // files into this layout.
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        std::string package = (dir / "app.zip").string();
        Engine::ZipWriter archive(package);
        // An archive with no entry at all is never written.
        archive.Add("readme.txt", std::string_view("app"));
        for (const auto& file : inner)
            archive.Add("assets/" + file.path, std::string_view(file.content));
        // A zip's directory is written at its end, so the archive has to be finished before the
        // package layer opens it.
        archive.Close();
        for (const auto& file : outer) {
            fs::path real = dir / "data" / "OuterPackage" / file.path;
            fs::create_directories(real.parent_path());
            // The temporary stream closes at the end of the statement, so the content is on disk
            // before the outer package is initialised.
            std::ofstream(real, std::ios::binary) << file.content;
        }
        // Both paths have to be in place before the two package Init calls below.
        Engine::Application::SetDataPath(package);
        Engine::Application::SetPersistentDataPath((dir / "data").string());
        Core::FileSystem::InnerPackage::Init();
        Core::FileSystem::OuterPackage::Init();
        Core::SettingManager::Reset();
        setting = Core::SettingManager::New<Core::VornSetting>();
    }

    // Tests that disposed the host themselves come through here too, so Dispose has to accept a
    // host that is already down. The platform is process-wide state that some tests change; left
    // alone, it would alter the search patterns of later tests.
    void TearDown() override {
        host.Dispose();
        Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxPlayer);
        Core::SettingManager::Reset();
    }

    // Valid only between Init and Dispose: after Dispose host.lua() is null and there is nothing
    // to dereference.
    Script::Binding::LuaState& lua() { return *host.lua(); }

    // Stands in for the engine loop: Step, Pause, Focus and Quit are what make the host call into
    // Lua.
    Engine::Player player;
    // The one shared instance, so whatever a test leaves in it would be met by the next test.
    LuaScriptMgr& host = LuaScriptMgr::Instance();
    // The setting object made by the latest Prepare. Tests change it between Prepare and Init.
    std::shared_ptr<Core::VornSetting> setting;
    fs::path dir;
};

// A start file that records its calls. `log` looks up the global `trace` at every call, so a test
// can assign a new table and go on recording. The last statement logs 'list' while the file itself
// runs, which places it ahead of 'start'.
const char REQUIRE_LIST[] = R"(
trace = {}
local function log(s) trace[#trace + 1] = s end
function LuaGameAppStart() log('start') end
function LuaGameAppUpdate() log('update') end
function LuaGameAppLateUpdate() log('late') end
function LuaGameAppFixedUpdate() log('fixed') end
function LuaGameAppPause(p) log('pause ' .. tostring(p)) end
function LuaGameAppFocus(f) log('focus ' .. tostring(f)) end
function LuaGameAppQuit() log('quit') end
function LuaGameAppDispose() disposed = true end
log('list')
)";

// Covers the whole path from the start file to the player's moments, and the order within one
// frame: fixed, update, late.
TEST_F(ScriptHostTest, StartRunsTheStartFileAndForwardsTheHubsMoments) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", REQUIRE_LIST}});
    host.Init();
    host.Start();
    EXPECT_EQ(Eval(lua(), "return table.concat(trace, ',')"), "list,start");
    // Redefines the update function after Start. The expected trace still says 'update' and not
    // 'late-defined', because the host keeps the functions it found at Start instead of looking
    // the names up each frame.
    Eval(lua(), "trace = {}; function LuaGameAppUpdate() trace[#trace + 1] = 'late-defined' end");
    player.Step(0.02f);
    player.Pause(true);
    player.Focus(false);
    player.Quit();
    EXPECT_EQ(Eval(lua(), "return table.concat(trace, ',')"),
              "fixed,update,late,pause true,focus false,quit");
    host.Dispose();
    EXPECT_EQ(host.lua(), nullptr);
    // The state is gone by now, so this frame must pass without calling into Lua.
    player.Step(0.02f);
}

// The package holds nothing but readme.txt. The text is compared whole, so it fixes both the
// wording and the order in which the four built-in patterns are tried.
TEST_F(ScriptHostTest, MissingStartFileFailsStartWithTheNotFoundText) {
    Prepare({});
    host.Init();
    try {
        host.Start();
        // Reached only if Start returns normally; without it a host that ignored the missing file
        // would pass.
        FAIL() << "started without a start file";
    } catch (const LuaException& error) {
        EXPECT_EQ(error.Message(),
                  "cannot open RequireList: No such file or directory"
                  "\n\tno file 'Binding/Lua/RequireList.lua'"
                  "\n\tno file 'Vorn/Lua/Framework/RequireList.lua'"
                  "\n\tno file 'Vorn/Lua/Thrift/RequireList.lua'"
                  "\n\tno file 'Vorn/Lua/Utils/RequireList.lua'");
    }
}

// Follows module names through the search patterns: which package wins, how dots become folders,
// where an added pattern ranks and what the error texts contain.
TEST_F(ScriptHostTest, ModulesAreFoundAlongThePatterns) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", ""},
             {"Vorn/Lua/Utils/both.lua", "return 'inner'"},
             {"Vorn/Lua/Utils/a/b/c.lua", "return debug.getinfo(1, 'S').source"},
             {"Game/custom.lua", "return 'custom'"},
             {"Vorn/Lua/Utils/broken.lua", "return +"}},
            {{"Vorn/Lua/Utils/both.lua", "return 'outer'"}});
    // Added before Init, when the loader gets its patterns. It ranks after the built-in four,
    // which is why the not-found text below ends with Game/nowhere.lua.
    setting->GetSearchPaths()->Add("Game/?.lua");
    host.Init();
    host.Start();
    // The file exists in both packages under the same path, and the outer one takes precedence.
    EXPECT_EQ(Eval(lua(), "return require('both')"), "outer");
    // The chunk is named after the module with its dots turned into slashes, not after the file's
    // full virtual path.
    EXPECT_EQ(Eval(lua(), "return require('a.b.c')"), "@a/b/c");
    EXPECT_EQ(Eval(lua(), "return require('custom')"), "custom");
    EXPECT_EQ(Eval(lua(), "local ok, err = pcall(require, 'broken'); return err"),
              "broken:1: unexpected symbol near '+'")
        << "compile errors carry the compiler's message";
    std::string missing = Eval(lua(), "local ok, err = pcall(require, 'nowhere'); return err");
    std::string expected =
        "\n\tno file 'Binding/Lua/nowhere.lua'\n\tno file 'Vorn/Lua/Framework/nowhere.lua'"
        "\n\tno file 'Vorn/Lua/Thrift/nowhere.lua'\n\tno file 'Vorn/Lua/Utils/nowhere.lua'\n\tno "
        "file 'Game/nowhere.lua'";
    // Searched for as a part, since `require` may put the lines of other loaders, such as the
    // preload lookup, between the heading and this list.
    EXPECT_NE(missing.find(expected), std::string::npos) << missing;
    // rfind with position 0 can match only at the start, so this is a "starts with" check.
    EXPECT_EQ(missing.rfind("module 'nowhere' not found:", 0), 0u) << missing;
}

// The environment sticks to a module when it is loaded, not when its functions run. All three
// closures are called after the environment was cleared, yet the one from 'inside' still reads
// marker as 'env', because a closure takes the environment of the chunk that created it.
TEST_F(ScriptHostTest, LoaderEnvironmentAppliesToModulesLoadedWhileSet) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", ""},
             {"Vorn/Lua/Utils/before.lua", "return function() return marker end"},
             {"Vorn/Lua/Utils/inside.lua", "return function() return marker end"},
             {"Vorn/Lua/Utils/after.lua", "return function() return marker end"}});
    host.Init();
    host.Start();
    EXPECT_EQ(Eval(lua(), R"(
        marker = 'global'
        local before = require('before')
        LuaInternalFunction.SetLoaderEnv({marker = 'env'})
        local inside = require('inside')
        LuaInternalFunction.SetLoaderEnv(5)
        LuaInternalFunction.SetLoaderEnv(nil)
        local after = require('after')
        return before() .. ' ' .. inside() .. ' ' .. after())"),
              "global env global");
}

// Here the module is loaded straight after the call with 5, so the result tells whether that call
// cleared the environment. Getting 'env' means the earlier table was still in force; 'global'
// would mean the number had been treated like nil.
TEST_F(ScriptHostTest, AnInvalidLoaderEnvironmentArgumentChangesNothing) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", ""},
             {"Vorn/Lua/Utils/kept.lua", "return function() return marker end"}});
    host.Init();
    host.Start();
    EXPECT_EQ(Eval(lua(), R"(
        marker = 'global'
        LuaInternalFunction.SetLoaderEnv({marker = 'env'})
        LuaInternalFunction.SetLoaderEnv(5)
        local kept = require('kept')
        LuaInternalFunction.SetLoaderEnv(nil)
        return kept())"),
              "env")
        << "a number is neither a table nor nil";
}

// The loader may be entered from a Lua thread other than the main one, so these cases check that
// the result reaches the calling coroutine and that a failure leaves nothing behind.
TEST_F(ScriptHostTest, RequireWorksInsideCoroutinesAndTasks) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", ""},
             {"Vorn/Lua/Utils/plain.lua", "return 'plain'"},
             {"Vorn/Lua/Utils/outer.lua", "return 'outer+' .. require('inner')"},
             {"Vorn/Lua/Utils/inner.lua", "return 'inner'"},
             {"Vorn/Lua/Utils/later.lua", "return 'later'"},
             {"Vorn/Lua/Utils/yields.lua", "coroutine.yield(); return 'never'"},
             {"Vorn/Lua/Utils/after.lua", "return 'after'"}});
    host.Init();
    host.Start();
    EXPECT_EQ(Eval(lua(), "return coroutine.wrap(function() return require('plain') end)()"),
              "plain");
    // The load of 'outer' is still in progress when it requires 'inner', so the loader has to be
    // re-entrant within one coroutine.
    EXPECT_EQ(Eval(lua(), "return coroutine.wrap(function() return require('outer') end)()"),
              "outer+inner")
        << "nested requires";
    // The task yields before its require, so the module is loaded when a later frame resumes the
    // task and not inside this Eval.
    Eval(lua(), R"(
        Binding.StartCoroutine(function()
            coroutine.yield()
            got = require('later')
        end))");
    player.Step(0.02f);
    player.Step(0.02f);
    EXPECT_EQ(Eval(lua(), "return got"), "later") << "from a script task after a yield";
    // The module body yields while `require`, a C function, is on the call stack. Lua cannot yield
    // across that, so pcall returns false with the error and the coroutine itself is not
    // suspended.
    std::string error = Eval(lua(), R"(
        local ok, err = coroutine.wrap(function() return pcall(require, 'yields') end)()
        return tostring(ok) .. ' ' .. tostring(err))");
    EXPECT_EQ(error.rfind("false ", 0), 0u) << error;
    EXPECT_NE(error.find("yield across"), std::string::npos) << error;
    // A loader that pushed its results or errors on the main state instead of the calling thread
    // would leave values here.
    EXPECT_EQ(lua_gettop(lua().L()), 0) << "the main stack is untouched";
    EXPECT_EQ(Eval(lua(), "return coroutine.wrap(function() return require('after') end)()"),
              "after")
        << "require still works afterwards";
}

// Two rounds: first a package without the socket modules, where files on the host's disk must stay
// out of reach, then one with the framework's own Lua files, where the same names must load.
TEST_F(ScriptHostTest, RequireSearchesOnlyThePackageAndTheFrameworksModules) {
    // A module beside the process, and LuaSocket's own files on the host's disk
    // (/usr/share/lua/5.1): neither is part of the package.
    fs::path beside = fs::current_path() / "HostOnlyModule.lua";
    // Lua's stock search path includes the current directory, so an unchanged `require` would find
    // this file.
    std::ofstream(beside) << "return 'from the host'";
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", ""}});
    host.Init();
    host.Start();
    // Stock Lua 5.1 installs four loaders. With two left, the ones that search the disk for Lua
    // files and C libraries are gone.
    EXPECT_EQ(Eval(lua(), "return #package.loaders .. ' ' .. tostring(package.loaders[2] ~= nil)"),
              "2 true")
        << "the preload lookup, then the framework loader, nothing after";
    for (const char* name : {"HostOnlyModule", "socket", "socket.http", "ltn12"}) {
        SCOPED_TRACE(name);
        std::string result = Eval(lua(), std::string("local ok, err = pcall(require, '") + name +
                                             "'); return tostring(ok) .. ' ' .. tostring(err)");
        EXPECT_EQ(result.rfind("false module '", 0), 0u) << result;
        // Names no system folder, so the disk was not even listed among the places tried.
        EXPECT_EQ(result.find("/usr/"), std::string::npos) << result;
    }
    // The file still exists in the working directory at this point, so nil means loadfile does not
    // read from there either.
    EXPECT_EQ(Eval(lua(), "return tostring(loadfile('HostOnlyModule.lua'))"), "nil");
    EXPECT_EQ(Eval(lua(), "return tostring(package.loadlib)"), "nil");
    // The second round calls Init again, and Init throws while a state is alive.
    host.Dispose();
    // Left in the working directory, the file would stay behind after the test.
    fs::remove(beside);

    // The framework's copies travel in the package and load there.
    std::vector<File> files = {{"Vorn/Lua/Framework/RequireList.lua", ""}};
    fs::path root = fs::path(VORN_FRAMEWORK_LUA_ROOT) / "assets";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // generic_string gives forward slashes, the form virtual paths use, and the path is
        // relative to `root` because Prepare adds "assets/" itself.
        files.push_back({fs::relative(entry.path(), root).generic_string(),
                         std::string(std::istreambuf_iterator<char>(in), {})});
    }
    Prepare(files);
    host.Init();
    host.Start();
    // Besides loading, the modules have to work. A space escapes to %20, and the two bytes of 'hi'
    // (0x68 0x69) split into the six-bit values 26, 6 and 36, which are a, G and k, with one = as
    // padding.
    EXPECT_EQ(Eval(lua(), R"(
        local socket = require('socket')
        local http = require('socket.http')
        local url = require('socket.url')
        return type(socket.tcp) .. ' ' .. type(http.request) .. ' ' .. url.escape('a b') .. ' ' ..
               type(require('ltn12').pump) .. ' ' .. require('mime').b64('hi'))"),
              "function function a%20b table aGk=");
    // loadfile takes a complete virtual path, where `require` takes a module name and goes through
    // the patterns.
    EXPECT_EQ(Eval(lua(), "return loadfile('Vorn/Lua/Framework/ltn12.lua') ~= nil"), "true");
}

// The first check reads 'nil nil': the call returns nothing and the module has not run yet. After
// one frame `got` is 'later true', so the callback receives the module name and runs after the
// module body has set `loaded`.
TEST_F(ScriptHostTest, AsyncRequireCallsBackOnTheNextFrame) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", ""},
             {"Vorn/Lua/Utils/later.lua", "loaded = true; return 1"}});
    host.Init();
    host.Start();
    EXPECT_EQ(Eval(lua(), R"(
        local r = LuaInternalFunction.AsyncRequire('later', function(name) got = name .. ' ' .. tostring(loaded) end)
        return tostring(r) .. ' ' .. tostring(loaded))"),
              "nil nil");
    player.Step(0.02f);
    EXPECT_EQ(Eval(lua(), "return got"), "later true");
}

// One platform and setting combination, with the pattern the loader should then try first.
struct PatternCase {
    const char* name;
    Engine::RuntimePlatform platform;
    Core::LuaEncrypt encrypt;
    const char* firstPattern;
};

// Bytecode patterns need both a phone platform and the Bytecode setting; the second row lacks the
// setting and the third lacks the platform.
const PatternCase PATTERN_CASES[] = {
    {"64-bit phone with bytecode", Engine::RuntimePlatform::Android, Core::LuaEncrypt::Bytecode,
     "Binding/Lua/?.64bytes"},
    {"phone without bytecode", Engine::RuntimePlatform::IPhonePlayer, Core::LuaEncrypt::None,
     "Binding/Lua/?.lua"},
    {"desktop ignores the setting", Engine::RuntimePlatform::LinuxPlayer,
     Core::LuaEncrypt::Bytecode, "Binding/Lua/?.lua"},
};

TEST_F(ScriptHostTest, BytecodePatternsFollowPlatformAndSetting) {
    for (const auto& c : PATTERN_CASES) {
        // Gives each row a fresh setting, so the search path added below does not pile up from row
        // to row.
        Prepare({});
        // Platform and setting must be chosen before Init, since the patterns are read right after
        // it.
        Engine::Application::SetPlatform(c.platform);
        setting->luaEncrypt = c.encrypt;
        setting->GetSearchPaths()->Add("Game/?.lua");
        host.Init();
        const auto& patterns = host.luaLoader()->SearchPaths();
        // Four built-in patterns plus the one added above.
        ASSERT_EQ(patterns.size(), 5u) << c.name;
        EXPECT_EQ(patterns.front(), c.firstPattern) << c.name;
        // Takes everything from the first dot: "Binding/Lua/?.64bytes" gives ".64bytes". The added
        // "Game/?.lua" is therefore expected back as "Game/?.64bytes", which shows that configured
        // patterns have their extension swapped too.
        std::string ext = std::string(c.firstPattern).substr(std::string(c.firstPattern).find('.'));
        EXPECT_EQ(patterns.back(), "Game/?" + ext) << c.name;
        // Needed before the next row, as a second Init on a live host is refused.
        host.Dispose();
    }
}

// The file has the bytecode extension but contains plain Lua, so it is found and then rejected by
// its content. The start file is the first one loaded, which is why the error comes out of Start.
TEST_F(ScriptHostTest, BytecodeSettingRefusesSourceText) {
    Prepare({{"Vorn/Lua/Framework/RequireList.64bytes", "trace = 1"}});
    Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
    setting->luaEncrypt = Core::LuaEncrypt::Bytecode;
    host.Init();
    try {
        host.Start();
        FAIL() << "source text ran where bytecode was chosen";
    } catch (const LuaException& error) {
        EXPECT_NE(error.Message().find("wrong mode"), std::string::npos) << error.Message();
    }
}

// n reaches 2 although both calls fail, so an error neither escapes Step nor removes the callback.
TEST_F(ScriptHostTest, ScriptErrorInAFrameCallbackIsLoggedAndTheNextFrameRunsAgain) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua",
              "n = 0; function LuaGameAppUpdate() n = n + 1; error('frame broke') end"}});
    host.Init();
    host.Start();
    // Installed after Start, so the count below covers just the two frames.
    auto sink = Engine::CaptureLogSink::Install();
    player.Step(0.02f);
    player.Step(0.02f);
    EXPECT_EQ(Eval(lua(), "return n"), "2");
    auto exceptions = sink->Lines(Engine::LogType::Exception);
    // Stops the test here if the count is wrong, since the next check indexes the list.
    ASSERT_EQ(exceptions.size(), 2u);
    EXPECT_NE(exceptions[0].find("frame broke\nstack traceback:"), std::string::npos)
        << exceptions[0];
}

// REQUIRE_LIST's own dispose function sets a Lua global, which vanishes with the state. The test
// therefore reports through a native function that sets a C++ flag.
TEST_F(ScriptHostTest, DisposeUnregistersAndCallsDispose) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", REQUIRE_LIST}});
    host.Init();
    host.Start();
    bool disposed = false;
    // Captures the local by reference, which holds because the state is disposed before the test
    // body ends.
    host.lua()->Module("Test").Function("Disposed", [&disposed] { disposed = true; });
    // Defined after Start and still expected to run: the dispose function is looked up when
    // Dispose happens, unlike the update function, which is fixed at Start.
    Eval(lua(), "function LuaGameAppDispose() Test.Disposed() end");
    host.Dispose();
    EXPECT_TRUE(disposed);
    player.Step(0.02f);  // nothing left to call
}

// Start throws if a callback of the earlier run is still registered. The final trace adds the
// other half: one frame gives one entry per moment, so nothing is delivered twice.
TEST_F(ScriptHostTest, DisposeLeavesTheHubSoTheHostCanStartAgain) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", REQUIRE_LIST}});
    host.Init();
    host.Start();
    host.Dispose();
    host.Init();
    EXPECT_NO_THROW(host.Start()) << "none of the six callbacks is still registered";
    player.Step(0.02f);
    EXPECT_EQ(Eval(lua(), "return table.concat(trace, ',')"), "list,start,fixed,update,late")
        << "each moment reaches the new state once";
}

// The refusal has to come before anything is replaced. The same state pointer and a normal frame
// afterwards show that the running scripts were not disturbed.
TEST_F(ScriptHostTest, ASecondInitIsRefusedAndTheStateGoesOn) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", REQUIRE_LIST}});
    host.Init();
    host.Start();
    auto* state = host.lua();
    EXPECT_THROW(host.Init(), InvalidOperationException);
    EXPECT_EQ(host.lua(), state);
    player.Step(0.02f);
    EXPECT_EQ(Eval(lua(), "return table.concat(trace, ',')"), "list,start,fixed,update,late");
}

// The report names `work` after four calls made while attached, and is empty once the profiler is
// detached.
TEST_F(ScriptHostTest, ProfilerAttachesAndDetaches) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", "function work() return 1 end"}});
    host.Init();
    host.Start();
    host.AttachProfiler();
    Eval(lua(), "for i = 1, 4 do work() end");
    EXPECT_NE(Eval(lua(), "return require('Binding.Profiler'):report()").find("work ("),
              std::string::npos);
    host.DetachProfiler();
    EXPECT_EQ(Eval(lua(), "return require('Binding.Profiler'):report()"), "");
}

// Samples the native functions reachable from scripts. Data/hello.txt is read by its virtual path,
// without the "assets/" prefix it has in the zip.
TEST_F(ScriptHostTest, ScriptsSeeTheLowerLayersSurface) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", ""}, {"Data/hello.txt", "hi there"}});
    host.Init();
    host.Start();
    EXPECT_EQ(Eval(lua(), "return Vorn.Core.FileSystem.VFileSystem.ReadAllText('Data/hello.txt')"),
              "hi there");
    EXPECT_EQ(Eval(lua(), "return Vorn.Core.FileSystem.VFileSystem.ExistsFile('Data/none.txt')"),
              "false");
    // A path that climbs out of the virtual root raises a Lua error instead of returning a value,
    // hence the pcall.
    EXPECT_EQ(Eval(lua(),
                   "local ok, err = pcall(Vorn.Core.FileSystem.VFileSystem.ReadAllText, '../x'); "
                   "return ok"),
              "false");
    EXPECT_EQ(Eval(lua(), "return Utility.IsObjectNull(nil)"), "true");
    // The middle pair of 'ff8000' is 80 in hex, so green is 128.
    EXPECT_EQ(Eval(lua(), "return Utility.ColorHx16ToRGBA('ff8000').g"), "128");
    EXPECT_EQ(Eval(lua(), "return Utility.UI_LAYER"), "32");
    // No Step has been made in this test, so the counter is still zero.
    EXPECT_EQ(Eval(lua(), "return Engine.Time.frameCount"), "0");
}

TEST_F(ScriptHostTest, LuaUpdaterRegistersOnce) {
    Prepare({{"Vorn/Lua/Framework/RequireList.lua", "u, l = 0, 0"}});
    host.Init();
    host.Start();
    Eval(lua(),
         "Vorn.Framework.Lua.LuaUpdater.Init(function() u = u + 1 end, function() l = l + 1 end)");
    player.Step(0.02f);
    // The two counters are joined as text: "11" means each callback ran once, not eleven times.
    EXPECT_EQ(Eval(lua(), "return u .. l"), "11");
    // The first registration is still in place, and even empty callbacks do not replace it.
    EXPECT_THROW(LuaUpdater::Init({}, {}), RepeatedRegisterException);
}

// Starts the host with an empty start file and hands each test a bridge with no handlers. The
// bridge is a shared instance, so handlers are cleared on both sides of a test.
class LuaEventBridgeTest : public ScriptHostTest {
protected:
    void SetUp() override {
        Prepare({{"Vorn/Lua/Framework/RequireList.lua", ""}});
        host.Init();
        host.Start();
        bridge = LuaEventBridge::Instance();
        bridge->SetStringEventHandler({});
        bridge->SetIntEventHandler({});
    }
    void TearDown() override {
        // Cleared before the base class disposes the host, because a handler set from a script
        // refers to a function in that Lua state.
        bridge->SetStringEventHandler({});
        bridge->SetIntEventHandler({});
        // This override hides the base version, so it has to be called for the host to be disposed
        // and the platform restored.
        ScriptHostTest::TearDown();
    }
    std::shared_ptr<LuaEventBridge> bridge;
};

// The string and int paths have texts of their own, differing in the capital H, and neither
// mentions the event id. The third send shows that the line is logged on every call, not once.
TEST_F(LuaEventBridgeTest, WithoutHandlerLogsTheFixedLine) {
    auto sink = Engine::CaptureLogSink::Install();
    bridge->SendToLuaEvent("UI_EVENT_a", nullptr, {}, {});
    bridge->SendToLuaEvent(7, nullptr, {}, {});
    bridge->SendToLuaEvent("UI_EVENT_b", nullptr, {}, {});
    EXPECT_EQ(sink->Lines(Engine::LogType::Error),
              (std::vector<std::string>{"SendToLuaEvent handler is null",
                                        "SendToLuaEventInt Handler is null",
                                        "SendToLuaEvent handler is null"}));
}

// The result contains no 'first ' entry, so setting a handler replaces the previous one instead of
// adding to it. The int handler is set through an explicit delegate type here, while other tests
// pass a plain function.
TEST_F(LuaEventBridgeTest, HandlersReceiveEventsAndTheSecondReplacesTheFirst) {
    auto sender = Engine::SceneObject::Create("button");
    Eval(lua(), R"(
        got = {}
        local bridge = Vorn.Framework.Lua.LuaEventBridge.Instance
        bridge:SetStringEventHandler(function(id, sender, param, tag) got[#got + 1] = 'first ' .. id end)
        bridge:SetStringEventHandler(function(id, sender, param, tag)
            got[#got + 1] = id .. ' ' .. tostring(sender and sender.name) .. ' ' .. tostring(param) .. ' ' .. tostring(tag)
        end)
        bridge:SetIntEventHandler(System.Action_int_Engine_Object_object_object(function(id, s, p, t)
            got[#got + 1] = 'int ' .. id .. ' ' .. tostring(s) .. ' ' .. tostring(p) end))
        return 1)");
    // The string and the number travel as boxed values and arrive in Lua as p and 3.
    bridge->SendToLuaEvent("UI_EVENT_Main_Ok_Click", sender, LuaEventBridge::Any(std::string("p")),
                           LuaEventBridge::Any(3));
    // A null sender and empty values all arrive as nil.
    bridge->SendToLuaEvent("UI_EVENT_x", nullptr, {}, {});
    bridge->SendToLuaEvent(42, nullptr, {}, {});
    // Sent from Lua, the event goes through the same bridge back to the Lua handler; the string id
    // selects the string handler.
    Eval(lua(),
         "Vorn.Framework.Lua.LuaEventBridge.Instance:SendToLuaEvent('from script', nil, 5, nil)");
    EXPECT_EQ(Eval(lua(), "return table.concat(got, '|')"),
              "UI_EVENT_Main_Ok_Click button p 3|UI_EVENT_x nil nil nil|int 42 nil nil|from script "
              "nil 5 nil");
}

// The counter goes up before the error is raised, so 2 means that both events reached the handler
// and the failure did not unregister it.
TEST_F(LuaEventBridgeTest, FailingHandlerIsLoggedAndTheNextEventArrives) {
    Eval(lua(), R"(
        count = 0
        Vorn.Framework.Lua.LuaEventBridge.Instance:SetStringEventHandler(function(id)
            count = count + 1
            if id == 'bad' then error('handler broke') end
        end)
        return 1)");
    auto sink = Engine::CaptureLogSink::Install();
    EXPECT_NO_THROW(bridge->SendToLuaEvent("bad", nullptr, {}, {}));
    bridge->SendToLuaEvent("good", nullptr, {}, {});
    EXPECT_EQ(Eval(lua(), "return count"), "2");
    auto exceptions = sink->Lines(Engine::LogType::Exception);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_NE(exceptions[0].find("handler broke"), std::string::npos) << exceptions[0];
    EXPECT_NE(exceptions[0].find("stack traceback:"), std::string::npos) << exceptions[0];
}

// The handler installs the next one and the old one is collected while it still runs.
TEST_F(LuaEventBridgeTest, HandlerThatReplacesItselfWhileRunningFinishesItsEvent) {
    Eval(lua(), R"(
        got = {}
        local bridge = Vorn.Framework.Lua.LuaEventBridge.Instance
        local function install(n)
            bridge:SetStringEventHandler(function(id, sender, param, tag)
                install(n + 1)
                bridge:SetIntEventHandler(function(i) got[#got + 1] = 'int ' .. i .. ' by ' .. n end)
                collectgarbage('collect')
                got[#got + 1] = n .. ' ' .. id .. ' ' .. tostring(param)
            end)
        end
        install(1)
        return 1)");
    // Handler 1 installs handler 2, sets the int handler and forces a collection, then still needs
    // its own n, id and param to append "1 a p". The bridge must keep the running function alive
    // for that. Event 7 then goes to the int handler made by 1, and "b" to handler 2.
    bridge->SendToLuaEvent("a", nullptr, LuaEventBridge::Any(std::string("p")), {});
    bridge->SendToLuaEvent(7, nullptr, {}, {});
    bridge->SendToLuaEvent("b", nullptr, {}, {});
    EXPECT_EQ(Eval(lua(), "return table.concat(got, '|')"), "1 a p|int 7 by 1|2 b nil");
}

// A native handler gets the same values as a script one.
TEST_F(LuaEventBridgeTest, NativeHandlerGetsTheEventsValues) {
    std::vector<std::string> got;
    auto sender = Engine::SceneObject::Create("button");
    bridge->SetStringEventHandler(LuaEventBridge::StringEventHandler::FromCallable(
        [&](std::string id, std::shared_ptr<Engine::Object> from, LuaEventBridge::Any param,
            LuaEventBridge::Any tag) {
            // The sender can be null, so it is tested before its name is read. An empty value
            // reports IsNil, which is how the omitted tag becomes "nil" while Any(1) becomes
            // "param".
            got.push_back(id + " " + (from ? from->name() : "nil") + " " +
                          (param.IsNil() ? "nil" : "param") + " " + (tag.IsNil() ? "nil" : "tag"));
        }));
    bridge->SendToLuaEvent("UI_EVENT_x", sender, LuaEventBridge::Any(1), {});
    EXPECT_EQ(got, (std::vector<std::string>{"UI_EVENT_x button param nil"}));
}

}  // namespace
}  // namespace Vorn::Framework::Lua
