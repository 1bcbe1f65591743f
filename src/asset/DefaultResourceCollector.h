#pragma once

#include <cstdint>
#include <vector>

#include "asset/IResourceCollector.h"

namespace Vorn::Framework::Asset {

// Sweeps every 30th frame: handles counted 0 or below leave the cache (their
// objects go when the engine's sweep of unused assets runs). Main thread only.
class DefaultResourceCollector : public IResourceCollector {
public:
    static constexpr std::int32_t SWEEP_INTERVAL = 30;

    void Collect(ResourceAssetCache& cache) override;
    void CollectAll(ResourceAssetCache& cache) override;

    std::int32_t count = 0;

private:
    void Sweep(ResourceAssetCache& cache);
    std::vector<std::shared_ptr<ResourceAssetRef>> unloadAssetList;
};

}  // namespace Vorn::Framework::Asset
