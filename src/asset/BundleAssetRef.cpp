/*
 * Implements an asset handle that keeps its own count and mirrors each change to its bundle, so
 * the bundle's count includes the uses of its assets. A handle without a bundle counts for itself
 * alone.
 */
#include "asset/BundleAssetRef.h"

#include "asset/IBundleRef.h"
#include "engine/Object.h"

namespace Vorn::Framework::Asset {

BundleAssetRef::BundleAssetRef(std::string assetPath, std::string bundleName, std::string assetName,
                               std::shared_ptr<Engine::Object> assetObject,
                               std::shared_ptr<IBundleRef> bundleRef)
    : _bundleRef(std::move(bundleRef)),
      _bundleName(std::move(bundleName)),
      _assetName(std::move(assetName)),
      _assetPath(std::move(assetPath)),
      _assetObject(std::move(assetObject)) {}

void BundleAssetRef::Retain() {
    ++_refCount;
    if (_bundleRef)
        _bundleRef->Retain();
}

void BundleAssetRef::Release() {
    --_refCount;
    if (_bundleRef)
        _bundleRef->Release();
}

std::shared_ptr<Engine::Object> BundleAssetRef::AssetObject() const {
    // The shared pointer can outlive the engine object it points to, so the engine's own null test
    // decides, not the pointer.
    return Engine::Object::IsNull(_assetObject) ? nullptr : _assetObject;
}

}  // namespace Vorn::Framework::Asset
