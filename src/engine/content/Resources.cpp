/*
 * Finds the app package's resources by path and type, loads them, and shares them through one
 * cache until a sweep drops them. A load goes from FindTarget, which picks the file from the
 * index, to the cache, and on a miss to AssetReader, which decodes the bytes and then creates the
 * object. ResourceRequest splits those two steps: decoding in Work, creation in Integrate. Index,
 * cache and left-behind objects live in one PackageState, which Open rebuilds when the data path
 * changes; Refresh swaps the package but keeps the held objects.
 */
#include "engine/content/Resources.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetReader.h"
#include "engine/content/AudioClip.h"
#include "engine/content/ContentArchive.h"
#include "engine/content/PackageContent.h"
#include "engine/content/Prefab.h"
#include "engine/content/Sprite.h"
#include "engine/content/TextAsset.h"

namespace Engine {

namespace {

constexpr std::string_view RESOURCES_PREFIX = "resources/";

// One file can be held once per product, such as a PNG both as a texture and as a sprite, so the
// type is part of the key. Types are compared by address: a lookup only hits with the same Type
// object that was used to store.
struct CacheKey {
    std::string path;
    const Type* type;
    bool operator<(const CacheKey& o) const {
        return path != o.path ? path < o.path : type < o.type;
    }
};

struct PackageState {
    // Set even when opening fails, so that a bad package is not tried and logged again on every
    // lookup.
    bool opened = false;
    std::string packagePath;
    std::shared_ptr<ContentArchive> archive;
    // Path without extension -> asset paths (relative to resources/), in name order.
    std::unordered_map<std::string, std::vector<std::string>> byStem;
    std::vector<std::string> assetPaths;  // every resource, in name order
    std::vector<PackageContent::SceneEntry> scenes;
    std::map<CacheKey, std::shared_ptr<Object>> cache;
    std::vector<std::shared_ptr<Object>> leftBehind;
};

PackageState& State() {
    static PackageState state;
    return state;
}

// Resources::SetKeepPrefabsWithCopies; kept across Reset, as the watch that set it is.
bool keepPrefabsWithCopies = false;

// Whether the sweep may forget a cached asset.
bool Unused(const std::shared_ptr<Object>& object) {
    if (Object::IsNull(object))
        return true;
    // The cache itself accounts for one reference; anything above that is an outside holder.
    if (object.use_count() > 1)
        return false;
    auto* prefab = dynamic_cast<Prefab*>(object.get());
    // The link from a prefab to its copies does not raise the prefab's use count, so live copies
    // have to be asked for separately.
    return !(keepPrefabsWithCopies && prefab && !prefab->instances().empty());
}

void Open(PackageState& state) {
    const std::string& path = Application::dataPath();
    if (state.opened && state.packagePath == path)
        return;
    // Clears the cache and the left-behind list along with the index, so a changed path forgets
    // every held asset. Refresh moves both out before it calls Open for this reason.
    state = PackageState{};
    state.opened = true;
    state.packagePath = path;
    if (path.empty())
        return;
    try {
        state.archive = ContentArchive::Open(path);
    } catch (const std::exception& e) {
        Debug::LogError("The app package '" + path + "' cannot be opened: " + e.what());
        return;
    }
    std::vector<std::string> names = state.archive->entryNames();
    // Sorting here is what gives byStem, assetPaths and scenes the name order that decides which
    // of several matches comes first.
    std::sort(names.begin(), names.end());
    for (const auto& entry : names) {
        if (entry.compare(0, 7, "assets/") == 0)
            continue;
        AssetFileName file = ClassifyAssetPath(entry);
        // Tested before the resources prefix, so a scene file under "resources/" is listed as a
        // scene and not as a loadable resource.
        if (file.kind == AssetKind::Scene) {
            state.scenes.push_back({entry, file.name});
            continue;
        }
        if (entry.compare(0, RESOURCES_PREFIX.size(), RESOURCES_PREFIX) != 0)
            continue;
        std::string assetPath = entry.substr(RESOURCES_PREFIX.size());
        // "resources/UI/gold.png" becomes "UI/gold.png", filed under "UI/gold". This copy has to
        // be made first, because the next line moves the string away.
        state.byStem[ClassifyAssetPath(assetPath).stem].push_back(assetPath);
        state.assetPaths.push_back(std::move(assetPath));
    }
}

// The resources as the reader sees them.
class ResourcesSource : public AssetSource {
public:
    std::shared_ptr<Object> Cached(const std::string& assetPath,
                                   const Type& product) const override {
        auto& cache = State().cache;
        auto it = cache.find({assetPath, &product});
        if (it == cache.end())
            return nullptr;
        // Dropping the dead entry lets the caller load the asset anew.
        if (Object::IsNull(it->second)) {
            cache.erase(it);
            return nullptr;
        }
        return it->second;
    }
    void Cache(const std::string& assetPath, const Type& product,
               const std::shared_ptr<Object>& object) override {
        State().cache[{assetPath, &product}] = object;
    }
    // References carry an extension, while Load looks up paths without one, hence the stem.
    std::shared_ptr<Object> LoadReference(const std::string& path, const Type& type) override {
        return Resources::Load(ClassifyAssetPath(path).stem, type);
    }
    std::string Describe(const std::string& assetPath) const override {
        return std::string(RESOURCES_PREFIX) + assetPath;
    }
};

ResourcesSource& Source() {
    static ResourcesSource source;
    return source;
}

// Drops held objects whose only holder is the list; returns how many went.
std::size_t SweepList(std::vector<std::shared_ptr<Object>>& list) {
    std::size_t before = list.size();
    std::erase_if(
        list, [](const auto& object) { return object.use_count() <= 1 || Object::IsNull(object); });
    return before - list.size();
}

}  // namespace

// What a load needs once the index has been searched. It shares ownership of the archive, so a
// request under way can go on reading after Refresh or Reset has replaced the package state.
struct ResourceRequest::Target {
    std::shared_ptr<ContentArchive> archive;
    std::string assetPath;
    const Type* product;
};

namespace PackageContent {

std::shared_ptr<ContentArchive> Archive() {
    Open(State());
    return State().archive;
}

std::optional<SceneEntry> FindScene(std::string_view name) {
    Open(State());
    std::string wanted = ToLowerAscii(name);
    // For "scenes/Old/Town.scene.json" the accepted names are "town", "scenes/old/town" and
    // "old/town", after lowercasing; only the first folder may be left out. When several scenes
    // share a name, the first by entry path wins.
    for (const auto& scene : State().scenes) {
        std::string stem = ToLowerAscii(ClassifyAssetPath(scene.entry).stem);
        std::size_t slash = stem.find('/');
        if (wanted == ToLowerAscii(scene.name) || wanted == stem ||
            (slash != std::string::npos && wanted == stem.substr(slash + 1))) {
            return scene;
        }
    }
    return std::nullopt;
}

// The list becomes an owner of each object, so a use count of 1 later tells SweepList that nobody
// else holds it.
void KeepLeftBehind(std::vector<std::shared_ptr<Object>> objects) {
    auto& list = State().leftBehind;
    for (auto& object : objects)
        list.push_back(std::move(object));
}

}  // namespace PackageContent

namespace {

// The first resource under the path that can be loaded as the type.
std::shared_ptr<const ResourceRequest::Target> FindTarget(const std::string& path,
                                                          const Type& type) {
    PackageState& state = State();
    Open(state);
    if (!state.archive)
        return nullptr;
    auto it = state.byStem.find(path);
    if (it == state.byStem.end())
        return nullptr;
    for (const auto& assetPath : it->second) {
        // A file whose kind cannot give the asked type is passed over, so a path shared by files
        // of different kinds still finds the fitting one.
        if (const Type* product = ProductType(ClassifyAssetPath(assetPath).kind, type)) {
            return std::make_shared<ResourceRequest::Target>(
                ResourceRequest::Target{state.archive, assetPath, product});
        }
    }
    return nullptr;
}

std::shared_ptr<Object> LoadTarget(const ResourceRequest::Target& target) {
    // Repeated loads share one object through this check. The function does not store a new object
    // itself; Create is handed Source(), which offers Cache for that.
    if (auto cached = Source().Cached(target.assetPath, *target.product))
        return cached;
    std::string what = Source().Describe(target.assetPath);
    try {
        auto decoded = AssetReader::Decode(*target.archive, std::string(RESOURCES_PREFIX),
                                           target.assetPath, what);
        return AssetReader::Create(*decoded, *target.product, Source());
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Resources: ") + e.what());
        return nullptr;
    }
}

}  // namespace

std::shared_ptr<Object> Resources::Load(const std::string& path, const Type& type) {
    auto target = FindTarget(path, type);
    return target ? LoadTarget(*target) : nullptr;
}

std::shared_ptr<ResourceRequest> Resources::LoadAsync(const std::string& path, const Type& type) {
    auto target = FindTarget(path, type);
    // Has to be worked out before target is moved into the request, which is also why the next
    // test reads request->_target.
    bool cached = target && Source().Cached(target->assetPath, *target->product);
    auto request = std::make_shared<ResourceRequest>(std::move(target));
    // The loader thread is needed only when there is a file to decode. A path that fits nothing,
    // or an asset already cached, still gives a request, but one without a reading part.
    request->Start(request->_target && !cached);
    return request;
}

std::vector<std::shared_ptr<Object>> Resources::LoadAll(const std::string& folder,
                                                        const Type& type) {
    PackageState& state = State();
    Open(state);
    std::vector<std::shared_ptr<Object>> loaded;
    // The added slash keeps "UI" from matching "UIOld/gold.png". An empty folder gives an empty
    // prefix, which matches every resource.
    std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    auto paths = state.assetPaths;  // a load may reopen nothing, but keep the walk stable
    for (const auto& assetPath : paths) {
        if (assetPath.compare(0, prefix.size(), prefix) != 0)
            continue;
        const Type* product = ProductType(ClassifyAssetPath(assetPath).kind, type);
        if (!product)
            continue;
        // An asset that fails to load is logged by LoadTarget and left out, so the result holds no
        // nulls and may be shorter than the list of fitting files.
        if (auto object = LoadTarget({state.archive, assetPath, product}))
            loaded.push_back(std::move(object));
    }
    return loaded;
}

namespace {
// Has no work of its own, since the sweep is done before it starts; it only gives the caller
// something to wait for.
class UnloadUnusedOperation : public AsyncOperation {
public:
    void Begin() { Start(false); }
};
}  // namespace

std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
    PackageState& state = State();
    // Dropping one asset can free another (a sprite holds its texture), so the
    // sweep repeats until nothing more goes.
    for (;;) {
        // If a texture is visited before the only sprite using it, pass 1 drops the sprite, pass 2
        // the texture, and pass 3 drops nothing and ends the loop. Bundles and left-behind objects
        // are counted too, as they may hold cached assets or be held by them.
        std::size_t dropped = 0;
        for (auto it = state.cache.begin(); it != state.cache.end();) {
            if (Unused(it->second)) {
                it = state.cache.erase(it);
                ++dropped;
            } else {
                ++it;
            }
        }
        dropped += SweepList(state.leftBehind);
        dropped += AssetBundle::SweepUnused();
        if (dropped == 0)
            break;
    }
    auto operation = std::make_shared<UnloadUnusedOperation>();
    operation->Begin();
    return operation;
}

