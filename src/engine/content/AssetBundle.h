#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/content/AsyncOperation.h"
#include "engine/content/Type.h"

namespace Engine {

class AssetBundleCreateRequest;
class AssetBundleRequest;
class ContentArchive;
struct BundleContents;
struct DecodedAsset;

// An opened asset bundle: a ZIP of content files with a table of contents
// (docs/formats/asset-bundle.md). Assets are found by name (the file name
// without extension), file name or path, ignoring case; a scene bundle makes
// its scenes loadable through SceneManager while it is loaded. A loaded asset
// is kept by the bundle and handed out again until the bundle is unloaded or
// UnloadUnusedAssets finds nothing else holding it. Two bundles of one name are
// never loaded at once. After Unload the bundle reads as null. Main thread only.
class AssetBundle : public Object {
public:
    static constexpr const char* TOC_ENTRY = "toc.json";
    static constexpr const char* ASSET_PREFIX = "assets/";

    // A file path, or "package.zip!entry" for a bundle inside the app package.
    // Null (and an error logged) when it is missing, damaged or already loaded.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    // The bundle's name in its table of contents.
    const std::string& bundleName() const;
    const std::string& path() const;
    bool Contains(const std::string& name) const;
    // Asset paths, in table order.
    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const;
    bool isStreamedSceneAssetBundle() const;

    // Null when the bundle holds no such asset of that type (nothing logged);
    // an asset that cannot be read or decoded is logged and gives null.
    std::shared_ptr<Object> LoadAsset(const std::string& name,
                                      const Type& type = Type::Of<Object>());
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& name) {
        return std::dynamic_pointer_cast<T>(LoadAsset(name, Type::Of<T>()));
    }
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(const std::string& name,
                                                       const Type& type = Type::Of<Object>());
    std::vector<std::shared_ptr<Object>> LoadAllAssets(const Type& type = Type::Of<Object>());
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(const Type& type = Type::Of<Object>());

    // Completes this bundle's pending requests, then closes it. With
    // `unloadAllLoadedObjects` every object loaded from it is destroyed; without
    // it they stay valid and are left to UnloadUnusedAssets.
    void Unload(bool unloadAllLoadedObjects);

    std::string TypeName() const override { return "AssetBundle"; }

    // Defined where Source is complete.
    ~AssetBundle() override;

    // Internal: opens and reads the table of contents (any thread).
    static std::shared_ptr<const BundleContents> ReadContents(const std::string& path);
    // Internal: the contents of an opened archive with the table's text;
    // raises FormatException naming `path` (any thread; fuzzed).
    static std::shared_ptr<const BundleContents> ParseContents(
        std::shared_ptr<ContentArchive> archive, std::string_view toc, const std::string& path);
    // Internal: makes the bundle of read contents (main thread); null and an
    // error logged when a bundle of that name is loaded.
    static std::shared_ptr<AssetBundle> Adopt(std::shared_ptr<const BundleContents> contents);
    // Internal: a loaded bundle's scene by name; its bundle and entry.
    static std::shared_ptr<AssetBundle> FindScene(const std::string& sceneName, std::string& entry,
                                                  std::string& name);
    // Internal: an asset a prefab of this bundle names by path, from this or
    // another loaded bundle.
    std::shared_ptr<Object> LoadReference(const std::string& path, const Type& type);
    const std::shared_ptr<const BundleContents>& contents() const { return _contents; }
    const std::shared_ptr<ContentArchive>& archive() const;
    // Internal (Resources::UnloadUnusedAssets): forgets every asset the
    // loaded bundles hold that nothing else holds; the number forgotten.
    static std::size_t SweepUnused();
    // Internal (Resources::heldAssetCount): the assets the loaded bundles hold.
    static std::size_t HeldAssetCount();

private:
    friend class AssetBundleRequest;
    class Source;
    struct Key {
        std::string path;
        const Type* type;
        bool operator<(const Key& o) const {
            return path != o.path ? path < o.path : type < o.type;
        }
    };

    explicit AssetBundle(std::shared_ptr<const BundleContents> contents);
    // Index of the first asset matching the name that can give the type, and that class.
    bool Find(const std::string& name, const Type& type, std::size_t& index,
              const Type*& product) const;
    std::shared_ptr<Object> LoadIndex(std::size_t index, const Type& product);

    std::shared_ptr<const BundleContents> _contents;
    std::unique_ptr<Source> _source;
    std::map<Key, std::shared_ptr<Object>> _loaded;
    std::vector<std::weak_ptr<AssetBundleRequest>> _requests;
};

// A pending AssetBundle::LoadFromFileAsync: opening the file and reading the
// table of contents run on the loader thread.
class AssetBundleCreateRequest : public AsyncOperation {
public:
    explicit AssetBundleCreateRequest(std::string path) : _path(std::move(path)) {}
    // Reading it completes the request at once; null when the bundle could not be opened.
    std::shared_ptr<AssetBundle> assetBundle() const;

protected:
    void Work() override;
    void Integrate() override;

private:
    friend class AssetBundle;
    std::string _path;
    std::shared_ptr<const BundleContents> _contents;
    std::shared_ptr<AssetBundle> _bundle;
};

// A pending AssetBundle::LoadAssetAsync or LoadAllAssetsAsync.
class AssetBundleRequest : public AsyncOperation {
public:
    // Reading either completes the request at once. asset() is the first (or
    // only) asset; null when the bundle holds nothing that fits.
    std::shared_ptr<Object> asset() const;
    const std::vector<std::shared_ptr<Object>>& allAssets() const;

    struct Item {
        std::size_t index;
        const Type* product;
    };
    AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::vector<Item> items);

protected:
    void Work() override;
    void Integrate() override;

private:
    friend class AssetBundle;
    std::shared_ptr<AssetBundle> _bundle;
    std::shared_ptr<const BundleContents> _contents;
    std::vector<Item> _items;
    std::vector<std::shared_ptr<const DecodedAsset>>
        _decoded;                      // per item; null when reading it failed
    std::vector<std::string> _errors;  // per item
    std::vector<std::shared_ptr<Object>> _assets;
};

}  // namespace Engine
