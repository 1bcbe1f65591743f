/*
 * Opens asset bundles, finds assets by name and type, and creates them on demand. A bundle's table
 * of contents is parsed once into BundleContents, which bundles and requests share as const; Adopt
 * then makes the bundle and enters it in the static list that keeps it loaded. Every load looks in
 * the bundle's _loaded cache first, then decodes the archive entry and creates the object through
 * the bundle's Source. Async requests split this into Work, which reads and decodes, and
 * Integrate, which creates objects and touches the bundle. Unload finishes pending requests before
 * it lets anything go.
 */
#include "engine/content/AssetBundle.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/RelativePath.h"
#include "engine/Debug.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/content/AssetReader.h"
#include "engine/content/ContentArchive.h"
#include "engine/content/ContentJson.h"
#include "engine/content/PackageContent.h"

namespace Engine {

// What opening a bundle reads: the archive and its table of contents.
struct BundleContents {
    std::string path;
    std::shared_ptr<ContentArchive> archive;
    std::string name;
    std::vector<std::string> assets;   // paths, table order
    // Runs parallel to assets: files[i] classifies assets[i].
    std::vector<AssetFileName> files;  // per asset
    std::vector<std::string> scenes;   // paths
    // Lower-case name, file name, path and path without extension -> asset indices.
    std::unordered_map<std::string, std::vector<std::size_t>> byName;
    // Lower-case path and path without extension -> asset indices.
    std::unordered_map<std::string, std::vector<std::size_t>> byPath;
};

namespace {

// The engine holds every loaded bundle until it is unloaded.
std::vector<std::shared_ptr<AssetBundle>>& Loaded() {
    static std::vector<std::shared_ptr<AssetBundle>> loaded;
    return loaded;
}

// Table names are looked up exactly, so they must be in normal form.
void CheckContentPath(const std::string& path, const std::string& what) {
    if (!Vorn::RelativePath::IsNormal(path)) {
        throw ContentJson::Error(what, "the path '" + Vorn::RelativePath::Printable(path) +
                                           "' is not a plain relative path");
    }
}

void AddKey(std::unordered_map<std::string, std::vector<std::size_t>>& map, std::string key,
            std::size_t index) {
    // One asset can yield the same key twice: for "logo.png" at the root, file name and path are
    // equal. The check keeps its index in the list once. Different assets under one key stay in
    // table order, which decides who is found first.
    auto& list = map[ToLowerAscii(key)];
    if (std::find(list.begin(), list.end(), index) == list.end())
        list.push_back(index);
}

}  // namespace

// Gives AssetReader access to one bundle's cache, references and name for messages. It holds a
// plain reference, so it must not outlive the bundle that owns it.
class AssetBundle::Source : public AssetSource {
public:
    explicit Source(AssetBundle& bundle) : _bundle(bundle) {}
    std::shared_ptr<Object> Cached(const std::string& assetPath,
                                   const Type& product) const override {
        // The key pairs the path with the address of the Type, so one file can be held as several
        // products, and a type must keep a single Type object to be found again.
        auto it = _bundle._loaded.find({assetPath, &product});
        if (it == _bundle._loaded.end())
            return nullptr;
        // An object destroyed elsewhere still sits in the map; dropping it here makes the next
        // load create it anew.
        if (Object::IsNull(it->second)) {
            _bundle._loaded.erase(it);
            return nullptr;
        }
        return it->second;
    }
    void Cache(const std::string& assetPath, const Type& product,
               const std::shared_ptr<Object>& object) override {
        _bundle._loaded[{assetPath, &product}] = object;
    }
    std::shared_ptr<Object> LoadReference(const std::string& path, const Type& type) override {
        return _bundle.LoadReference(path, type);
    }
    std::string Describe(const std::string& assetPath) const override {
        return "the AssetBundle '" + _bundle._contents->name + "': " + assetPath;
    }

private:
    AssetBundle& _bundle;
};

// Reports failure by throwing and neither logs nor enters the bundle in the loaded list, so
// LoadFromFile, a request's Work and ListAssetBundle can each handle errors their own way.
std::shared_ptr<const BundleContents> AssetBundle::ReadContents(const std::string& path) {
    auto archive = ContentArchive::Open(path);
    if (!archive->Contains(TOC_ENTRY)) {
        throw ContentJson::Error("the AssetBundle '" + path + "'", "it has no table of contents");
    }
    auto toc = archive->Read(TOC_ENTRY);
    return ParseContents(std::move(archive),
                         std::string_view(reinterpret_cast<const char*>(toc.data()), toc.size()),
                         path);
}

std::shared_ptr<const BundleContents> AssetBundle::ParseContents(
    std::shared_ptr<ContentArchive> archive, std::string_view tocText, const std::string& path) {
    auto contents = std::make_shared<BundleContents>();
    contents->path = path;
    contents->archive = std::move(archive);
    std::string what = "the AssetBundle '" + path + "'";
    auto toc = ContentJson::Parse(tocText, what);
    if (!toc.is_object())
        throw ContentJson::Error(what, "the table of contents must be a JSON object");
    if (ContentJson::Int(toc, "format", what, 0) != 1)
        throw ContentJson::Error(what, "\"format\" must be 1");
    contents->name = ContentJson::String(toc, "name", what);
    if (contents->name.empty())
        throw ContentJson::Error(what, "the table of contents needs a \"name\"");
    std::unordered_set<std::string> seen;
    for (const auto& entry : ContentJson::Array(toc, "assets", what)) {
        if (!entry.is_string())
            throw ContentJson::Error(what, "asset paths must be strings");
        std::string assetPath = entry.get<std::string>();
        CheckContentPath(assetPath, what);
        // Compares exact spelling: two paths that differ only in case are both accepted and share
        // their lower-case keys.
        if (!seen.insert(assetPath).second)
            throw ContentJson::Error(what, "'" + assetPath + "' is listed twice");
        AssetFileName file = ClassifyAssetPath(assetPath);
        // Scenes get no index and no keys, so Find never returns one; Contains and FindScene
        // search their list instead.
        if (file.kind == AssetKind::Scene) {
            contents->scenes.push_back(assetPath);
            continue;
        }
        std::size_t index = contents->assets.size();
        std::size_t slash = assetPath.rfind('/');
        // "ui/Logo.png" can be found as "logo", "logo.png", "ui/logo.png" and "ui/logo". byPath
        // takes only the last two, so that a reference between assets cannot match on a bare name
        // from another folder.
        AddKey(contents->byName, file.name, index);
        AddKey(contents->byName,
               slash == std::string::npos ? assetPath : assetPath.substr(slash + 1), index);
        AddKey(contents->byName, assetPath, index);
        AddKey(contents->byName, file.stem, index);
        AddKey(contents->byPath, assetPath, index);
        AddKey(contents->byPath, file.stem, index);
        contents->assets.push_back(assetPath);
        contents->files.push_back(std::move(file));
    }
    return contents;
}

AssetBundle::AssetBundle(std::shared_ptr<const BundleContents> contents)
    : _contents(std::move(contents)), _source(std::make_unique<Source>(*this)) {
    SetName(_contents->name);
}

AssetBundle::~AssetBundle() = default;

// A bundle is identified by the name in its table, not by its file path, so a copy of the same
// bundle elsewhere on disk is refused while the first is loaded. Destroyed bundles are swept from
// the list first and do not block a name.
std::shared_ptr<AssetBundle> AssetBundle::Adopt(std::shared_ptr<const BundleContents> contents) {
    for (const auto& bundle : GetAllLoadedAssetBundles()) {
        if (bundle->bundleName() == contents->name) {
            Debug::LogError("The AssetBundle '" + contents->path +
                            "' can't be loaded because another AssetBundle with the same files is "
                            "already loaded.");
            return nullptr;
        }
    }
    std::shared_ptr<AssetBundle> bundle(new AssetBundle(std::move(contents)));
    Loaded().push_back(bundle);
    return bundle;
}

// Returns null on either failure: a file that cannot be read is logged here, a name already in use
// by Adopt.
std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    std::shared_ptr<const BundleContents> contents;
    try {
        contents = ReadContents(path);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Unable to open the AssetBundle '") + path + "': " + e.what());
        return nullptr;
    }
    return Adopt(std::move(contents));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
    auto request = std::make_shared<AssetBundleCreateRequest>(path);
    request->Start(true);
    return request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::erase_if(Loaded(), [](const auto& bundle) { return Object::IsNull(bundle); });
    return Loaded();
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Walks a copy of the list, because Unload erases the bundle from the original.
    for (const auto& bundle : GetAllLoadedAssetBundles())
        bundle->Unload(unloadAllObjects);
}

