/*
 * Routes static asset and scene calls to the one loader that Init picks from the settings. Load
 * and scene calls have their path shortened by TryRemoveFileExtenstion and go to the loader;
 * GetAsset and UnuseAsset calls go to an adapter built over that same loader. Until Init has built
 * them, both routes raise InvalidOperationException. Init refuses to run again until Reset has let
 * go of the loader.
 */
#include "asset/AssetManager.h"

#include "asset/AssetBundleLoader.h"
#include "asset/AssetBundleUtils.h"
#include "asset/AtlasRequestHandler.h"
#include "asset/ResourceLoader.h"
#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "engine/content/Resources.h"
#include "engine/content/TextAsset.h"

namespace Vorn::Framework::Asset {

namespace {
// The type used by the overloads that take none.
const Engine::Type& AnyObject() {
    return Engine::Type::Of<Engine::Object>();
}
}  // namespace

// Leaves _setting filled in every case. A missing or empty settings asset gives the defaults
// silently; text that does not parse gives them after a logged error.
void AssetManager::InitSetting() {
    auto text = Engine::Resources::Load<Engine::TextAsset>(SETTING_ASSET_NAME);
    if (text && !text->text().empty()) {
        if (auto parsed = AssetManagerSetting::FromJson(text->text())) {
            _setting = *parsed;
            return;
        }
        Engine::Debug::LogError("VornAssetManagerSetting.json error!");
    }
    _setting = AssetManagerSetting{};
}

void AssetManager::Init() {
    // A second Init would make a new loader while bundles and handles of the
    // first are still held: they would lose their objects. Reset starts over.
    if (_bundleAssetLoader)
        throw InvalidOperationException("AssetManager.Init has run already; it runs once.");
    InitSetting();
    if (_setting.usebundleLoader) {
        // Runs before the loader exists, since the loader resolves paths through these maps. If it
        // throws, _bundleAssetLoader is still null and Init may be called again.
        AssetBundleUtils::Init();
        _bundleAssetLoader = std::make_shared<AssetBundleLoader>(_setting.bundleLoaderSetting);
    } else {
        _bundleAssetLoader = std::make_shared<ResourceLoader>(_setting.resourceLoaderSetting);
    }
    // Shares ownership of the loader, so both routes work on the same loaded assets.
    _assetAdpter = std::make_shared<ObsoleteAssetAdpter>(_bundleAssetLoader);
    // Lets go of an old handler before the new one is constructed; the assignment alone would
    // construct the new one first.
    _atlasRequestHandler.reset();
    _atlasRequestHandler = std::make_shared<AtlasRequestHandler>();
}

// Drops the objects in the reverse of the order Init made them, the loader after the adapter that
// uses it. The maps in AssetBundleUtils stay, so a later Init does not read them again unless
// AssetBundleUtils::Reset is called as well.
void AssetManager::Reset() {
    _atlasRequestHandler.reset();
    _assetAdpter.reset();
    _bundleAssetLoader.reset();
    _setting = AssetManagerSetting{};
}

// The reference is good until Reset; callers here use it at once and do not store it.
IResourceLoader& AssetManager::Loader() {
    if (!_bundleAssetLoader)
        throw InvalidOperationException("AssetManager.Init has not run.");
    return *_bundleAssetLoader;
}

ObsoleteAssetAdpter& AssetManager::Adapter() {
    if (!_assetAdpter)
        throw InvalidOperationException("AssetManager.Init has not run.");
    return *_assetAdpter;
}

std::string AssetManager::TryRemoveFileExtenstion(const std::string& path) {
    if (!_setting.removeFileExtension)
        return path;
    // Cuts from the last dot: "ui/icon.png" becomes "ui/icon", and "ui/icon.a.png" becomes
    // "ui/icon.a". A dot in first place is kept, so ".png" does not turn into an empty path.
    auto dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return path;
    return path.substr(0, dot);
}

std::shared_ptr<IAssetRef> AssetManager::LoadAsset(const std::string& path) {
    return LoadAsset(path, AnyObject());
}

std::shared_ptr<IAssetRef> AssetManager::LoadAsset(const std::string& path,
                                                   const Engine::Type& type) {
    // The loader sees only the shortened path, so with removal switched on "ui/icon.png" and
    // "ui/icon" are one asset to it.
    return Loader().LoadAsset(TryRemoveFileExtenstion(path), type);
}

void AssetManager::LoadAssetAsync(const std::string& path, AssetLoadCallback callback,
                                  std::any param) {
    LoadAssetAsync(path, AnyObject(), std::move(callback), std::move(param));
}

void AssetManager::LoadAssetAsync(const std::string& path, const Engine::Type& type,
                                  AssetLoadCallback callback, std::any param) {
    Loader().LoadAssetAsync(TryRemoveFileExtenstion(path), type, std::move(callback),
                            std::move(param));
}

void AssetManager::LoadAssetUrgent(const std::string& path, AssetLoadCallback callback,
                                   std::any param) {
    LoadAssetUrgent(path, AnyObject(), std::move(callback), std::move(param));
}

void AssetManager::LoadAssetUrgent(const std::string& path, const Engine::Type& type,
                                   AssetLoadCallback callback, std::any param) {
    Loader().LoadAssetUrgent(TryRemoveFileExtenstion(path), type, std::move(callback),
                             std::move(param));
}

void AssetManager::LoadScene(const std::string& path, Engine::LoadSceneMode mode) {
    Loader().LoadScene(TryRemoveFileExtenstion(path), mode);
}

void AssetManager::LoadSceneAsync(const std::string& path, Engine::LoadSceneMode mode,
                                  SceneLoadCallback callback, std::any param) {
    Loader().LoadSceneAsync(TryRemoveFileExtenstion(path), mode, std::move(callback),
                            std::move(param));
}

void AssetManager::UnloadSceneAsync(const std::string& path, SceneLoadCallback callback,
                                    std::any param) {
    // Shortened the same way as in LoadScene and LoadSceneAsync, so that an unload names the scene
    // by the path it was loaded under.
    Loader().UnloadSceneAsync(TryRemoveFileExtenstion(path), std::move(callback), std::move(param));
}

void AssetManager::UnloadAsset() {
    Loader().UnloadAsset();
}

// Unlike LoadAsset, this returns the object itself and not a handle, and the path goes to the
// adapter as given, with no extension cut here.
std::shared_ptr<Engine::Object> AssetManager::GetAsset(const std::string& path) {
    return Adapter().GetAsset(path);
}

std::shared_ptr<Engine::Object> AssetManager::GetAsset(const std::string& path,
                                                       const Engine::Type& type) {
    return Adapter().GetAsset(path, type);
}

void AssetManager::GetAssetAsync(const std::string& path, ObjectLoadCallback callback,
                                 std::any param) {
    Adapter().GetAssetAsync(path, std::move(callback), std::move(param));
}

void AssetManager::GetAssetAsync(const std::string& path, const Engine::Type& type,
                                 ObjectLoadCallback callback, std::any param) {
    Adapter().GetAssetAsync(path, type, std::move(callback), std::move(param));
}

void AssetManager::GetAssetAsyncUrgent(const std::string& path, ObjectLoadCallback callback,
                                       std::any param) {
    Adapter().GetAssetAsyncUrgent(path, std::move(callback), std::move(param));
}

void AssetManager::GetAssetAsyncUrgent(const std::string& path, const Engine::Type& type,
                                       ObjectLoadCallback callback, std::any param) {
    Adapter().GetAssetAsyncUrgent(path, type, std::move(callback), std::move(param));
}

// Takes the object because callers of GetAsset have no handle on which to call Release.
void AssetManager::UnuseAsset(const std::shared_ptr<Engine::Object>& asset) {
    Adapter().UnuseAsset(asset);
}

}  // namespace Vorn::Framework::Asset
