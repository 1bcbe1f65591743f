// Combining 64 DXT1 textures of 256x256 into a 2048x2048 atlas against a plain
// memcpy of the same bytes: the block copy alone, and the whole combine with
// the atlas texture made, loaded and applied.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "RatioReporter.h"
#include "asset/texture/CombineTextureAssetRef.h"
#include "asset/texture/CompressedBlocks.h"
#include "asset/texture/TextureCombiner.h"
#include "engine/content/Texture2D.h"

namespace {

using Engine::RectInt;
using Engine::Texture2D;
using Engine::TextureFormat;
using Vorn::Framework::Texture::BlockLayout;
using Vorn::Framework::Texture::CompressedBlocks;
using Vorn::Framework::Texture::TextureCombiner;

constexpr int SOURCES = 64;
constexpr int EDGE = 256;
constexpr int ATLAS = 2048;
// DXT1 packs 4x4 pixels into 8 bytes, half a byte per pixel: 256 * 256 / 2 = 32,768 bytes.
constexpr std::size_t SOURCE_BYTES = EDGE * EDGE / 2;

// Holds the same bytes twice: inside textures for the combiner, and as plain vectors for the two
// benchmarks that copy directly. `data`, `textures` and `places` share one index.
struct Sources {
    TextureCombiner::TextureList textures;
    std::vector<RectInt> places;
    std::vector<std::vector<std::uint8_t>> data;

    Sources() {
        for (int i = 0; i < SOURCES; ++i) {
            std::vector<std::uint8_t> bytes(SOURCE_BYTES);
            // Adding `i` makes neighbouring sources differ in every byte; the cast keeps the low
            // eight bits.
            for (std::size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = static_cast<std::uint8_t>(k * 13 + i);
            data.push_back(bytes);
            textures.push_back(
                std::make_shared<Texture2D>(EDGE, EDGE, TextureFormat::DXT1, 1, bytes));
            // Eight columns of 256 fill the 2,048 width exactly, and eight rows the height. Source
            // 10 goes to x = 2 * 256 = 512 and y = 1 * 256 = 256. Each place is a multiple of 4,
            // so it starts on a block boundary.
            places.push_back({(i % 8) * EDGE, (i / 8) * EDGE, EDGE, EDGE});
        }
    }
};

void BM_CopyBlocks64(benchmark::State& state) {
    Sources sources;
    // Blocks of 4x4 pixels with 8 bytes each, which has to agree with the DXT1 size used for
    // SOURCE_BYTES.
    BlockLayout layout{4, 8, false};
    std::vector<std::uint8_t> atlas(layout.DataSize(ATLAS, ATLAS));
    for (auto _ : state) {
        for (int i = 0; i < SOURCES; ++i) {
            CompressedBlocks::CopyBlockRows(layout, sources.data[static_cast<std::size_t>(i)], EDGE,
                                            EDGE, atlas, ATLAS, ATLAS,
                                            sources.places[static_cast<std::size_t>(i)].x,
                                            sources.places[static_cast<std::size_t>(i)].y);
        }
        benchmark::DoNotOptimize(atlas.data());
        // Makes the compiler treat the atlas as read by someone else, so it cannot drop copies
        // that the next round overwrites with the same bytes.
        benchmark::ClobberMemory();
    }
    // Each round moves 64 * 32,768 = 2,097,152 bytes, the same in all three benchmarks, so their
    // bytes per second can be compared directly.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SOURCES * SOURCE_BYTES));
}

void BM_CombineTextures64(benchmark::State& state) {
    Sources sources;
    auto& combiner = TextureCombiner::Instance();
    for (auto _ : state) {
        // The reference is made and let go inside the timed loop, so the cost of destroying the
        // atlas counts too.
        auto ref = combiner.CombineTextures(sources.textures, sources.places, ATLAS, ATLAS, false);
        benchmark::DoNotOptimize(ref.get());
        // The last release destroys the atlas, so the next round builds it again.
        ref->Retain();
        ref->Release();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SOURCES * SOURCE_BYTES));
}

void BM_Memcpy64(benchmark::State& state) {
    Sources sources;
    std::vector<std::uint8_t> atlas(SOURCES * SOURCE_BYTES);
    for (auto _ : state) {
        for (int i = 0; i < SOURCES; ++i) {
            // The sources land one after another in a single run each, with no rows to scatter, so
            // this is the least work that moves the same bytes.
            std::memcpy(atlas.data() + static_cast<std::size_t>(i) * SOURCE_BYTES,
                        sources.data[static_cast<std::size_t>(i)].data(), SOURCE_BYTES);
        }
        benchmark::DoNotOptimize(atlas.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SOURCES * SOURCE_BYTES));
}

BENCHMARK(BM_CopyBlocks64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CombineTextures64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy64)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // A speed of at least half memcpy's is a time ratio of at most 2.
    return VornBench::RunWithRatios(
        argc, argv,
        {{"BM_CopyBlocks64", "BM_Memcpy64", "at most 2x (at least 0.5x the speed)"},
         {"BM_CombineTextures64", "BM_Memcpy64", "at most 2x (at least 0.5x the speed)"}});
}