const std::string& AssetBundle::bundleName() const {
    return _contents->name;
}
const std::string& AssetBundle::path() const {
    return _contents->path;
}
const std::shared_ptr<ContentArchive>& AssetBundle::archive() const {
    return _contents->archive;
}

// Also true for scenes, which LoadAsset does not return.
bool AssetBundle::Contains(const std::string& name) const {
    std::string key = ToLowerAscii(name);
    if (_contents->byName.count(key))
        return true;
    for (const auto& scene : _contents->scenes) {
        if (ToLowerAscii(scene) == key || ToLowerAscii(ClassifyAssetPath(scene).stem) == key)
            return true;
    }
    return false;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    return _contents->assets;
}
std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    return _contents->scenes;
}
bool AssetBundle::isStreamedSceneAssetBundle() const {
    return !_contents->scenes.empty();
}

// Takes the first asset in table order whose kind can produce `type`: if "logo" names two files
// and the first cannot yield that type, the second is chosen. On false, index and product are left
// as they were.
bool AssetBundle::Find(const std::string& name, const Type& type, std::size_t& index,
                       const Type*& product) const {
    auto it = _contents->byName.find(ToLowerAscii(name));
    if (it == _contents->byName.end())
        return false;
    for (std::size_t candidate : it->second) {
        if (const Type* p = ProductType(_contents->files[candidate].kind, type)) {
            index = candidate;
            product = p;
            return true;
        }
    }
    return false;
}