std::size_t Resources::heldAssetCount() {
    // Counts cache entries, not files: a PNG held as a texture and as a sprite counts twice.
    return State().cache.size() + State().leftBehind.size() + AssetBundle::HeldAssetCount();
}

namespace {

// A new version of an asset, made without the resources' cache (which holds
// the loaded version); the assets its fields name come from the cache.
class RefreshSource : public AssetSource {
public:
    std::shared_ptr<Object> Cached(const std::string&, const Type&) const override {
        return nullptr;
    }
    void Cache(const std::string&, const Type&, const std::shared_ptr<Object>&) override {}
    std::shared_ptr<Object> LoadReference(const std::string& path, const Type& type) override {
        return Source().LoadReference(path, type);
    }
    std::string Describe(const std::string& assetPath) const override {
        return Source().Describe(assetPath);
    }
};

// Puts the new version's content into the loaded object; false for kinds
// that are not replaced in place.
bool ReplaceContent(Object& loaded, Object& newVersion) {
    // The reference casts throw std::bad_cast when the new version is of another class than the
    // loaded one; Refresh catches that and records a failure.
    if (auto* prefab = dynamic_cast<Prefab*>(&loaded)) {
        prefab->ReplaceContent(dynamic_cast<Prefab&>(newVersion).root());
        return true;
    }
    if (auto* texture = dynamic_cast<Texture2D*>(&loaded)) {
        texture->ReplaceContent(std::move(dynamic_cast<Texture2D&>(newVersion)));
        return true;
    }
    if (auto* clip = dynamic_cast<AudioClip*>(&loaded)) {
        clip->ReplaceContent(std::move(dynamic_cast<AudioClip&>(newVersion)));
        return true;
    }
    if (auto* text = dynamic_cast<TextAsset*>(&loaded)) {
        auto bytes = dynamic_cast<TextAsset&>(newVersion).bytes();
        text->ReplaceContent({bytes.begin(), bytes.end()});
        return true;
    }
    return false;
}

}  // namespace

