/*
 * Loads assets through AssetManager and keeps one retained handle per path, so that Release can
 * give them all back together. Synchronous loads store their handle directly; asynchronous ones go
 * through a wrapper callback that calls Keep before telling the requester. The wrappers reach the
 * group through a weak pointer to _self, so a load may finish after the group is gone.
 */
#include "asset/AssetGroup.h"

#include "asset/AssetManager.h"
#include "asset/IAssetRef.h"
#include "base/Exceptions.h"

namespace Vorn::Framework::Asset {

std::shared_ptr<Engine::Object> AssetGroup::LoadAsset(const std::string& assetPath) {
    return LoadAsset(assetPath, Engine::Type::Of<Engine::Object>());
}

std::shared_ptr<Engine::Object> AssetGroup::LoadAsset(const std::string& assetPath,
                                                      const Engine::Type& type) {
    // A held path is answered without a new load, and the type asked for is not compared.
    if (auto it = _assetRefDict.find(assetPath); it != _assetRefDict.end())
        return it->second->AssetObject();
    auto assetRef = AssetManager::LoadAsset(assetPath, type);
    if (!assetRef)
        return nullptr;
    // Checked again because a synchronous load can complete a pending request for the same path,
    // whose callback may already have kept the handle. A second Retain would have no matching
    // Release.
    if (!_assetRefDict.count(assetPath)) {
        _assetRefDict.emplace(assetPath, assetRef);
        assetRef->Retain();
    }
    return assetRef->AssetObject();
}

// Ignores a null handle and a path already held, which keeps the count at one Retain per entry.
void AssetGroup::Keep(const std::shared_ptr<IAssetRef>& assetRef) {
    if (!assetRef || _assetRefDict.count(assetRef->AssetPath()))
        return;
    assetRef->Retain();
    _assetRefDict.emplace(assetRef->AssetPath(), assetRef);
}

void AssetGroup::LoadAssetAsync(const std::string& assetPath, const Engine::Type& type,
                                ObjectLoadCallback callback, std::any param) {
    LoadAsync(assetPath, type, std::move(callback), std::move(param), false);
}

void AssetGroup::LoadAssetAsyncUrgent(const std::string& assetPath, const Engine::Type& type,
                                      ObjectLoadCallback callback, std::any param) {
    LoadAsync(assetPath, type, std::move(callback), std::move(param), true);
}

void AssetGroup::LoadAsync(const std::string& assetPath, const Engine::Type& type,
                           ObjectLoadCallback callback, std::any param, bool urgent) {
    if (auto it = _assetRefDict.find(assetPath); it != _assetRefDict.end()) {
        // For a held path the callback runs before this call returns.
        if (callback)
            callback(it->second->AssetObject(), param);
        return;
    }
    std::weak_ptr<AssetGroup*> self = _self;
    auto groupCallback = AssetLoadCallback::FromCallable(
        [self](std::shared_ptr<IAssetRef> assetRef, std::any boxed) {
            // The pointer form of any_cast gives null on a type mismatch instead of throwing.
            auto* request = std::any_cast<CallbackParam>(&boxed);
            auto group = self.lock();
            // Retained before the requester hears of it. When the group is gone the requester is
            // still called, but nothing is retained for it.
            if (group)
                (*group)->Keep(assetRef);
            if (request && request->callback)
                request->callback(assetRef ? assetRef->AssetObject() : nullptr, request->param);
        });
    CallbackParam request{std::move(callback), std::move(param)};
    if (urgent) {
        AssetManager::LoadAssetUrgent(assetPath, type, std::move(groupCallback),
                                      std::move(request));
    } else {
        AssetManager::LoadAssetAsync(assetPath, type, std::move(groupCallback), std::move(request));
    }
}

void AssetGroup::LoadAssetListAsync(const std::vector<std::string>& assetList,
                                    const std::vector<const Engine::Type*>& typeList,
                                    ListCallback callback) {
    if (assetList.size() != typeList.size()) {
        throw ArgumentException("The asset and type lists differ in length.", "typeList");
    }
    auto record = std::make_shared<CallbackParam2>();
    // Set before the first request, so a delivery inside the loop already compares against the
    // full total.
    record->total = static_cast<std::int32_t>(assetList.size());
    record->callback = std::move(callback);
    std::weak_ptr<AssetGroup*> self = _self;
    for (std::size_t i = 0; i < assetList.size(); ++i) {
        // A null entry asks for the general object type.
        const Engine::Type& type = typeList[i] ? *typeList[i] : Engine::Type::Of<Engine::Object>();
        auto groupCallback = AssetLoadCallback::FromCallable(
            [self](std::shared_ptr<IAssetRef> assetRef, std::any boxed) {
                auto* shared = std::any_cast<std::shared_ptr<CallbackParam2>>(&boxed);
                if (auto group = self.lock())
                    (*group)->Keep(assetRef);
                if (!shared)
                    return;
                auto& progress = **shared;
                // A null handle or a repeated path counts as a delivery too. Three assets report
                // (false, 1), (false, 2), (true, 3).
                ++progress.count;
                if (progress.callback)
                    progress.callback(progress.total == progress.count, progress.count);
            });
        // Each request carries its own shared pointer to the record, which therefore lives until
        // the last callback is done.
        AssetManager::LoadAssetAsync(assetList[i], type, std::move(groupCallback), record);
    }
}

void AssetGroup::Release() {
    // Emptied before the handles are released, so code run by a Release sees a group that holds
    // nothing. Loads still pending are kept when they arrive later.
    auto held = std::move(_assetRefDict);
    _assetRefDict.clear();
    for (auto& [path, assetRef] : held)
        assetRef->Release();
}

}  // namespace Vorn::Framework::Asset
