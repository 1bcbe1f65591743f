#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asset/IBundleRef.h"

namespace Engine {
class AssetBundle;
class AssetBundleRequest;
class Type;
}  // namespace Engine

namespace Vorn::Framework::Asset {

class BundleAssetRef;
class IBundleCollector;

// One loaded (or loading) bundle: its engine bundle, the asset handles loaded
// from it and the counts it holds on its dependencies. Its holders are its
// asset handles' Retains, the bundles that depend on it and a loaded scene's
// record; the collector hears when the count reaches zero (and once at birth).
// An unloaded ref is never used again. Main thread only.
class BundleRef : public IBundleRef, public std::enable_shared_from_this<BundleRef> {
public:
    // Made through Create, which tells the collector of the new ref.
    static std::shared_ptr<BundleRef> Create(std::string bundleName,
                                             std::shared_ptr<Engine::AssetBundle> assetBundle,
                                             std::size_t dependencyCount,
                                             const std::shared_ptr<IBundleCollector>& collector);

    void Retain() override { ++_refcount; }
    // At exactly zero the collector hears of it; below zero a warning says the
    // Retains and Releases do not match.
    void Release() override;
    const std::string& BundleName() const override { return _bundleName; }
    std::int32_t RefCount() const { return _refcount; }
    const std::vector<std::shared_ptr<BundleAssetRef>>& AssetRefList() const {
        return _assetRefList;
    }
    const std::shared_ptr<Engine::AssetBundle>& assetBundle() const { return _assetBundle; }

    // Retains the dependency and keeps it until UnloadBundle.
    void AddDepBundle(const std::shared_ptr<IBundleRef>& bundleRef);
    void SetAssetBundle(std::shared_ptr<Engine::AssetBundle> bundle) {
        _assetBundle = std::move(bundle);
    }
    // A handle (count 0) of the asset loaded at once; without such an asset the
    // error "BundleRef <name> not contains asset: <assetName>" and no object.
    std::shared_ptr<BundleAssetRef> LoadAssetRef(const std::string& assetPath,
                                                 const std::string& assetName,
                                                 const Engine::Type& type);
    // Null when the bundle could not be opened.
    std::shared_ptr<Engine::AssetBundleRequest> LoadAssetAsync(const std::string& assetName,
                                                               const Engine::Type& type);
    void AddBundleAssetRef(const std::shared_ptr<BundleAssetRef>& bundleAssetRef);
    // Unloads the engine bundle with its objects, forgets the handles and
    // releases the dependencies; warns when holders remain.
    void UnloadBundle();
    bool IsUnloaded() const { return _unloaded; }

    // Drops the links to handles and dependencies without counting (the
    // loader's end), so that no cycle of refs outlives it.
    void Detach();

private:
    BundleRef() = default;

    std::int32_t _refcount = 0;
    std::string _bundleName;
    std::shared_ptr<Engine::AssetBundle> _assetBundle;
    std::vector<std::shared_ptr<BundleAssetRef>> _assetRefList;
    std::vector<std::shared_ptr<IBundleRef>> _depAssetList;
    std::weak_ptr<IBundleCollector> _collector;
    bool _unloaded = false;
};

}  // namespace Vorn::Framework::Asset
