// VFileSystem reads against raw libzip reading the same entries, the existence
// tests (inner package alone, and the whole file system with its outer folder
// present) against one hash-map lookup, and how lookups and reads grow with
// packages of 1k, 10k and 100k entries.
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "RatioReporter.h"
#include "engine/content/ZipWriter.h"
#include "filesystem/InnerPackage.h"
#include "filesystem/OuterPackage.h"
#include "filesystem/VFileSystem.h"

namespace {

namespace fs = std::filesystem;
using namespace Vorn::Core::FileSystem;

// Shared() writes the read package and the 20,000-entry package once into a temporary folder, and
// GrowthPackage() adds one package per size beside them. InnerPackage is set through a static
// call, so each benchmark that uses it calls Init with its own package before timing; otherwise it
// would measure whichever package the previous one left. OuterPackage is pointed once at an empty
// folder. main registers the read pairs from the ENTRIES table, then names which results to
// compare.
constexpr int MANY_ENTRIES = 20000;

struct Entry {
    const char* name;
    std::size_t size;
    bool deflated;
};
// A row's index is the argument of the read benchmarks, and main loops up to ENTRY_COUNT, so a new
// row here gets its own pair and ratio.
const Entry ENTRIES[] = {{"stored_256", 256, false},    {"stored_4k", 4096, false},
                         {"stored_64k", 65536, false},  {"stored_1m", 1 << 20, false},
                         {"deflated_4k", 4096, true},   {"deflated_64k", 65536, true},
                         {"deflated_1m", 1 << 20, true}};
constexpr int ENTRY_COUNT = sizeof ENTRIES / sizeof ENTRIES[0];

std::string Content(std::size_t size) {
    std::string text(size, '\0');
    // The fixed seed gives the same bytes in every run, so timings of deflated entries stay
    // comparable.
    std::uint32_t seed = 7;
    for (char& c : text) {
        seed = seed * 1103515245 + 12345;
        // The low bits of such a generator repeat in short cycles, so the upper ones are used. The
        // first step wraps to 3429651764, whose upper half is 52332; modulo 20 that is 12, the
        // letter m. Twenty letters carry under five bits each, so deflate has something to gain.
        c = static_cast<char>('a' + (seed >> 16) % 20);
    }
    return text;
}

struct Packages {
    // Must stay declared ahead of the two package paths, whose initialisers use it.
    fs::path dir = fs::temp_directory_path() / "vorn-bench-fs";
    std::string readPackage = (dir / "read.zip").string();
    std::string manyPackage = (dir / "many.zip").string();
    zip_t* raw = nullptr;

