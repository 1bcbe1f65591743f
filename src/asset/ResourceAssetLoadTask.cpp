#include "asset/ResourceAssetLoadTask.h"

#include "engine/content/Resources.h"

namespace Vorn::Framework::Asset {

void ResourceAssetLoadTask::Start() {
    _request = Engine::Resources::LoadAsync(_assetPath, *_type);
}

bool ResourceAssetLoadTask::IsDone() const {
    return _request && _request->isDone();
}

std::shared_ptr<Engine::Object> ResourceAssetLoadTask::AssetObject() const {
    return _request ? _request->asset() : nullptr;
}

void ResourceAssetLoadTask::AddCallback(AssetLoadCallback callback, std::any param) {
    _callbackList.emplace_back(std::move(callback), std::move(param));
}

void ResourceAssetLoadTask::ExecuteCallBack(const std::shared_ptr<IAssetRef>& assetRef) {
    // A callback may ask for more; the list it sees is the one being run.
    auto callbacks = std::move(_callbackList);
    _callbackList.clear();
    for (const auto& callback : callbacks)
        callback.Execute(assetRef);
}

}  // namespace Vorn::Framework::Asset
