// The bundle store's map files (assetMapName.xml, bundle2Atlas.xml).

#include <cstdint>
#include <span>

#include "asset/AssetBundleUtils.h"

// Reads the fuzzer's bytes as a map, adding up the names of each entry handed to the callback;
// input refused with a std::exception counts as handled.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t names = 0;
    try {
        Vorn::Framework::Asset::AssetBundleUtils::ReadMap(
            std::span<const std::uint8_t>(data, size), "fuzz",
            [&](Vorn::Framework::Asset::AssetMapEntry entry) { names += entry.names.size(); });
    } catch (const std::exception&) {
    }
    return 0;
}
