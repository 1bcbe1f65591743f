#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "asset/AssetManagerSetting.h"
#include "asset/IBundleCollector.h"

namespace Vorn::Framework::Asset {

// Unloads bundles queued when their count reached zero, at most
// maxGcNumPerFrame per step when that is positive. A dependency freed by an
// unload waits for the next step, so a chain unloads one level per step.
// Main thread only.
class DefaultBundleCollector : public IBundleCollector {
public:
    explicit DefaultBundleCollector(DefaultBundleCollectorSetting setting);

    void Collect(BundleCache& cachedBundleDict, BundleAssetCache& cachedAssetDict) override;
    void CollectAll(BundleCache& cachedBundleDict, BundleAssetCache& cachedAssetDict) override;
    void OnRefCountToZero(const std::shared_ptr<BundleRef>& bundleRef) override;

    std::size_t queuedCount() const { return _toCheckQueue.size(); }
    // Forgets the queue (the loader's end).
    void Clear() { _toCheckQueue.clear(); }

private:
    void Sweep(BundleCache& cachedBundleDict, BundleAssetCache& cachedAssetDict,
               std::int32_t limit);

    DefaultBundleCollectorSetting _setting;
    std::vector<std::shared_ptr<BundleRef>> _gcList;
    std::deque<std::shared_ptr<BundleRef>> _toCheckQueue;
};

}  // namespace Vorn::Framework::Asset
