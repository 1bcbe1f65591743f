#pragma once

#include "asset/IAssetRef.h"

namespace Vorn::Framework::Asset {

// The resources loader's handle: the path is both name and path. Retain and
// Release only count (no floor, no message). Main thread only.
class ResourceAssetRef : public IAssetRef {
public:
    ResourceAssetRef(std::string name, std::string assetPath,
                     std::shared_ptr<Engine::Object> assetObject)
        : _assetObject(std::move(assetObject)),
          _name(std::move(name)),
          _assetPath(std::move(assetPath)) {}

    void Retain() override { ++_refCount; }
    void Release() override { --_refCount; }
    std::int32_t RefCount() const override { return _refCount; }
    std::shared_ptr<Engine::Object> AssetObject() const override;
    const std::string& AssetName() const override { return _name; }
    const std::string& AssetPath() const override { return _assetPath; }

private:
    std::shared_ptr<Engine::Object> _assetObject;
    std::string _name;
    std::string _assetPath;
    std::int32_t _refCount = 0;
};

}  // namespace Vorn::Framework::Asset
