// Download throughput of a 64 MiB file from a loopback HTTP server through
// DownloadManager against the curl program fetching the same file; and
// comparing two update lists of 100,000 entries against parsing one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "../tests/update/TestServers.h"
#include "RatioReporter.h"
#include "core/VornCore.h"
#include "engine/Player.h"
#include "update/DownloadManager.h"
#include "update/MD5Manager.h"
#include "update/WebManager.h"

namespace {

namespace fs = std::filesystem;
using namespace Vorn::Framework;

// 64u << 20 is 67,108,864 bytes. The served file gets this length and both download benchmarks
// multiply their iterations by it, so the two reported rates rest on the same count.
constexpr std::size_t FILE_SIZE = 64u << 20;
constexpr int LIST_ENTRIES = 100000;

// The folder has to outlive the server, which serves from its www part: the constructor writes the
// file before it starts the server, and the destructor stops the server before it removes the
// folder.
struct Site {
    Site() : dir(UpdateTest::MakeTempDir("vorn-bench-update")) {
        std::string content(FILE_SIZE, '\0');
        // Each byte is bits 24 to 31 of the product, so neighbours differ: i = 1 gives 0x9E, and i
        // = 2 gives 0x13C, which the cast cuts to 0x3C.
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>(i * 2654435761u >> 24);
        UpdateTest::WriteFile(dir + "/www/big.bin", content);
        server = std::make_unique<UpdateTest::TestHttpServer>(dir + "/www");
    }
    ~Site() {
        server->Stop();
        fs::remove_all(dir);
    }
    std::string dir;
    std::unique_ptr<UpdateTest::TestHttpServer> server;
};

// Built on the first call and kept until the program exits, so both download benchmarks fetch one
// file from one server, and a run of the list benchmarks alone never writes it.
Site& SharedSite() {
    static Site site;
    return site;
}

void BM_DownloadManager64MiB(benchmark::State& state) {
    Site& site = SharedSite();
    Engine::Player player;
    for (auto _ : state) {
        auto request = DownloadRequest::Create();
        request->AddTask("big", site.server->Url("big.bin"), site.dir + "/out/big.bin",
                         NetType::HTTP);
        // The handle is polled between steps of the player, and the result in the request is read
        // only once the handle is done.
        auto handle = Vorn::VornCore::Instance()->StartTask(
            DownloadManager::Instance()->DownloadRequestAsync(request));
        // Frames as fast as they come: the download's own speed is what is measured.
        while (!handle.IsDone())
            player.Step(0.001f);
        if (request->Fail())
            state.SkipWithError("download failed");
    }
    // Runs after the timed loop, so the wait of up to ten seconds is not measured; it comes before
    // the player goes out of scope.
    WebManager::Instance().WaitUntilIdle(std::chrono::seconds(10));
    // With the three iterations registered below this is 201,326,592 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FILE_SIZE));
}

void BM_CurlProgram64MiB(benchmark::State& state) {
    Site& site = SharedSite();
    std::string command = "curl -s -o " + site.dir + "/out/curl.bin " + site.server->Url("big.bin");
    // The time of an iteration includes starting the shell and the curl process, not just the
    // transfer.
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FILE_SIZE));
}

// With changedEvery 0 no sum is altered; with 10, entries 0, 10, 20 and so on get another first
// digit, 10,000 of the 100,000. The names depend on i alone, so two lists differ only in their
// sums.
std::string ListText(int changedEvery) {
    MD5FileDictionary files;
    for (int i = 0; i < LIST_ENTRIES; ++i) {
        std::string md5 = "0123456789abcdef0123456789abcdef";
        // The test for a positive value comes first because i % 0 is undefined.
        if (changedEvery > 0 && i % changedEvery == 0)
            md5[0] = 'f';
        files.Add({"assets/folder" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".bin",
                   md5, i});
    }
    return MD5Manager::EncodeMD5Version(files);
}

void BM_ParseList100k(benchmark::State& state) {
    std::string text = ListText(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(MD5Manager::DecodeMD5VersionText(text).Count());
}

// Both lists parsed, then the remote one walked against the local one, as the runner compares them.
void BM_CompareLists100k(benchmark::State& state) {
    std::string local = ListText(0);
    std::string remote = ListText(10);
    for (auto _ : state) {
        auto mine = MD5Manager::DecodeMD5VersionText(local);
        auto theirs = MD5Manager::DecodeMD5VersionText(remote);
        std::size_t changed = 0;
        for (const auto& info : theirs) {
            // An entry counts as changed when its name is missing locally or its sum differs. Here
            // every name is in both lists, so changed ends at 10,000.
            const MD5FileInfo* old = mine.Find(info.Name);
            if (!old || old->MD5 != info.MD5)
                ++changed;
        }
        benchmark::DoNotOptimize(changed);
    }
}

BENCHMARK(BM_DownloadManager64MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3);
// Real time is needed because curl works in a child process, whose CPU time the benchmark's own
// thread does not show.
BENCHMARK(BM_CurlProgram64MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK(BM_ParseList100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareLists100k)->Unit(benchmark::kMillisecond);

}  // namespace

// The download names carry the suffixes the benchmark library adds for Iterations, Repetitions and
// UseRealTime, so a change to those registrations needs the same change in these strings.
int main(int argc, char** argv) {
    // Throughput goal: DownloadManager at least 0.9x curl's, i.e. at most 1.11x its time.
    return VornBench::RunWithRatios(
        argc, argv,
        {{"BM_DownloadManager64MiB/iterations:3/repeats:3/real_time",
          "BM_CurlProgram64MiB/iterations:3/repeats:3/real_time",
          "at most 1.11x (0.9x throughput)"},
         {"BM_CompareLists100k", "BM_ParseList100k", "none (two parses and a walk; for scale)"}});
}
