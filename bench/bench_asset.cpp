// Content loading: a synchronous 64 KiB text load from a bundle against raw
// libzip reading the same entry, and 1,000 asynchronous loads through the
// bundle loader from 50 bundles with dependencies (frames until all are done
// and the time per frame, with and without lockstep), and how a load by path
// grows with the store: 1k, 10k and 100k assets in 10, 100 and 1,000 bundles.
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "asset/AssetBundleUtils.h"
#include "asset/AssetManager.h"
#include "asset/BundleBuilder.h"
#include "asset/IAssetRef.h"
#include "engine/Application.h"
#include "engine/Player.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/content/ContentLoader.h"
#include "engine/content/Resources.h"
#include "filesystem/AppPackageBuilder.h"
#include "filesystem/InnerPackage.h"
#include "filesystem/OuterPackage.h"

namespace {

namespace fs = std::filesystem;
using namespace Vorn::Framework::Asset;

// Temporary packages on disk feed every benchmark here. Data() builds the shared Fixture on first
// use, and GrowthApp adds one larger package per store size inside the same folder. The text pair
// reads one entry of a single bundle file, while the other benchmarks point the process-wide
// Engine and asset manager state at a packed app, set it up in a fixed order and reset it
// afterwards, since the next benchmark uses the same state. Results reach main by benchmark name,
// where RunWithRatios compares them.
constexpr int BUNDLES = 50;
constexpr int ASSETS_PER_BUNDLE = 20;

// A linear congruential generator with a fixed seed, so equal sizes give equal text on every run
// and a shorter text is a prefix of a longer one. The letter comes from the bits above the low 16:
// the first step gives seed 3429651764, shifted 52332, modulo 20 is 12, so the text starts with
// 'm'. Letters stay within 'a' to 't'.
std::string Content(std::size_t size) {
    std::string text(size, '\0');
    std::uint32_t seed = 7;
    for (char& c : text) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>('a' + (seed >> 16) % 20);
    }
    return text;
}

// The parent folders are made first because an ofstream does not create them. The temporary stream
// closes at the end of the statement, so a builder called next finds the whole file.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct Fixture {
    // Declared before bundlePath, whose initializer reads it.
    fs::path dir = fs::temp_directory_path() / "vorn-bench-asset";
    std::string bundlePath = (dir / "text64k").string();

    Fixture() {
        fs::remove_all(dir);
        Engine::AssetBundleWriter writer("text64k");
        std::string text = Content(64 * 1024);
        // The same entry goes by three names: added as "Texts/big.txt", loaded through the bundle
        // as "Texts/big", and read by raw libzip as "assets/Texts/big.txt".
        writer.Add("Texts/big.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
        writer.Write(bundlePath);

        // 50 bundles of 20 texts; bundle i depends on 2i+1 and 2i+2 (a tree
        // seven levels deep) through prefabs that name their assets.
        fs::path tree = dir / "tree";
        std::string build = R"({"bundles": [)";
        for (int b = 0; b < BUNDLES; ++b) {
            // The folder has a capital B and the bundle a small one: b = 3 gives {"name": "b3",
            // "folders": ["B3"]}. Asset paths use the folder, as in "B3/t7".
            std::string folder = "B" + std::to_string(b);
            build += std::string(b ? "," : "") + R"({"name": "b)" + std::to_string(b) +
                     R"(", "folders": [")" + folder + "\"]}";
            for (int a = 0; a < ASSETS_PER_BUNDLE; ++a) {
                Write(tree / folder / ("t" + std::to_string(a) + ".txt"), Content(256 + a));
            }
            std::string refs;
            // Bundle 0 links to B1/t0 and B2/t0. Bundle 24 links only to 49, as 50 is out of
            // range, and bundles 25 to 49 get an empty list. The longest chain is 0, 1, 3, 7, 15,
            // 31.
            for (int child : {2 * b + 1, 2 * b + 2}) {
                if (child >= BUNDLES)
                    continue;
                refs += std::string(refs.empty() ? "" : ",") + R"({"ref": {"asset": "B)" +
                        std::to_string(child) + "/t0\"}}";
            }
            Write(tree / folder / "links.prefab.json",
                  R"({"components": [], "links": [)" + refs + "]}");
        }
        Write(tree / "bundles.json", build + "]}");
        fs::path app = dir / "app";
        // The bundles and the settings file must both be in the app folder before
        // AppPackageBuilder packs it into app.zip.
        BundleBuilder::Build(tree.string(), (app / "assets" / "Bundles" / "Android").string());
        Write(app / "resources" / "VornAssetManagerSetting.json", R"({"usebundleLoader": true})");
        Vorn::Core::FileSystem::AppPackageBuilder::Build(app.string(), (dir / "app.zip").string());
    }
};