Resources::Refreshed Resources::Refresh() {
    PackageState& state = State();
    // Keeps the old package open so that its entries can be compared with the new ones.
    std::shared_ptr<ContentArchive> before = state.archive;
    auto cache = std::move(state.cache);
    auto leftBehind = std::move(state.leftBehind);
    // Makes Open read the package again even though its path is the same. Open resets the whole
    // state, so cache and leftBehind are moved out above and put back below.
    state.opened = false;
    Open(state);
    state.cache = std::move(cache);
    state.leftBehind = std::move(leftBehind);
    Refreshed refreshed;
    // Without both packages there is nothing to compare; the held assets stay as they are.
    if (!before || !state.archive)
        return refreshed;
    const std::string prefix(RESOURCES_PREFIX);
    auto differs = [&](const std::string& assetPath) {
        std::string entry = prefix + assetPath;
        // When an entry is missing from either package, it differs only if the other one has it.
        // Missing from both counts as unchanged, so a file already gone is not reported again by
        // the next Refresh.
        if (!state.archive->Contains(entry) || !before->Contains(entry))
            return state.archive->Contains(entry) != before->Contains(entry);
        return state.archive->Read(entry) != before->Read(entry);
    };
    // A copy: making a new version may load (and cache) the assets it names.
    auto held = state.cache;
    for (const auto& [key, loaded] : held) {
        if (Object::IsNull(loaded) || !differs(key.path))
            continue;
        std::string what = Source().Describe(key.path);
        // A sprite of a PNG shows its texture, which is held (and replaced) beside it.
        if (dynamic_cast<Sprite*>(loaded.get()))
            continue;
        if (!state.archive->Contains(prefix + key.path)) {
            refreshed.failures.push_back(
                {key.path, what + ": the file is gone; the loaded version stays."});
            continue;
        }
        // Caught per asset, so one broken file becomes a failure entry and the rest are still
        // refreshed.
        try {
            auto decoded = AssetReader::Decode(*state.archive, prefix, key.path, what);
            // With the normal source, Create could be given the loaded version from the cache;
            // this one reports nothing as cached and stores nothing.
            RefreshSource source;
            auto newVersion = AssetReader::Create(*decoded, *key.type, source);
            if (!ReplaceContent(*loaded, *newVersion)) {
                refreshed.failures.push_back(
                    {key.path, what + ": a changed " + ToString(ClassifyAssetPath(key.path).kind) +
                                   " is not reloaded while the game runs."});
                continue;
            }
            refreshed.updated.push_back(key.path);
        } catch (const std::exception& e) {
            refreshed.failures.push_back({key.path, e.what()});
        }
    }
    return refreshed;
}

