/*
 * Lets callers work with plain objects while the counting happens on handles behind them. Both the
 * direct and the callback route pass through Register, which counts the handle and files it under
 * the object's instance id; UnuseAsset uses that id to find the handle again and release it.
 */
#include "asset/ObsoleteAssetAdpter.h"

#include "asset/IAssetRef.h"
#include "engine/Debug.h"
#include "engine/Object.h"

namespace Vorn::Framework::Asset {

std::shared_ptr<Engine::Object> ObsoleteAssetAdpter::GetAsset(const std::string& path) {
    // The base Object type stands for a request that names no type.
    return GetAsset(path, Engine::Type::Of<Engine::Object>());
}

std::shared_ptr<Engine::Object> ObsoleteAssetAdpter::GetAsset(const std::string& path,
                                                              const Engine::Type& type) {
    auto assetRef = _loader->LoadAsset(path, type);
    Register(assetRef);
    return assetRef ? assetRef->AssetObject() : nullptr;
}

AssetLoadCallback ObsoleteAssetAdpter::Forward(ObjectLoadCallback callback) {
    // The lambda keeps a bare this, so the adapter must outlive every pending request.
    return AssetLoadCallback::FromCallable(
        [this, callback = std::move(callback)](std::shared_ptr<IAssetRef> assetRef,
                                               std::any param) {
            // Registers before the callback runs, so the callback may already call UnuseAsset. The
            // count is taken even when the callback is empty.
            Register(assetRef);
            if (callback)
                callback(assetRef ? assetRef->AssetObject() : nullptr, std::move(param));
        });
}

void ObsoleteAssetAdpter::GetAssetAsync(const std::string& path, ObjectLoadCallback callback,
                                        std::any param) {
    GetAssetAsync(path, Engine::Type::Of<Engine::Object>(), std::move(callback), std::move(param));
}

void ObsoleteAssetAdpter::GetAssetAsync(const std::string& path, const Engine::Type& type,
                                        ObjectLoadCallback callback, std::any param) {
    _loader->LoadAssetAsync(path, type, Forward(std::move(callback)), std::move(param));
}

void ObsoleteAssetAdpter::GetAssetAsyncUrgent(const std::string& path, ObjectLoadCallback callback,
                                              std::any param) {
    GetAssetAsyncUrgent(path, Engine::Type::Of<Engine::Object>(), std::move(callback),
                        std::move(param));
}

void ObsoleteAssetAdpter::GetAssetAsyncUrgent(const std::string& path, const Engine::Type& type,
                                              ObjectLoadCallback callback, std::any param) {
    _loader->LoadAssetUrgent(path, type, Forward(std::move(callback)), std::move(param));
}

void ObsoleteAssetAdpter::Register(const std::shared_ptr<IAssetRef>& assetRef) {
    if (!assetRef)
        return;
    auto asset = assetRef->AssetObject();
    if (!asset)
        return;
    // Repeated gets of one object share this entry, and each adds its own count.
    id2AssetRefDict[asset->GetInstanceID()] = assetRef;
    assetRef->Retain();
}

void ObsoleteAssetAdpter::UnuseAsset(const std::shared_ptr<Engine::Object>& asset) {
    // A null object takes the same error path as an unknown one.
    auto it = asset ? id2AssetRefDict.find(asset->GetInstanceID()) : id2AssetRefDict.end();
    if (it == id2AssetRefDict.end()) {
        Engine::Debug::LogError("UnuseAsset error not found asset");
        return;
    }
    auto assetRef = it->second;
    assetRef->Release();
    // The entry must last until the final release: after two gets with no other holder, the first
    // UnuseAsset leaves count 1 and keeps it, the second reaches 0 and erases it. Counts of other
    // holders keep it too.
    if (assetRef->RefCount() < 1)
        id2AssetRefDict.erase(it);
}

std::shared_ptr<IAssetRef> ObsoleteAssetAdpter::Find(
    const std::shared_ptr<Engine::Object>& asset) const {
    if (!asset)
        return nullptr;
    auto it = id2AssetRefDict.find(asset->GetInstanceID());
    return it == id2AssetRefDict.end() ? nullptr : it->second;
}

}  // namespace Vorn::Framework::Asset
