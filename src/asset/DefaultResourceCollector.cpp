/*
 * Drops uncounted resource handles from the cache, on every 30th Collect or at once through
 * CollectAll, which leaves the frame counter alone.
 */
#include "asset/DefaultResourceCollector.h"

#include "asset/ResourceAssetRef.h"

namespace Vorn::Framework::Asset {

void DefaultResourceCollector::Collect(ResourceAssetCache& cache) {
    if (++count % SWEEP_INTERVAL != 0)
        return;
    count = 0;
    Sweep(cache);
}

void DefaultResourceCollector::CollectAll(ResourceAssetCache& cache) {
    Sweep(cache);
}

void DefaultResourceCollector::Sweep(ResourceAssetCache& cache) {
    unloadAssetList.clear();
    // Collects first and removes afterwards, so the cache does not change while it is being
    // iterated.
    for (const auto& [path, assetRef] : cache) {
        if (assetRef->RefCount() <= 0)
            unloadAssetList.push_back(assetRef);
    }
    for (const auto& assetRef : unloadAssetList)
        cache.Remove(assetRef->AssetPath());
    unloadAssetList.clear();
}

}  // namespace Vorn::Framework::Asset