void Resources::SetKeepPrefabsWithCopies(bool keep) {
    keepPrefabsWithCopies = keep;
}

void Resources::Reset() {
    State() = PackageState{};
}

ResourceRequest::ResourceRequest(std::shared_ptr<const Target> target)
    : _target(std::move(target)) {}

std::shared_ptr<Object> ResourceRequest::asset() const {
    // Finishes the operation first, so _asset is settled when it is read; it stays null if nothing
    // fitted or loading failed.
    CompleteNow();
    return _asset;
}

// Runs on the loader thread, so it keeps to the target's own archive and leaves the shared state
// alone. An exception from Decode is picked up in Integrate through workError().
void ResourceRequest::Work() {
    if (!_target)
        return;
    _decoded = AssetReader::Decode(*_target->archive, std::string(RESOURCES_PREFIX),
                                   _target->assetPath, Source().Describe(_target->assetPath));
}

void ResourceRequest::Integrate() {
    if (!_target)
        return;
    // A synchronous load of the same asset may have come first.
    if ((_asset = Source().Cached(_target->assetPath, *_target->product)))
        return;
    try {
        // Rethrown here so that a failed read and a failed creation end in the same log message.
        if (std::exception_ptr error = workError())
            std::rethrow_exception(error);
        _asset = AssetReader::Create(*_decoded, *_target->product, Source());
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Resources: ") + e.what());
    }
    // The decoded data is no longer needed once the asset exists or has failed.
    _decoded.reset();
}

}  // namespace Engine
