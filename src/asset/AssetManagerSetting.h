#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vorn::Framework::Asset {

struct ResourceLoaderSetting {
    // Asynchronous loads in flight; 0 or less: no limit.
    std::int32_t MaxLoadingNum = 10;
    bool AddScenePathPrefix = false;
    std::string ScenePathPrefix = "Resources/";
};

struct DefaultBundleCollectorSetting {
    // Bundles the collector unloads per frame; 0 or less: no limit.
    std::int32_t maxGcNumPerFrame = -1;
};

struct AssetBundleLoaderSetting {
    DefaultBundleCollectorSetting defaultBundleCollectorSetting;
};

// The asset manager's setting, read from the text asset "VornAssetManagerSetting"
// (JSON; an absent key keeps its default).
struct AssetManagerSetting {
    bool usebundleLoader = true;
    bool removeFileExtension = false;
    ResourceLoaderSetting resourceLoaderSetting;
    AssetBundleLoaderSetting bundleLoaderSetting;

    // The record of a JSON text; nullopt when the text is no JSON object or a
    // key holds a value of the wrong kind.
    static std::optional<AssetManagerSetting> FromJson(std::string_view json);
};

}  // namespace Vorn::Framework::Asset
