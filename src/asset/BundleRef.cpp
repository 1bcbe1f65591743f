/*
 * Counts the holders of one bundle and ties its life to theirs. A ref starts at count 0 and goes
 * to the collector on creation; each later drop to exactly zero hands it over again, and the
 * collector's sweep calls UnloadBundle. Loaded handles go on the ref's list, which that sweep
 * reads to clear its asset cache before the unload. Unloading gives back the counts on
 * dependencies, which may send those to the collector in turn.
 */
#include "asset/BundleRef.h"

#include "asset/BundleAssetRef.h"
#include "asset/IBundleCollector.h"
#include "engine/Debug.h"
#include "engine/content/AssetBundle.h"

namespace Vorn::Framework::Asset {

std::shared_ptr<BundleRef> BundleRef::Create(std::string bundleName,
                                             std::shared_ptr<Engine::AssetBundle> assetBundle,
                                             std::size_t dependencyCount,
                                             const std::shared_ptr<IBundleCollector>& collector) {
    // The private constructor rules out make_shared; a shared_ptr must own the ref before
    // shared_from_this can work.
    std::shared_ptr<BundleRef> ref(new BundleRef());
    ref->_bundleName = std::move(bundleName);
    ref->_assetBundle = std::move(assetBundle);
    ref->_assetRefList.reserve(1);
    ref->_depAssetList.reserve(dependencyCount);
    ref->_collector = collector;
    // Every new ref is checked once, so one that nobody comes to hold is unloaded.
    if (collector)
        collector->OnRefCountToZero(ref);
    return ref;
}

void BundleRef::Release() {
    --_refcount;
    if (_refcount == 0) {
        // Held weakly because the collector's queue holds refs strongly; two strong links would
        // keep both alive.
        if (auto collector = _collector.lock())
            collector->OnRefCountToZero(shared_from_this());
    } else if (_refcount < 0) {
        Engine::Debug::LogWarning("Please check, assetRef.Retain() and Release() don't match!");
    }
}

// A dependency added twice is retained and listed twice, so UnloadBundle releases it twice and the
// counts balance.
void BundleRef::AddDepBundle(const std::shared_ptr<IBundleRef>& bundleRef) {
    bundleRef->Retain();
    _depAssetList.push_back(bundleRef);
}

std::shared_ptr<BundleAssetRef> BundleRef::LoadAssetRef(const std::string& assetPath,
                                                        const std::string& assetName,
                                                        const Engine::Type& type) {
    std::shared_ptr<Engine::Object> asset;
    try {
        if (!Engine::Object::IsNull(_assetBundle))
            asset = _assetBundle->LoadAsset(assetName, type);
        if (!asset)
            Engine::Debug::LogError("BundleRef " + _bundleName +
                                    " not contains asset: " + assetName);
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
        asset.reset();
    }
    // A failed load or a caught exception still yields a listed handle, with a null object. No
    // earlier handle of the asset is looked up, so each call adds another.
    auto handle = std::make_shared<BundleAssetRef>(assetPath, _bundleName, assetName, asset,
                                                   shared_from_this());
    _assetRefList.push_back(handle);
    return handle;
}

std::shared_ptr<Engine::AssetBundleRequest> BundleRef::LoadAssetAsync(const std::string& assetName,
                                                                      const Engine::Type& type) {
    if (Engine::Object::IsNull(_assetBundle))
        return nullptr;
    return _assetBundle->LoadAssetAsync(assetName, type);
}

// The collector's sweep finds cached handles through this list; one that is cached but not listed
// would stay cached after the unload.
void BundleRef::AddBundleAssetRef(const std::shared_ptr<BundleAssetRef>& bundleAssetRef) {
    _assetRefList.push_back(bundleAssetRef);
}

void BundleRef::UnloadBundle() {
    if (!Engine::Object::IsNull(_assetBundle))
        _assetBundle->Unload(true);
    _assetBundle.reset();
    _assetRefList.clear();
    _unloaded = true;
    if (_refcount != 0) {
        Engine::Debug::LogWarning("BundleRef :" + _bundleName +
                                  " UnloadBundle refcount not zero but " +
                                  std::to_string(_refcount));
    }
    // Release can reach the collector, so the loop walks a local list that no call back into this
    // ref can change.
    auto dependencies = std::move(_depAssetList);
    _depAssetList.clear();
    for (const auto& dependency : dependencies)
        dependency->Release();
}

void BundleRef::Detach() {
    _assetRefList.clear();
    _depAssetList.clear();
}

}  // namespace Vorn::Framework::Asset
