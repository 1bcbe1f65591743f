#pragma once

#include <cstdint>

namespace Vorn::Framework::Asset {

// Where a pending asset or scene request of the bundle loader stands.
enum class LoadStep : std::int32_t {
    WaitingBundle = 0,
    LoadingAsset = 1,
    LoadingScene = 1,
    Finish = 2
};

// How soon a pending asset request is wanted; the engine request gets the number.
enum class LoadPriority : std::int32_t { Normal = 0, High = 1, Immediately = 2 };

}  // namespace Vorn::Framework::Asset
