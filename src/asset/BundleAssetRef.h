#pragma once

#include <memory>
#include <string>

#include "asset/IAssetRef.h"

namespace Vorn::Framework::Asset {

class IBundleRef;

// The bundle loader's handle of one asset. Its own count has no effect beyond
// counting: each Retain and Release is passed on to its bundle, and the handle
// goes with its bundle when the collector unloads it. Main thread only.
class BundleAssetRef : public IAssetRef {
public:
    BundleAssetRef(std::string assetPath, std::string bundleName, std::string assetName,
                   std::shared_ptr<Engine::Object> assetObject,
                   std::shared_ptr<IBundleRef> bundleRef);

    void Retain() override;
    void Release() override;
    std::int32_t RefCount() const override { return _refCount; }
    // Null while pending, when the bundle had no such asset, and once the
    // bundle has been unloaded with its objects.
    std::shared_ptr<Engine::Object> AssetObject() const override;
    void SetAssetObject(std::shared_ptr<Engine::Object> assetObject) {
        _assetObject = std::move(assetObject);
    }
    const std::string& AssetName() const override { return _assetName; }
    const std::string& AssetPath() const override { return _assetPath; }
    const std::shared_ptr<IBundleRef>& BundleRef() const { return _bundleRef; }
    const std::string& BundleName() const { return _bundleName; }

private:
    std::shared_ptr<IBundleRef> _bundleRef;
    std::string _bundleName;
    std::string _assetName;
    std::string _assetPath;
    std::int32_t _refCount = 0;
    std::shared_ptr<Engine::Object> _assetObject;
};

}  // namespace Vorn::Framework::Asset
