#pragma once

#include <cstdint>

// Sizes and names the framework's parts agree on (bundle root, bytecode suffixes).
// Constants only; any thread.
namespace Vorn {

struct VornConstant {
    static constexpr std::int32_t KB = 1024;
    static constexpr std::int32_t MB = 1048576;
    static constexpr std::int32_t GB = 1073741824;
    static constexpr const char* ASSETBUNDLE_ROOT_DIR = "Bundles/Android";
    static constexpr const char* LuaByte64Extension = ".64bytes";
    static constexpr const char* LuaByte32Extension = ".32bytes";
};

}  // namespace Vorn
