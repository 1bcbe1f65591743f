/*
 * Turns the bundle store's XML maps and manifest into lookups from asset path to bundle, and from
 * bundle to real file and direct dependencies. Init fills the static tables through ReadMap and
 * has to run first. TryGetAssetBundleName and ExistResPath then only read those tables, while
 * GetAssetBundlePath and GetDirectDependencies work out each answer once and cache it. Init itself
 * uses GetAssetBundlePath to find the main bundle. Reset empties all of this static state.
 */
#include "asset/AssetBundleUtils.h"

#include <pugixml.hpp>

#include <algorithm>

#include "base/Exceptions.h"
#include "core/VornException.h"
#include "engine/Debug.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetBundleManifest.h"
#include "filesystem/VFileSystem.h"

namespace Vorn::Framework::Asset {

namespace {

using Core::FileSystem::VFileSystem;

// The text of an element and everything below it, without recursion (files
// from outside may nest deeply).
std::string InnerText(const pugi::xml_node& node) {
    // The walk goes down to a first child, else on to the next sibling, else up until an ancestor
    // has one. It stops on coming back to node, so node's own siblings are not read. An element
    // holding x, then a child holding y, then z gives "xyz".
    std::string text;
    pugi::xml_node current = node.first_child();
    while (current) {
        if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata)
            text += current.value();
        if (current.first_child()) {
            current = current.first_child();
            continue;
        }
        while (current && current != node && !current.next_sibling())
            current = current.parent();
        if (!current || current == node)
            break;
        current = current.next_sibling();
    }
    return text;
}

// Words a node's kind for ReadMap's error messages.
std::string Describe(const pugi::xml_node& node) {
    switch (node.type()) {
        case pugi::node_comment:
            return "a comment";
        case pugi::node_pcdata:
            return "text";
        case pugi::node_cdata:
            return "a CDATA section";
        case pugi::node_pi:
            return "a processing instruction";
        case pugi::node_declaration:
            return "a declaration";
        case pugi::node_doctype:
            return "a document type";
        default:
            return "a node";
    }
}

}  // namespace

void AssetBundleUtils::ReadMap(std::span<const std::uint8_t> xml, const std::string& what,
                               const std::function<void(AssetMapEntry)>& onEntry) {
    pugi::xml_document document;
    // Comments and processing instructions are kept so that they can be refused
    // where only elements may stand.
    unsigned options = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;
    // parse_default drops text that is only whitespace, so the indentation between entries makes
    // no nodes and is not refused below.
    pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size(), options);
    if (!result) {
        throw FormatException(what + ": not readable XML (" + result.description() + " at offset " +
                              std::to_string(result.offset) + ").");
    }
    // Only what stands inside this element is checked; a comment before or after it passes.
    pugi::xml_node assets = document.child("Assets");
    if (!assets)
        throw FormatException(what + ": there is no element \"Assets\".");
    for (pugi::xml_node entry = assets.first_child(); entry; entry = entry.next_sibling()) {
        if (entry.type() != pugi::node_element) {
            throw FormatException(what + ": " + Describe(entry) + " stands among the entries.");
        }
        AssetMapEntry read;
        // A missing attribute reads as an empty path and the entry is still handed over. The
        // element's own name is not looked at.
        read.path = entry.attribute("path").value();
        for (pugi::xml_node name = entry.first_child(); name; name = name.next_sibling()) {
            if (name.type() != pugi::node_element) {
                throw FormatException(what + ": " + Describe(name) + " stands in the entry '" +
                                      read.path + "'.");
            }
            read.names.push_back(InnerText(name));
        }
        // Handed over only after all its children have passed, so the callback gets no half-read
        // entry.
        onEntry(std::move(read));
    }
}

