// Reading VornSetting from its MS-NRBF file: files per second.
#include <fstream>
#include <iterator>
#include <vector>

#include "RatioReporter.h"
#include "settings/SettingSerializer.h"
#include "settings/VornSetting.h"

namespace {

// The stream iterators take the bytes as they are, without skipping white space. A file that
// cannot be opened gives an empty vector and no error here.
std::vector<std::uint8_t> Fixture() {
    std::ifstream in(VORN_FIXTURE_DIR "/VornSetting.full.nrbf", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file is read once before the loop, so the rate is that of parsing from memory, without the
// disk.
void BM_ReadVornSetting(benchmark::State& state) {
    auto bytes = Fixture();
    for (auto _ : state) {
        auto setting = Vorn::Core::VornSetting::Deserialize(bytes);
        benchmark::DoNotOptimize(setting.get());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = files/s");
}

void BM_WriteVornSetting(benchmark::State& state) {
    auto data = Vorn::Core::SettingSerializer::ReadVornSetting(Fixture());
    for (auto _ : state) {
        auto bytes = Vorn::Core::SettingSerializer::Write(data);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ReadVornSetting);
BENCHMARK(BM_WriteVornSetting);

}  // namespace

// The empty list asks for no ratios, as there is no baseline here.
int main(int argc, char** argv) {
    return VornBench::RunWithRatios(argc, argv, {});
}