    Packages() {
        // Clears what an earlier run left, so the packages are written from nothing.
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        Engine::ZipWriter read(readPackage);
        for (const Entry& entry : ENTRIES) {
            std::string content = Content(entry.size);
            read.Add(std::string("assets/") + entry.name, std::string_view(content),
                     entry.deflated);
        }
        read.Close();
        Engine::ZipWriter many(manyPackage);
        for (int i = 0; i < MANY_ENTRIES; ++i) {
            // Spreads the files over 100 folders of 200 each: i = 250 is Folder50/file250.lua.
            std::string name = "assets/Game/Folder" + std::to_string(i % 100) + "/file" +
                               std::to_string(i) + ".lua";
            // The contents are empty because this package only serves existence tests.
            many.Add(name, std::string_view(), false);
        }
        many.Close();
        OuterPackage::Init((dir / "data").string());
        int error = 0;
        // Opened once and kept open, so the raw reads do not time opening the archive.
        raw = zip_open(readPackage.c_str(), ZIP_RDONLY, &error);
    }
};

Packages& Shared() {
    static Packages packages;
    return packages;
}

// With entry set this is the name inside the zip, otherwise the path asked of VFileSystem: 12345
// gives Game/Folder123/file12345.lua. Folders hold 100 files at every size, so a larger package
// has more folders, not fuller ones.
std::string GrowthPath(int i, bool entry) {
    return std::string(entry ? "assets/" : "") + "Game/Folder" + std::to_string(i / 100) + "/file" +
           std::to_string(i) + ".lua";
}

void BM_VFileSystemReadAllBytes(benchmark::State& state) {
    Packages& packages = Shared();
    InnerPackage::Init(packages.readPackage);
    std::string path = ENTRIES[state.range(0)].name;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto content = VFileSystem::ReadAllBytes(path);
        bytes += content.size();
        benchmark::DoNotOptimize(content.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetLabel(path);
}

void BM_RawLibzipRead(benchmark::State& state) {
    Packages& packages = Shared();
    // libzip needs the full entry name, while VFileSystem takes the same path without the assets/
    // prefix.
    std::string name = std::string("assets/") + ENTRIES[state.range(0)].name;
    std::size_t bytes = 0;
    for (auto _ : state) {
        zip_stat_t stat;
        zip_stat(packages.raw, name.c_str(), 0, &stat);
        // The buffer is allocated anew in each pass, since ReadAllBytes also hands back a fresh
        // result each time.
        std::vector<std::uint8_t> content(stat.size);
        zip_file_t* file = zip_fopen(packages.raw, name.c_str(), 0);
        zip_fread(file, content.data(), content.size());
        zip_fclose(file);
        bytes += content.size();
        benchmark::DoNotOptimize(content.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetLabel(name);
}

void BM_InnerPackageExistsFile(benchmark::State& state) {
    Packages& packages = Shared();
    InnerPackage::Init(packages.manyPackage);
    int i = 0;
    for (auto _ : state) {
        // Building the path is timed here and in the map baseline alike, so both sides of the
        // ratio carry the same string cost.
        std::string path =
            "Game/Folder" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".lua";
        benchmark::DoNotOptimize(InnerPackage::ExistsFile(path));
        // 7919 shares no factor with 20,000, so the walk visits every entry before repeating, in
        // scattered order: 0, 7919, 15838, 3757.
        i = (i + 7919) % MANY_ENTRIES;
    }
}

void BM_UnorderedMapLookup(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < MANY_ENTRIES; ++i) {
        map.emplace("Game/Folder" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".lua",
                    i);
    }
    int i = 0;
    for (auto _ : state) {
        std::string path =
            "Game/Folder" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".lua";
        benchmark::DoNotOptimize(map.find(path) != map.end());
        i = (i + 7919) % MANY_ENTRIES;
    }
}

// The facade's test also checks the path and asks the outer folder (present,
// without the file) first.
void BM_VFileSystemExistsFile(benchmark::State& state) {
    Packages& packages = Shared();
    InnerPackage::Init(packages.manyPackage);
    // Asks for each path once off the clock, so the loop below times repeated lookups, not first
    // ones.
    for (int i = 0; i < MANY_ENTRIES; ++i) {
        VFileSystem::ExistsFile("Game/Folder" + std::to_string(i % 100) + "/file" +
                                std::to_string(i) + ".lua");
    }
    int i = 0;
    for (auto _ : state) {
        std::string path =
            "Game/Folder" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".lua";
        benchmark::DoNotOptimize(VFileSystem::ExistsFile(path));
        i = (i + 7919) % MANY_ENTRIES;
    }
}

// Packages of `entries` small files in folders of 100, for the growth rows.
const std::string& GrowthPackage(int entries) {
    static std::unordered_map<int, std::string> made;
    // A new size starts as an empty string, which marks the package as not yet written. References
    // into an unordered_map survive later insertions, so the returned path stays valid when other
    // sizes are added.
    std::string& path = made[entries];
    if (path.empty()) {
        // Calling Shared() here also makes sure its constructor has emptied the folder before this
        // package is written into it.
        path = (Shared().dir / ("growth" + std::to_string(entries) + ".zip")).string();
        Engine::ZipWriter zip(path);
        std::string content = Content(256);
        for (int i = 0; i < entries; ++i)
            zip.Add(GrowthPath(i, true), std::string_view(content), false);
        zip.Close();
    }
    return path;
}

// The package of `entries` entries as the inner package, with every path looked
// up once: the outer folder has been asked about each.
int OpenGrowthPackage(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    InnerPackage::Init(GrowthPackage(entries));
    for (int i = 0; i < entries; ++i)
        VFileSystem::ExistsFile(GrowthPath(i, false));
    return entries;
}

void BM_LookupInPackageOf(benchmark::State& state) {
    int entries = OpenGrowthPackage(state);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VFileSystem::ExistsFile(GrowthPath(i, false)));
        // The step shares no factor with 1,000, 10,000 or 100,000 either, so each size is walked
        // in full; at 1,000 it goes 0, 919, 838.
        i = (i + 7919) % entries;
    }
}

void BM_ReadInPackageOf(benchmark::State& state) {
    int entries = OpenGrowthPackage(state);
    int i = 0;
    for (auto _ : state) {
        auto content = VFileSystem::ReadAllBytes(GrowthPath(i, false));
        benchmark::DoNotOptimize(content.data());
        i = (i + 7919) % entries;
    }
}

// The floor of the growth rows: one hash-map lookup among as many paths.
void BM_UnorderedMapOf(benchmark::State& state) {
    int entries = static_cast<int>(state.range(0));
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < entries; ++i)
        map.emplace(GrowthPath(i, false), i);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(GrowthPath(i, false)) != map.end());
        i = (i + 7919) % entries;
    }
}