void AssetBundleUtils::Init() {
    if (_init)
        return;
    std::string assetMapPath = std::string(BUNDLE_FOLDER) + ASSET_MAP_FILE;
    std::vector<std::uint8_t> assetMap = VFileSystem::ReadAllBytes(assetMapPath);
    _assetMapBundles.emplace();
    _bundleMapAsset.emplace();
    try {
        ReadMap(assetMap, assetMapPath, [](AssetMapEntry entry) {
            // The list is made even for an entry without names: ExistResPath then answers true but
            // TryGetAssetBundleName false. A path met twice has its bundles appended, so the first
            // one read stays in front.
            auto& bundles = (*_assetMapBundles)[entry.path];
            for (auto& bundle : entry.names) {
                (*_bundleMapAsset)[bundle].push_back(entry.path);
                // The move comes last because the name is still needed as a key above. An entry
                // "ui/a" with names x and y ends as the list x, y under "ui/a", and as "ui/a"
                // under both x and y.
                bundles.push_back(std::move(bundle));
            }
        });
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
        // ReadMap may have delivered entries before it failed; dropping both maps makes lookups
        // see an absent map instead of half of one.
        _assetMapBundles.reset();
        _bundleMapAsset.reset();
    }

    _bundle2AtlasBundle.clear();
    std::string atlasMapPath = std::string(BUNDLE_FOLDER) + ATLAS_MAP_FILE;
    try {
        // The file is read inside the try here, so an exception from reading it is logged too.
        // Entries delivered before a failure stay in use.
        ReadMap(VFileSystem::ReadAllBytes(atlasMapPath), atlasMapPath, [](AssetMapEntry entry) {
            auto& atlases = _bundle2AtlasBundle[entry.path];
            for (auto& atlas : entry.names)
                atlases.push_back(std::move(atlas));
        });
    } catch (const std::exception& e) {
        Engine::Debug::LogException(e);
    }

    std::size_t bundleCount = _bundleMapAsset ? _bundleMapAsset->size() : 0;
    _bundleName2PathCache.clear();
    _bundleName2PathCache.reserve(bundleCount);
    _bundleDepCache.clear();
    _bundleDepCache.reserve(bundleCount);

    // Has to follow the clearing of the path cache, because GetAssetBundlePath stores the main
    // bundle's path there.
    auto mainBundle = Engine::AssetBundle::LoadFromFile(GetAssetBundlePath(MAIN_BUNDLE_NAME));
    if (!mainBundle)
        throw VornException("not Find main assetBundle");
    _manifest = mainBundle->LoadAsset<Engine::AssetBundleManifest>(MANIFEST_ASSET_NAME);
    mainBundle->LoadAllAssets();
    // GetDirectDependencies keeps asking _manifest after this unload, so the loaded object has to
    // outlive its bundle.
    mainBundle->Unload(false);
    if (!_manifest) {
        Engine::Debug::LogError(std::string("The main assetBundle holds no ") +
                                MANIFEST_ASSET_NAME + "; bundles get no dependencies from it.");
    }
    // Set last, so that after an exception above the next call starts again from the top.
    _init = true;
}

bool AssetBundleUtils::TryGetAssetBundleName(const std::string& resPath,
                                             std::string& assetBundleName, std::string& assetName) {
    // The outputs are cleared before resPath is copied, so neither may be the same string as
    // resPath.
    assetBundleName.clear();
    assetName.clear();
    std::string path = resPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!_assetMapBundles || path.empty())
        return false;
    auto it = _assetMapBundles->find(path);
    if (it == _assetMapBundles->end() || it->second.empty())
        return false;
    assetBundleName = it->second.front();
    // A request for "ui\icons\gold" is looked up as "ui/icons/gold" and gives the asset name
    // "gold"; a path without a slash is its own name.
    auto slash = path.rfind('/');
    assetName = slash == std::string::npos ? path : path.substr(slash + 1);
    return true;
}

bool AssetBundleUtils::ExistResPath(const std::string& resPath) {
    std::string path = resPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return _assetMapBundles && _assetMapBundles->count(path) != 0;
}

const std::string& AssetBundleUtils::GetAssetBundlePath(const std::string& abName) {
    auto it = _bundleName2PathCache.find(abName);
    if (it != _bundleName2PathCache.end())
        return it->second;
    std::string path = VFileSystem::GetABReadRealPath(std::string(BUNDLE_FOLDER) + abName);
    // The reference points into the cache. Later insertions leave it valid, but Reset ends it.
    return _bundleName2PathCache.emplace(abName, std::move(path)).first->second;
}

const std::vector<std::string>& AssetBundleUtils::GetDirectDependencies(const std::string& abName) {
    auto it = _bundleDepCache.find(abName);
    if (it != _bundleDepCache.end())
        return it->second;
    std::vector<std::string> dependencies;
    if (_manifest)
        dependencies = _manifest->GetDirectDependencies(abName);
    // Duplicates are not removed: a bundle named by both the manifest and the atlas map appears
    // twice. An empty result is cached like any other.
    auto atlases = _bundle2AtlasBundle.find(abName);
    if (atlases != _bundle2AtlasBundle.end()) {
        dependencies.insert(dependencies.end(), atlases->second.begin(), atlases->second.end());
    }
    return _bundleDepCache.emplace(abName, std::move(dependencies)).first->second;
}

// References handed out by GetAssetBundlePath and GetDirectDependencies dangle after this.
void AssetBundleUtils::Reset() {
    _assetMapBundles.reset();
    _bundleMapAsset.reset();
    _bundle2AtlasBundle.clear();
    _bundleName2PathCache.clear();
    _bundleDepCache.clear();
    _manifest.reset();
    _init = false;
}

}  // namespace Vorn::Framework::Asset
