#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "asset/IResourceLoader.h"

namespace Engine {
class Object;
}

namespace Vorn::Framework::Asset {

// (the asset object, the requester's parameter).
using ObjectLoadCallback = Delegate<void(std::shared_ptr<Engine::Object>, std::any)>;

// The older object-returning calls over the handles: every successful get
// holds one count on the handle, keyed by the object's instance id, and one
// UnuseAsset per get gives it back. A handle without an object is handed over
// without being counted (there is nothing to key it by, nor to give back).
// Main thread only.
class ObsoleteAssetAdpter {
public:
    explicit ObsoleteAssetAdpter(std::shared_ptr<IResourceLoader> loader)
        : _loader(std::move(loader)) {}

    std::shared_ptr<Engine::Object> GetAsset(const std::string& path);
    std::shared_ptr<Engine::Object> GetAsset(const std::string& path, const Engine::Type& type);
    void GetAssetAsync(const std::string& path, ObjectLoadCallback callback, std::any param);
    void GetAssetAsync(const std::string& path, const Engine::Type& type,
                       ObjectLoadCallback callback, std::any param);
    void GetAssetAsyncUrgent(const std::string& path, ObjectLoadCallback callback, std::any param);
    void GetAssetAsyncUrgent(const std::string& path, const Engine::Type& type,
                             ObjectLoadCallback callback, std::any param);
    // Writes the error "UnuseAsset error not found asset" for an object it does not hold.
    void UnuseAsset(const std::shared_ptr<Engine::Object>& asset);

    // The handle held for an object, or null.
    std::shared_ptr<IAssetRef> Find(const std::shared_ptr<Engine::Object>& asset) const;

private:
    void Register(const std::shared_ptr<IAssetRef>& assetRef);
    AssetLoadCallback Forward(ObjectLoadCallback callback);

    std::shared_ptr<IResourceLoader> _loader;
    std::unordered_map<std::int32_t, std::shared_ptr<IAssetRef>> id2AssetRefDict;
};

}  // namespace Vorn::Framework::Asset
