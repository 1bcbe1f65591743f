/*
 * Queues refs whose count reached zero and unloads them later in sweeps, so that a bundle wanted
 * again in between survives. A sweep first picks refs still at zero, then drops each from both
 * caches and unloads it.
 */
#include "asset/DefaultBundleCollector.h"

#include <limits>

#include "asset/BundleAssetRef.h"
#include "asset/BundleRef.h"

namespace Vorn::Framework::Asset {

DefaultBundleCollector::DefaultBundleCollector(DefaultBundleCollectorSetting setting)
    : _setting(setting) {
    _gcList.reserve(128);
}

void DefaultBundleCollector::OnRefCountToZero(const std::shared_ptr<BundleRef>& bundleRef) {
    _toCheckQueue.push_back(bundleRef);
}

void DefaultBundleCollector::Collect(BundleCache& cachedBundleDict,
                                     BundleAssetCache& cachedAssetDict) {
    Sweep(cachedBundleDict, cachedAssetDict, _setting.maxGcNumPerFrame);
}

// Takes the whole queue but not what its own unloads add: if A holds B, the first call unloads A
// and the next one B.
void DefaultBundleCollector::CollectAll(BundleCache& cachedBundleDict,
                                        BundleAssetCache& cachedAssetDict) {
    Sweep(cachedBundleDict, cachedAssetDict, std::numeric_limits<std::int32_t>::max());
}

void DefaultBundleCollector::Sweep(BundleCache& cachedBundleDict, BundleAssetCache& cachedAssetDict,
                                   std::int32_t limit) {
    if (_toCheckQueue.empty())
        return;
    _gcList.clear();
    // Only refs still at zero use up the limit. With limit 2 and counts A 0, B 1, C 0, D 0, this
    // takes A and C, drops B and leaves D queued.
    while (!_toCheckQueue.empty()) {
        std::shared_ptr<BundleRef> ref = std::move(_toCheckQueue.front());
        _toCheckQueue.pop_front();
        // A ref counted again is queued anew when its count next reaches zero.
        if (ref->RefCount() != 0)
            continue;
        _gcList.push_back(std::move(ref));
        if (limit > 0 && _gcList.size() >= static_cast<std::size_t>(limit))
            break;
    }
    // Unloading releases dependencies, which may queue them: the next sweep takes them.
    auto batch = std::move(_gcList);
    _gcList.clear();
    for (const auto& ref : batch) {
        auto* cached = cachedBundleDict.Find(ref->BundleName());
        // Still loading, unloaded already, or a second occurrence in the queue.
        if (!cached || *cached != ref)
            continue;
        cachedBundleDict.Remove(ref->BundleName());
        for (const auto& handle : ref->AssetRefList()) {
            // The path may by now belong to another handle, which must stay cached.
            auto* cachedHandle = cachedAssetDict.Find(handle->AssetPath());
            if (cachedHandle && *cachedHandle == handle)
                cachedAssetDict.Remove(handle->AssetPath());
        }
        // Comes last because it empties the handle list walked above.
        ref->UnloadBundle();
    }
    batch.clear();
    // Hands the cleared buffer back so the next sweep can reuse its capacity.
    if (_gcList.capacity() < batch.capacity())
        _gcList = std::move(batch);
}

}  // namespace Vorn::Framework::Asset
