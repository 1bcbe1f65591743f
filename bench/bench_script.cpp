// One frame's "LuaGameAppUpdate" dispatch through the hub and the script host
// against the raw Lua C API calling the same global function.
#include <lua.hpp>

#include <filesystem>
#include <fstream>

#include "RatioReporter.h"
#include "RawLuaUpdate.h"
#include "core/VornCore.h"
#include "engine/Application.h"
#include "engine/Player.h"
#include "filesystem/AppPackageBuilder.h"
#include "filesystem/InnerPackage.h"
#include "filesystem/OuterPackage.h"
#include "script/LuaScriptMgr.h"
#include "settings/SettingManager.h"
#include "settings/VornSetting.h"

namespace {

namespace fs = std::filesystem;

using VornBench::BM_RawGetGlobalPCall;
using VornBench::UPDATE;

// The benchmark library calls this function more than once, at least once for each of the five
// repetitions, so the setup must be repeatable: it clears the folder first, and disposes the host
// and removes the folder at the end. Only the hub's Update is timed.
void BM_HubUpdateDispatch(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / "vorn-bench-script";
    fs::remove_all(dir);
    fs::create_directories(dir / "src" / "assets" / "Vorn" / "Lua" / "Framework");
    fs::create_directories(dir / "src" / "resources");
    fs::create_directories(dir / "data");
    // An ofstream does not create folders, so they are made above. The temporary stream closes at
    // the end of the statement, so the script is fully on disk before the package is built from
    // it.
    std::ofstream(dir / "src" / "assets" / "Vorn" / "Lua" / "Framework" / "RequireList.lua")
        << UPDATE;
    std::ofstream(dir / "src" / "resources" / "readme.txt") << "bench";
    Vorn::Core::FileSystem::AppPackageBuilder::Build((dir / "src").string(),
                                                     (dir / "app.zip").string());
    Engine::Application::SetDataPath((dir / "app.zip").string());
    Engine::Application::SetPersistentDataPath((dir / "data").string());
    Vorn::Core::FileSystem::InnerPackage::Init();
    Vorn::Core::FileSystem::OuterPackage::Init();
    Vorn::Core::SettingManager::New<Vorn::Core::VornSetting>();

    Engine::Player player;
    auto& host = Vorn::Framework::Lua::LuaScriptMgr::Instance();
    host.Init();
    host.Start();
    auto hub = Vorn::VornCore::Instance();
    for (auto _ : state)
        hub->Update();
    host.Dispose();
    fs::remove_all(dir);
}
// The repetitions add "/repeats:5" to the reported name, and main must use that longer name to
// find the results.
BENCHMARK(BM_HubUpdateDispatch)->Repetitions(5);

BENCHMARK(BM_RawGetGlobalPCall)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return VornBench::RunWithRatios(
        argc, argv,
        {{"BM_HubUpdateDispatch/repeats:5", "BM_RawGetGlobalPCall/repeats:5", "at most 1.2x"}});
}
