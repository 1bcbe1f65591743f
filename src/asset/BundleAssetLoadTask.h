#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "asset/AssetLoadCallbackData.h"
#include "asset/LoadStep.h"

namespace Engine {
class AssetBundleRequest;
class Object;
class Type;
}  // namespace Engine

namespace Vorn::Framework::Asset {

class BundleRef;

// One pending asset request of the bundle loader, shared by every requester
// of its path: waiting for its bundle, then loading from it, then finished.
// The latest requester's priority wins. Main thread only.
class BundleAssetLoadTask {
public:
    BundleAssetLoadTask(std::string assetPath, std::string assetName, const Engine::Type& type,
                        std::string bundleName);

    LoadPriority Priority() const { return _loadPriority; }
    // Passed on to the engine request when there is one.
    void SetPriority(LoadPriority priority);
    // The request takes the task's current priority.
    void SetRequest(std::shared_ptr<Engine::AssetBundleRequest> request);
    LoadStep Step() const { return _step; }
    void SetStep(LoadStep step) { _step = step; }
    void SetBundleRef(std::shared_ptr<BundleRef> bundleRef) { _bundleRef = std::move(bundleRef); }
    const std::shared_ptr<BundleRef>& GetBundleRef() const { return _bundleRef; }

    // Loading: an Immediately task reads its asset (which completes the
    // request at once); others wait for the engine. No request (the bundle did
    // not open): done.
    bool IsDone() const;
    std::shared_ptr<Engine::Object> RequestAsset() const;
    const std::shared_ptr<Engine::AssetBundleRequest>& Request() const {
        return _assetBundleRequest;
    }

    void AddCallback(AssetLoadCallback callback, std::any param);
    void ExecuteCallBack(const std::shared_ptr<IAssetRef>& assetRef);

    const std::string& AssetPath() const { return _assetPath; }
    const std::string& AssetName() const { return _assetName; }
    const std::string& BundleName() const { return _bundleName; }
    const Engine::Type& AssetType() const { return *_type; }
    std::size_t CallbackCount() const { return _callbackList.size(); }

private:
    std::shared_ptr<BundleRef> _bundleRef;
    std::shared_ptr<Engine::AssetBundleRequest> _assetBundleRequest;
    std::string _assetName;
    std::string _bundleName;
    std::string _assetPath;
    const Engine::Type* _type;
    LoadStep _step = LoadStep::WaitingBundle;
    LoadPriority _loadPriority = LoadPriority::Normal;
    std::vector<AssetLoadCallbackData> _callbackList;
};

}  // namespace Vorn::Framework::Asset