// Does not store the result itself; objects enter _loaded through Source::Cache. Any error in
// decoding or creating is logged and gives null.
std::shared_ptr<Object> AssetBundle::LoadIndex(std::size_t index, const Type& product) {
    const std::string& assetPath = _contents->assets[index];
    if (auto cached = _source->Cached(assetPath, product))
        return cached;
    try {
        auto decoded = AssetReader::Decode(*_contents->archive, ASSET_PREFIX, assetPath,
                                           _source->Describe(assetPath));
        // Creation gets the Source, so an asset that refers to another can come back into
        // LoadIndex through LoadReference.
        return AssetReader::Create(*decoded, product, *_source);
    } catch (const std::exception& e) {
        Debug::LogError(e.what());
        return nullptr;
    }
}

std::shared_ptr<Object> AssetBundle::LoadAsset(const std::string& name, const Type& type) {
    if (IsDestroyed()) {
        Debug::LogError("The AssetBundle '" + path() + "' has been unloaded.");
        return nullptr;
    }
    std::size_t index = 0;
    const Type* product = nullptr;
    // An unknown name, or one with no fitting type, gives null without a log entry, unlike a
    // failed load.
    if (!Find(name, type, index, product))
        return nullptr;
    return LoadIndex(index, *product);
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(const std::string& name,
                                                                const Type& type) {
    std::vector<AssetBundleRequest::Item> items;
    std::size_t index = 0;
    const Type* product = nullptr;
    // An unloaded bundle or an unknown name still yields a request; it has no items and ends with
    // a null asset.
    if (!IsDestroyed() && Find(name, type, index, product))
        items.push_back({index, product});
    auto self = std::static_pointer_cast<AssetBundle>(shared_from_this());
    auto request = std::make_shared<AssetBundleRequest>(self, std::move(items));
    // Stays false when the asset is already cached or nothing was found, as there is nothing to
    // decode; Integrate then takes the asset from the cache.
    bool work = false;
    for (const auto& item : request->_items)
        work = work || !_source->Cached(_contents->assets[item.index], *item.product);
    std::erase_if(_requests, [](const auto& weak) { return weak.expired(); });
    // Held weakly, so the bundle does not keep a request alive, yet Unload can still reach and
    // finish it.
    _requests.push_back(request);
    request->Start(work);
    return request;
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets(const Type& type) {
    std::vector<std::shared_ptr<Object>> assets;
    if (IsDestroyed())
        return assets;
    for (std::size_t i = 0; i < _contents->assets.size(); ++i) {
        if (const Type* product = ProductType(_contents->files[i].kind, type)) {
            // An asset that fails to load is logged and left out, so the result can be shorter
            // than the list of matches.
            if (auto asset = LoadIndex(i, *product))
                assets.push_back(std::move(asset));
        }
    }
    return assets;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(const Type& type) {
    std::vector<AssetBundleRequest::Item> items;
    if (!IsDestroyed()) {
        for (std::size_t i = 0; i < _contents->assets.size(); ++i) {
            if (const Type* product = ProductType(_contents->files[i].kind, type))
                items.push_back({i, product});
        }
    }
    auto self = std::static_pointer_cast<AssetBundle>(shared_from_this());
    auto request = std::make_shared<AssetBundleRequest>(self, std::move(items));
    _requests.push_back(request);
    request->Start(!request->_items.empty());
    return request;
}

// Looks in this bundle first, then in the others in the order they were loaded. Only full paths
// count, with or without extension and in any case. Within a bundle the first asset of a fitting
// kind decides; if it fails to load, the search moves on to the next bundle.
std::shared_ptr<Object> AssetBundle::LoadReference(const std::string& path, const Type& type) {
    auto lookIn = [&](AssetBundle& bundle) -> std::shared_ptr<Object> {
        auto it = bundle._contents->byPath.find(ToLowerAscii(path));
        if (it == bundle._contents->byPath.end())
            return nullptr;
        for (std::size_t index : it->second) {
            if (const Type* product = ProductType(bundle._contents->files[index].kind, type)) {
                return bundle.LoadIndex(index, *product);
            }
        }
        return nullptr;
    };
    if (auto found = lookIn(*this))
        return found;
    for (const auto& bundle : GetAllLoadedAssetBundles()) {
        if (bundle.get() == this)
            continue;
        if (auto found = lookIn(*bundle))
            return found;
    }
    return nullptr;
}

// Accepts the scene's name, its path, or its path without extension, in any case. The first match
// in load order wins. `entry` receives the name inside the archive and `name` the short scene
// name; both are untouched when the result is null.
std::shared_ptr<AssetBundle> AssetBundle::FindScene(const std::string& sceneName,
                                                    std::string& entry, std::string& name) {
    std::string wanted = ToLowerAscii(sceneName);
    for (const auto& bundle : GetAllLoadedAssetBundles()) {
        for (const auto& scene : bundle->_contents->scenes) {
            AssetFileName file = ClassifyAssetPath(scene);
            if (wanted == ToLowerAscii(file.name) || wanted == ToLowerAscii(file.stem) ||
                wanted == ToLowerAscii(scene)) {
                entry = ASSET_PREFIX + scene;
                name = file.name;
                return bundle;
            }
        }
    }
    return nullptr;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (IsDestroyed())
        return;
    // The loaded list may hold the last reference, so this one keeps the bundle alive past the
    // erase below until it is destroyed.
    auto self = shared_from_this();
    // Pending loads finish first, as they would have before the unload.
    auto requests = std::move(_requests);
    _requests.clear();
    for (const auto& weak : requests) {
        // Completing a request runs its Integrate, which needs a bundle that is not yet destroyed
        // and may add to _loaded.
        if (auto request = weak.lock())
            request->CompleteNow();
    }
    // Taken only after the requests are done, so the objects they just created are destroyed or
    // kept with the rest.
    auto loaded = std::move(_loaded);
    _loaded.clear();
    if (unloadAllLoadedObjects) {
        for (auto& [key, object] : loaded)
            Object::DestroyImmediate(object);
    } else {
        // These objects outlive their bundle, so ownership passes on; without it, those that
        // nobody else holds would be freed when `loaded` goes.
        std::vector<std::shared_ptr<Object>> kept;
        for (auto& [key, object] : loaded)
            kept.push_back(std::move(object));
        PackageContent::KeepLeftBehind(std::move(kept));
    }
    std::erase_if(Loaded(), [this](const auto& bundle) { return bundle.get() == this; });
    Object::DestroyImmediate(self);
}

std::size_t AssetBundle::SweepUnused() {
    std::size_t dropped = 0;
    for (const auto& bundle : GetAllLoadedAssetBundles()) {
        for (auto it = bundle->_loaded.begin(); it != bundle->_loaded.end();) {
            // A count of 1 means that only this map holds the object; plain pointers and
            // references to it do not count. If a cached asset holds another that was visited
            // before it, the other still shows 2 and stays until a later sweep.
            if (it->second.use_count() <= 1 || Object::IsNull(it->second)) {
                it = bundle->_loaded.erase(it);
                ++dropped;
            } else {
                ++it;
            }
        }
    }
    return dropped;
}

// Destroyed objects count as well until a lookup or SweepUnused drops them.
std::size_t AssetBundle::HeldAssetCount() {
    std::size_t count = 0;
    for (const auto& bundle : GetAllLoadedAssetBundles())
        count += bundle->_loaded.size();
    return count;
}

// Reads the table without loading the bundle, so it works beside a loaded bundle of the same name.
// Errors are thrown to the caller.
AssetBundleListing ListAssetBundle(const std::string& path) {
    auto contents = AssetBundle::ReadContents(path);
    AssetBundleListing listing;
    listing.name = contents->name;
    auto add = [&](const std::string& assetPath) {
        AssetBundleListing::Entry entry;
        entry.path = assetPath;
        entry.kind = ToString(ClassifyAssetPath(assetPath).kind);
        auto size = contents->archive->EntrySize(AssetBundle::ASSET_PREFIX + assetPath);
        // A path in the table with no entry in the archive is listed as not present, with size 0.
        entry.present = size.has_value();
        entry.size = size.value_or(0);
        listing.entries.push_back(std::move(entry));
    };
    for (const auto& assetPath : contents->assets)
        add(assetPath);
    for (const auto& scene : contents->scenes)
        add(scene);
    return listing;
}

std::shared_ptr<AssetBundle> AssetBundleCreateRequest::assetBundle() const {
    // Asking for the result finishes the request on the spot; it is null if opening failed.
    CompleteNow();
    return _bundle;
}

void AssetBundleCreateRequest::Work() {
    // An exception is left to escape; Integrate gets it from workError and logs it.
    _contents = AssetBundle::ReadContents(_path);
}

void AssetBundleCreateRequest::Integrate() {
    if (std::exception_ptr error = workError()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("Unable to open the AssetBundle '") + _path +
                            "': " + e.what());
        }
        return;
    }
    // Adopt changes the shared list of loaded bundles, so it belongs in this step and not in Work.
    // The name check happens here too: of two requests for the same bundle, the second to arrive
    // gets null.
    _bundle = AssetBundle::Adopt(std::move(_contents));
}

// _contents is read from the member _bundle, as the parameter has been moved from by then, so
// _bundle must be declared before _contents. With its own hold on the contents, Work has no need
// of the bundle.
AssetBundleRequest::AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::vector<Item> items)
    : _bundle(std::move(bundle)), _contents(_bundle->contents()), _items(std::move(items)) {}

