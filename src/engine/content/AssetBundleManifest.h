#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Object.h"

namespace Engine {

// The build manifest kept in the main bundle as "assetbundlemanifest": every
// bundle name with its direct dependencies. Main thread only.
class AssetBundleManifest : public Object {
public:
    // Raises FormatException "<what>: <reason>" for text that is no manifest.
    static std::shared_ptr<AssetBundleManifest> Parse(std::string_view json,
                                                      const std::string& what);

    // Bundle names in file order.
    std::vector<std::string> GetAllAssetBundles() const { return _names; }
    // Empty for a bundle the manifest does not list.
    std::vector<std::string> GetDirectDependencies(const std::string& assetBundleName) const;
    // Every bundle reachable through dependencies, each once, nearest first; a
    // cycle ends where it meets a bundle already listed.
    std::vector<std::string> GetAllDependencies(const std::string& assetBundleName) const;

    std::string TypeName() const override { return "AssetBundleManifest"; }

private:
    std::vector<std::string> _names;
    std::unordered_map<std::string, std::vector<std::string>> _dependencies;
};

}  // namespace Engine
