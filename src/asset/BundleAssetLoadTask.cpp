/*
 * Tracks one asset load from its creation to the callbacks of its requesters. Priority and request
 * may arrive in either order, since each setter hands the priority to the request as soon as both
 * are there. Callbacks gather in a list that ExecuteCallBack drains once.
 */
#include "asset/BundleAssetLoadTask.h"

#include "engine/content/AssetBundle.h"

namespace Vorn::Framework::Asset {

BundleAssetLoadTask::BundleAssetLoadTask(std::string assetPath, std::string assetName,
                                         const Engine::Type& type, std::string bundleName)
    : _assetName(std::move(assetName)),
      _bundleName(std::move(bundleName)),
      _assetPath(std::move(assetPath)),
      _type(&type) {
    _callbackList.reserve(1);
}

void BundleAssetLoadTask::SetPriority(LoadPriority priority) {
    _loadPriority = priority;
    if (_assetBundleRequest)
        _assetBundleRequest->SetPriority(static_cast<int>(priority));
}

void BundleAssetLoadTask::SetRequest(std::shared_ptr<Engine::AssetBundleRequest> request) {
    _assetBundleRequest = std::move(request);
    // A priority set while the task still waited for its bundle has reached no request yet, so it
    // is handed over here.
    if (_assetBundleRequest)
        _assetBundleRequest->SetPriority(static_cast<int>(_loadPriority));
}

bool BundleAssetLoadTask::IsDone() const {
    if (!_assetBundleRequest)
        return true;
    if (_loadPriority == LoadPriority::Immediately) {
        _assetBundleRequest->asset();
        return true;
    }
    return _assetBundleRequest->isDone();
}

std::shared_ptr<Engine::Object> BundleAssetLoadTask::RequestAsset() const {
    return _assetBundleRequest ? _assetBundleRequest->asset() : nullptr;
}

void BundleAssetLoadTask::AddCallback(AssetLoadCallback callback, std::any param) {
    _callbackList.emplace_back(std::move(callback), std::move(param));
}

void BundleAssetLoadTask::ExecuteCallBack(const std::shared_ptr<IAssetRef>& assetRef) {
    // The list is moved out first: a callback that adds another one would otherwise grow the
    // vector under the loop. The new one stays in the list for a later call.
    auto callbacks = std::move(_callbackList);
    _callbackList.clear();
    for (const auto& callback : callbacks)
        callback.Execute(assetRef);
}

}  // namespace Vorn::Framework::Asset
