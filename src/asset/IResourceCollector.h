#pragma once

#include <memory>
#include <string>

#include "asset/OrderedDictionary.h"

namespace Vorn::Framework::Asset {

class ResourceAssetRef;
using ResourceAssetCache = OrderedDictionary<std::string, std::shared_ptr<ResourceAssetRef>>;

// Forgets cached resource handles that nobody counts. Main thread only.
class IResourceCollector {
public:
    virtual ~IResourceCollector() = default;
    // Once per frame.
    virtual void Collect(ResourceAssetCache& cache) = 0;
    // A full sweep now.
    virtual void CollectAll(ResourceAssetCache& cache) = 0;
};

}  // namespace Vorn::Framework::Asset
