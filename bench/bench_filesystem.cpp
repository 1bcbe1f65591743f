// VFileSystem reads against raw libzip reading the same entries, and the inner
// package's existence test against one hash-map lookup.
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

constexpr int MANY_ENTRIES = 20000;

std::string Content(std::size_t size) {
    std::string text(size, '\0');
    std::uint32_t seed = 7;
    for (char& c : text) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>('a' + (seed >> 16) % 20);
    }
    return text;
}

struct Packages {
    fs::path dir = fs::temp_directory_path() / "vorn-bench-fs";
    std::string readPackage = (dir / "read.zip").string();
    std::string manyPackage = (dir / "many.zip").string();
    std::vector<std::string> contents;
    zip_t* raw = nullptr;

    Packages() {
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        Engine::ZipWriter read(readPackage);
        contents = {Content(4096), Content(1 << 20)};
        for (const char* method : {"stored", "deflated"}) {
            for (std::size_t i = 0; i < contents.size(); ++i) {
                std::string name = std::string("assets/") + method + (i == 0 ? "_4k" : "_1m");
                read.Add(name, std::string_view(contents[i]), method[0] == 'd');
            }
        }
        read.Close();
        Engine::ZipWriter many(manyPackage);
        for (int i = 0; i < MANY_ENTRIES; ++i) {
            std::string name = "assets/Game/Folder" + std::to_string(i % 100) + "/file" +
                               std::to_string(i) + ".lua";
            many.Add(name, std::string_view(), false);
        }
        many.Close();
        OuterPackage::Init((dir / "data").string());
        int error = 0;
        raw = zip_open(readPackage.c_str(), ZIP_RDONLY, &error);
    }
};

Packages& Shared() {
    static Packages packages;
    return packages;
}

const char* ENTRIES[] = {"stored_4k", "stored_1m", "deflated_4k", "deflated_1m"};

void BM_VFileSystemReadAllBytes(benchmark::State& state) {
    Packages& packages = Shared();
    InnerPackage::Init(packages.readPackage);
    std::string path = ENTRIES[state.range(0)];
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
    std::string name = std::string("assets/") + ENTRIES[state.range(0)];
    std::size_t bytes = 0;
    for (auto _ : state) {
        zip_stat_t stat;
        zip_stat(packages.raw, name.c_str(), 0, &stat);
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
        std::string path =
            "Game/Folder" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".lua";
        benchmark::DoNotOptimize(InnerPackage::ExistsFile(path));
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

// The facade's test also checks the path and asks the outer folder first (one
// stat per call): shown for scale, it has no goal.
void BM_VFileSystemExistsFile(benchmark::State& state) {
    Packages& packages = Shared();
    InnerPackage::Init(packages.manyPackage);
    int i = 0;
    for (auto _ : state) {
        std::string path =
            "Game/Folder" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".lua";
        benchmark::DoNotOptimize(VFileSystem::ExistsFile(path));
        i = (i + 7919) % MANY_ENTRIES;
    }
}

BENCHMARK(BM_VFileSystemReadAllBytes)->DenseRange(0, 3);
BENCHMARK(BM_RawLibzipRead)->DenseRange(0, 3);
BENCHMARK(BM_InnerPackageExistsFile);
BENCHMARK(BM_UnorderedMapLookup);
BENCHMARK(BM_VFileSystemExistsFile);

}  // namespace

int main(int argc, char** argv) {
    std::vector<VornBench::Ratio> ratios;
    for (int i = 0; i < 4; ++i) {
        std::string arg = std::to_string(i);
        std::string goal = ENTRIES[i];
        goal += ": at most 1.25x (at least 0.8x throughput)";
        ratios.push_back({std::string("BM_VFileSystemReadAllBytes/").append(arg),
                          std::string("BM_RawLibzipRead/").append(arg), goal});
    }
    ratios.push_back({"BM_InnerPackageExistsFile", "BM_UnorderedMapLookup", "at most 2x"});
    ratios.push_back(
        {"BM_VFileSystemExistsFile", "BM_UnorderedMapLookup", "none: one stat per call"});
    return VornBench::RunWithRatios(argc, argv, ratios);
}