Fixture& Data() {
    // Built once, on the first call. That call clears the folder, so GrowthApp's packages, which
    // are placed through Data().dir, cannot be wiped by it later.
    static Fixture fixture;
    return fixture;
}

void BM_BundleLoadText64K(benchmark::State& state) {
    auto bundle = Engine::AssetBundle::LoadFromFile(Data().bundlePath);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bundle->LoadAsset("Texts/big"));
        // Forget it again, so that every round reads the entry.
        Engine::Resources::UnloadUnusedAssets();
    }
    bundle->Unload(true);
}

void BM_RawLibzipText64K(benchmark::State& state) {
    int error = 0;
    zip_t* archive = zip_open(Data().bundlePath.c_str(), ZIP_RDONLY, &error);
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (auto _ : state) {
        zip_file_t* file = zip_fopen(archive, "assets/Texts/big.txt", 0);
        zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
        zip_fclose(file);
        // The copy into a fresh vector makes the raw side also pay for allocating and filling a
        // buffer of its own per load.
        std::vector<std::uint8_t> copy(buffer.begin(), buffer.begin() + got);
        benchmark::DoNotOptimize(copy.data());
    }
    zip_discard(archive);
}

// One run of the 1,000 loads; reports frames and milliseconds per frame.
void RunManyLoads(benchmark::State& state, bool lockstep) {
    // The benchmark's own time covers set-up and teardown of each round as well; only the counters
    // below isolate the frames.
    for (auto _ : state) {
        Engine::Player player;
        Engine::ContentLoader::SetLockstep(lockstep);
        Engine::Application::SetDataPath((Data().dir / "app.zip").string());
        Engine::Application::SetPersistentDataPath((Data().dir / "data").string());
        Engine::Resources::Reset();
        Vorn::Core::FileSystem::InnerPackage::Init();
        Vorn::Core::FileSystem::OuterPackage::Init();
        AssetBundleUtils::Reset();
        AssetManager::Init();
        int delivered = 0;
        // One callback serves all 1,000 requests and counts deliveries without looking at the
        // reference. It captures a plain local int, so it has to run on the thread that steps the
        // player and not after the round ends.
        auto callback = AssetLoadCallback::FromCallable(
            [&](std::shared_ptr<IAssetRef>, std::any) { ++delivered; });
        // All requests are issued before the clock starts, so the cost of issuing them is not in
        // the total.
        for (int b = 0; b < BUNDLES; ++b) {
            for (int a = 0; a < ASSETS_PER_BUNDLE; ++a) {
                AssetManager::LoadAssetAsync("B" + std::to_string(b) + "/t" + std::to_string(a),
                                             callback, {});
            }
        }
        int frames = 0;
        double worst = 0;
        auto start = std::chrono::steady_clock::now();
        // The frame cap ends the round if some load is never delivered; a "frames" counter of
        // 100000 shows that case.
        while (delivered < BUNDLES * ASSETS_PER_BUNDLE && frames < 100000) {
            auto frameStart = std::chrono::steady_clock::now();
            player.Step(1.0f / 60);
            worst = std::max(worst, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - frameStart)
                                        .count());
            ++frames;
        }
        double total =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // Each round overwrites the counters, so the reported values are those of the last of the
        // three iterations.
        state.counters["frames"] = frames;
        state.counters["ms_per_frame"] = total / frames;
        state.counters["worst_frame_ms"] = worst;
        AssetManager::Reset();
        AssetBundleUtils::Reset();
        // The setting outlives the player, and BM_LoadByPathAmong does not set it, so it is put
        // back to off here.
        Engine::ContentLoader::SetLockstep(false);
    }
}

void BM_ThousandAsyncLoadsLockstep(benchmark::State& state) {
    RunManyLoads(state, true);
}
void BM_ThousandAsyncLoadsFree(benchmark::State& state) {
    RunManyLoads(state, false);
}

constexpr int ASSETS_PER_GROWTH_BUNDLE = 100;
// Must stay below the 990 assets of the smallest store that are not first in their bundle. The
// number is also spelled out in the name suffix in main.
constexpr int GROWTH_LOADS = 900;