BENCHMARK(BM_InnerPackageExistsFile);
BENCHMARK(BM_UnorderedMapLookup);
BENCHMARK(BM_VFileSystemExistsFile);
// main compares the 1,000 and 100,000 rows by name; the middle size is only for reading the trend.
BENCHMARK(BM_LookupInPackageOf)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ReadInPackageOf)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_UnorderedMapOf)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
    // Each read next to its baseline, medians of five runs: the ratios are held
    // to tight goals on a shared machine whose load changes from minute to minute.
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        // Registered at run time because the number of pairs comes from ENTRIES. This has to
        // happen before RunWithRatios is called.
        benchmark::RegisterBenchmark("BM_VFileSystemReadAllBytes", BM_VFileSystemReadAllBytes)
            ->Arg(i)
            ->Repetitions(5);
        benchmark::RegisterBenchmark("BM_RawLibzipRead", BM_RawLibzipRead)->Arg(i)->Repetitions(5);
    }
    std::vector<VornBench::Ratio> ratios;
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        std::string arg = std::to_string(i);
        std::string goal = ENTRIES[i].name;
        goal += ": at most 1.11x (at least 0.9x throughput)";
        // The library appends the argument and the repetition count to a benchmark's name, so the
        // 5 here must match Repetitions(5) above.
        ratios.push_back({"BM_VFileSystemReadAllBytes/" + arg + "/repeats:5",
                          "BM_RawLibzipRead/" + arg + "/repeats:5", goal});
    }
    ratios.push_back({"BM_InnerPackageExistsFile", "BM_UnorderedMapLookup", "at most 2x"});
    ratios.push_back({"BM_VFileSystemExistsFile", "BM_UnorderedMapLookup", "at most 2x"});
    std::vector<VornBench::Growth> growths;
    for (const char* row : {"BM_LookupInPackageOf", "BM_ReadInPackageOf"}) {
        // The 100 is the growth in entries, 1,000 to 100,000, against which the growth in time is
        // set.
        growths.push_back(
            {std::string(row) + "/1000", std::string(row) + "/100000", 100, "flat: at most 1.5x"});
    }
    growths.push_back({"BM_UnorderedMapOf/1000", "BM_UnorderedMapOf/100000", 100,
                       "none: the memory's own growth under the rows above"});
    return VornBench::RunWithRatios(argc, argv, ratios, growths);
}