std::shared_ptr<Object> AssetBundleRequest::asset() const {
    CompleteNow();
    return _assets.empty() ? nullptr : _assets.front();
}

const std::vector<std::shared_ptr<Object>>& AssetBundleRequest::allAssets() const {
    CompleteNow();
    return _assets;
}

void AssetBundleRequest::Work() {
    // One slot per item in both lists, so a failure is kept as text beside its item and the others
    // still decode.
    _decoded.resize(_items.size());
    _errors.resize(_items.size());
    for (std::size_t i = 0; i < _items.size(); ++i) {
        const std::string& assetPath = _contents->assets[_items[i].index];
        try {
            _decoded[i] =
                AssetReader::Decode(*_contents->archive, AssetBundle::ASSET_PREFIX, assetPath,
                                    "the AssetBundle '" + _contents->name + "': " + assetPath);
        } catch (const std::exception& e) {
            _errors[i] = e.what();
        }
    }
}

void AssetBundleRequest::Integrate() {
    // If the bundle was destroyed in the meantime, the request ends with no assets.
    if (Object::IsNull(_bundle)) {
        _bundle.reset();
        return;
    }
    for (std::size_t i = 0; i < _items.size(); ++i) {
        const std::string& assetPath = _contents->assets[_items[i].index];
        // Checked again because another load may have created the asset since the request started;
        // using that one avoids a second object for the same path and type.
        std::shared_ptr<Object> asset = _bundle->_source->Cached(assetPath, *_items[i].product);
        if (!asset) {
            // Both lists are empty if Work did not run, hence the size checks.
            if (i < _errors.size() && !_errors[i].empty()) {
                Debug::LogError(_errors[i]);
            } else if (i < _decoded.size() && _decoded[i]) {
                try {
                    asset =
                        AssetReader::Create(*_decoded[i], *_items[i].product, *_bundle->_source);
                } catch (const std::exception& e) {
                    Debug::LogError(e.what());
                }
            } else {
                // It was loaded when the request started and has been swept since.
                asset = _bundle->LoadIndex(_items[i].index, *_items[i].product);
            }
        }
        // Failed items leave no gap, so positions in _assets need not match those in _items.
        if (asset)
            _assets.push_back(std::move(asset));
    }
    _decoded.clear();
    // A finished request keeps its assets but no longer holds the bundle.
    _bundle.reset();
}

}  // namespace Engine
