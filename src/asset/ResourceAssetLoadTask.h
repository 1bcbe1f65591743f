#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "asset/AssetLoadCallbackData.h"

namespace Engine {
class Object;
class ResourceRequest;
class Type;
}  // namespace Engine

namespace Vorn::Framework::Asset {

// One pending asynchronous load of the resources loader: queued (no engine
// request yet), then loading. All requesters of the path wait on the one task.
// Main thread only.
class ResourceAssetLoadTask {
public:
    ResourceAssetLoadTask(std::string assetPath, const Engine::Type& type)
        : _assetPath(std::move(assetPath)), _type(&type) {}

    // Issues the engine's asynchronous load.
    void Start();
    bool IsStarted() const { return static_cast<bool>(_request); }
    bool IsDone() const;
    std::shared_ptr<Engine::Object> AssetObject() const;
    void AddCallback(AssetLoadCallback callback, std::any param);
    // Every requester in order, then none are left.
    void ExecuteCallBack(const std::shared_ptr<IAssetRef>& assetRef);
    const std::string& AssetPath() const { return _assetPath; }
    const Engine::Type& AssetType() const { return *_type; }

private:
    std::string _assetPath;
    const Engine::Type* _type;
    std::vector<AssetLoadCallbackData> _callbackList;
    std::shared_ptr<Engine::ResourceRequest> _request;
};

}  // namespace Vorn::Framework::Asset
