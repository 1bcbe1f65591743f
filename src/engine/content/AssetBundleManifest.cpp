/*
 * Turns manifest JSON into two linked stores, the bundle names in file order and a map from each
 * name to its direct dependencies, and answers questions from them. Parse fills both in one pass
 * and returns the object only when the whole text is accepted, so a listed name has a map entry.
 * The queries only read, and GetAllDependencies walks the graph through GetDirectDependencies.
 */
#include "engine/content/AssetBundleManifest.h"

#include <deque>
#include <unordered_set>

#include "engine/content/ContentJson.h"

namespace Engine {

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Parse(std::string_view json,
                                                                const std::string& what) {
    auto root = ContentJson::Parse(json, what);
    if (!root.is_object())
        throw ContentJson::Error(what, "a manifest must be a JSON object");
    if (ContentJson::Int(root, "format", what, 0) != 1)
        throw ContentJson::Error(what, "\"format\" must be 1");
    auto manifest = std::make_shared<AssetBundleManifest>();
    manifest->SetName("AssetBundleManifest");
    for (const auto& bundle : ContentJson::Array(root, "bundles", what)) {
        if (!bundle.is_object())
            throw ContentJson::Error(what, "a bundle entry must be a JSON object");
        std::string name = ContentJson::String(bundle, "name", what);
        if (name.empty())
            throw ContentJson::Error(what, "a bundle entry needs a \"name\"");
        if (manifest->_dependencies.count(name))
            throw ContentJson::Error(what, "the bundle '" + name + "' is listed twice");
        std::vector<std::string> dependencies;
        for (const auto& dependency : ContentJson::Array(bundle, "dependencies", what)) {
            if (!dependency.is_string())
                throw ContentJson::Error(what, "'" + name + "': dependencies must be strings");
            dependencies.push_back(dependency.get<std::string>());
        }
        // The name is copied here because the next statement moves it into the map.
        manifest->_names.push_back(name);
        manifest->_dependencies.emplace(std::move(name), std::move(dependencies));
    }
    return manifest;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(
    const std::string& assetBundleName) const {
    auto it = _dependencies.find(assetBundleName);
    return it == _dependencies.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(
    const std::string& assetBundleName) const {
    std::vector<std::string> all;
    // Seeding the set with the starting bundle keeps it out of its own result when a cycle leads
    // back to it.
    std::unordered_set<std::string> seen{assetBundleName};
    std::deque<std::string> next{assetBundleName};
    while (!next.empty()) {
        std::string name = std::move(next.front());
        next.pop_front();
        // Taking from the front and adding at the back gives nearest first: if A needs B and C,
        // and B needs D, the result is B, C, D. A dependency without a manifest entry is still
        // reported but leads no further.
        for (const auto& dependency : GetDirectDependencies(name)) {
            if (!seen.insert(dependency).second)
                continue;
            all.push_back(dependency);
            next.push_back(dependency);
        }
    }
    return all;
}

}  // namespace Engine
