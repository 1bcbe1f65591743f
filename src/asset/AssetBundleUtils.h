#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {
class AssetBundleManifest;
}

namespace Vorn::Framework::Asset {

// One entry of a map file: its "path" attribute and the inner texts of its
// child elements, in file order.
struct AssetMapEntry {
    std::string path;
    std::vector<std::string> names;
};

// What the bundle loader knows of the bundle store "Bundles/Android/": which
// bundle holds each asset path (assetMapName.xml), which atlas bundles each
// bundle uses (bundle2Atlas.xml), and the build manifest of the main bundle
// "Android". Initialised once. Main thread only.
class AssetBundleUtils {
public:
    static constexpr const char* BUNDLE_FOLDER = "Bundles/Android/";
    static constexpr const char* MAIN_BUNDLE_NAME = "Android";
    static constexpr const char* MANIFEST_ASSET_NAME = "assetbundlemanifest";
    static constexpr const char* ASSET_MAP_FILE = "assetMapName.xml";
    static constexpr const char* ATLAS_MAP_FILE = "bundle2Atlas.xml";

    // Reads the maps and the manifest; runs once. The asset map's file-system
    // error propagates; a map that cannot be parsed is logged; a missing main
    // bundle raises VornException "not Find main assetBundle".
    static void Init();
    // Resolves a request path ('\' read as '/'): the first bundle of its entry
    // and the part after its last '/'. False (both outputs empty) when the asset
    // map is absent or has no such path (case matters).
    static bool TryGetAssetBundleName(const std::string& resPath, std::string& assetBundleName,
                                      std::string& assetName);
    static bool ExistResPath(const std::string& resPath);
    // The real file of a bundle (the outer package's when it has one), cached.
    static const std::string& GetAssetBundlePath(const std::string& abName);
    // The manifest's direct dependencies, then the bundle's atlas bundles; cached.
    static const std::vector<std::string>& GetDirectDependencies(const std::string& abName);

    // Reads one map file entry by entry. Raises FormatException at the first
    // node that breaks the shape (any child of "Assets" or of an entry that is
    // not an element), after handing over the entries before it.
    static void ReadMap(std::span<const std::uint8_t> xml, const std::string& what,
                        const std::function<void(AssetMapEntry)>& onEntry);

    static bool IsInitialized() { return _init; }
    static bool HasAssetMap() { return _assetMapBundles.has_value(); }
    static const std::shared_ptr<Engine::AssetBundleManifest>& manifest() { return _manifest; }
    // Forgets everything, so that Init reads again (tests and tools that switch packages).
    static void Reset();

private:
    using NameLists = std::unordered_map<std::string, std::vector<std::string>>;

    static inline std::optional<NameLists> _assetMapBundles;
    static inline std::optional<NameLists> _bundleMapAsset;
    static inline NameLists _bundle2AtlasBundle;
    static inline std::unordered_map<std::string, std::string> _bundleName2PathCache;
    static inline NameLists _bundleDepCache;
    static inline std::shared_ptr<Engine::AssetBundleManifest> _manifest;
    static inline bool _init = false;
};

}  // namespace Vorn::Framework::Asset