// An app package of `assets` small texts, ASSETS_PER_GROWTH_BUNDLE to a bundle.
std::string GrowthApp(int assets) {
    fs::path root = Data().dir / ("growth" + std::to_string(assets));
    fs::path app = root / "app";
    // Sizes should be multiples of 100, since the division drops any remainder: 1000 gives 10
    // bundles.
    int bundles = assets / ASSETS_PER_GROWTH_BUNDLE;
    std::string build = R"({"bundles": [)";
    std::string text = Content(64);
    for (int b = 0; b < bundles; ++b) {
        std::string folder = "G" + std::to_string(b);
        build += std::string(b ? "," : "") + R"({"name": "g)" + std::to_string(b) +
                 R"(", "folders": [")" + folder + "\"]}";
        fs::create_directories(root / "tree" / folder);
        for (int a = 0; a < ASSETS_PER_GROWTH_BUNDLE; ++a)
            std::ofstream(root / "tree" / folder / ("t" + std::to_string(a) + ".txt")) << text;
    }
    Write(root / "tree" / "bundles.json", build + "]}");
    BundleBuilder::Build((root / "tree").string(),
                         (app / "assets" / "Bundles" / "Android").string());
    // The loose files are deleted once they are built into bundles, and the app folder once it is
    // packed, so only app.zip stays for each size.
    fs::remove_all(root / "tree");
    Write(app / "resources" / "VornAssetManagerSetting.json", R"({"usebundleLoader": true})");
    Vorn::Core::FileSystem::AppPackageBuilder::Build(app.string(), (root / "app.zip").string());
    fs::remove_all(app);
    return (root / "app.zip").string();
}

// Follows the folder and file names GrowthApp writes: asset 7919 is "G79/t19".
std::string GrowthPath(int asset) {
    return "G" + std::to_string(asset / ASSETS_PER_GROWTH_BUNDLE) + "/t" +
           std::to_string(asset % ASSETS_PER_GROWTH_BUNDLE);
}

// Synchronous loads by path of assets not loaded yet, each from a bundle that
// is: every bundle is opened first by loading its first asset.
void BM_LoadByPathAmong(benchmark::State& state) {
    int assets = static_cast<int>(state.range(0));
    // The function runs again for each repetition; the map keeps the package path so that each
    // size is built only once.
    static std::map<int, std::string> apps;
    if (!apps.count(assets))
        apps[assets] = GrowthApp(assets);
    Engine::Player player;
    Engine::Application::SetDataPath(apps[assets]);
    Engine::Application::SetPersistentDataPath((Data().dir / "data").string());
    Engine::Resources::Reset();
    Vorn::Core::FileSystem::InnerPackage::Init();
    Vorn::Core::FileSystem::OuterPackage::Init();
    AssetBundleUtils::Reset();
    AssetManager::Init();
    std::vector<std::shared_ptr<IAssetRef>> held;
    for (int asset = 0; asset < assets; asset += ASSETS_PER_GROWTH_BUNDLE)
        held.push_back(AssetManager::LoadAsset(GrowthPath(asset)));
    // Distinct assets, never the first of a bundle, spread over the whole store.
    std::vector<std::string> paths;
    // 7919 shares no factor with the store sizes, so the picks do not repeat while i is below the
    // size. With 1,000 assets, i = 1 gives 919 ("G9/t19") and i = 2 gives 838; multiples of 100
    // are skipped, so the 900th path comes at i = 909.
    for (int i = 1; static_cast<int>(paths.size()) < GROWTH_LOADS; ++i) {
        int asset = static_cast<int>((static_cast<long long>(i) * 7919) % assets);
        if (asset % ASSETS_PER_GROWTH_BUNDLE != 0)
            paths.push_back(GrowthPath(asset));
    }
    // Runs through paths exactly once, because the registration fixes the iterations at
    // GROWTH_LOADS, the length of paths.
    std::size_t next = 0;
    for (auto _ : state)
        held.push_back(AssetManager::LoadAsset(paths[next++]));
    state.counters["bundles"] = assets / ASSETS_PER_GROWTH_BUNDLE;
    // The references are dropped before the manager is reset and unused assets are unloaded.
    held.clear();
    AssetManager::Reset();
    AssetBundleUtils::Reset();
    Engine::Resources::UnloadUnusedAssets();
}

BENCHMARK(BM_BundleLoadText64K);
BENCHMARK(BM_RawLibzipText64K);
BENCHMARK(BM_ThousandAsyncLoadsLockstep)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandAsyncLoadsFree)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadByPathAmong)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(GROWTH_LOADS)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    // Time of raw libzip over ours: our throughput relative to raw libzip.
    const std::string loads = "BM_LoadByPathAmong/";
    // Must match the registered iterations and repetitions, or the lookup fails and the growth
    // line prints "not measured". With repetitions, the reporter stores the median under this
    // name.
    const std::string suffix = "/iterations:900/repeats:3";
    // Raw time is the numerator, so 70 us raw against 100 us ours prints 0.70x. The growth entry's
    // 100 is 100,000 assets over 1,000.
    return VornBench::RunWithRatios(argc, argv,
                                    {{"BM_RawLibzipText64K", "BM_BundleLoadText64K",
                                      "at least 0.7x (our throughput over raw libzip's)"}},
                                    {{loads + "1000" + suffix, loads + "100000" + suffix, 100,
                                      "time per load flat: at most 1.5x"}});
}
