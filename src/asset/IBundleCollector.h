/*
 * Declares the two caches, bundles by name and asset handles by path, and the interface that
 * empties them of unused bundles.
 */
#pragma once

#include <memory>
#include <string>

#include "asset/OrderedDictionary.h"

namespace Vorn::Framework::Asset {

class BundleAssetRef;
class BundleRef;
using BundleCache = OrderedDictionary<std::string, std::shared_ptr<BundleRef>>;
using BundleAssetCache = OrderedDictionary<std::string, std::shared_ptr<BundleAssetRef>>;

// Unloads bundles whose count has dropped to zero. Main thread only.
class IBundleCollector {
public:
    virtual ~IBundleCollector() = default;
    virtual void Collect(BundleCache& cachedBundleDict, BundleAssetCache& cachedAssetDict) = 0;
    virtual void CollectAll(BundleCache& cachedBundleDict, BundleAssetCache& cachedAssetDict) = 0;
    // Called at creation and at each drop to zero, so the same ref may arrive more than once.
    virtual void OnRefCountToZero(const std::shared_ptr<BundleRef>& bundleRef) = 0;
};

}  // namespace Vorn::Framework::Asset
