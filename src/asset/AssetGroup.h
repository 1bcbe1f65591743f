#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "asset/ObsoleteAssetAdpter.h"

namespace Engine {
class Object;
}

namespace Vorn::Framework::Asset {

// The assets one owner (a window, a scene piece) loads, each counted once by
// the group and all released together. Usable again after Release.
// Main thread only.
class AssetGroup {
public:
    // (true when every asset has been delivered, how many have).
    using ListCallback = Delegate<void(bool, std::int32_t)>;

    struct CallbackParam {
        ObjectLoadCallback callback;
        std::any param;
    };
    struct CallbackParam2 {
        std::int32_t total = 0;
        std::int32_t count = 0;
        ListCallback callback;
    };

    AssetGroup() = default;
    AssetGroup(const AssetGroup&) = delete;
    AssetGroup& operator=(const AssetGroup&) = delete;

    std::shared_ptr<Engine::Object> LoadAsset(const std::string& assetPath);
    std::shared_ptr<Engine::Object> LoadAsset(const std::string& assetPath,
                                              const Engine::Type& type);
    void LoadAssetAsync(const std::string& assetPath, const Engine::Type& type,
                        ObjectLoadCallback callback, std::any param);
    void LoadAssetAsyncUrgent(const std::string& assetPath, const Engine::Type& type,
                              ObjectLoadCallback callback, std::any param);
    // Lists of equal length; the callback hears of each delivery. Raises
    // ArgumentException when the lengths differ.
    void LoadAssetListAsync(const std::vector<std::string>& assetList,
                            const std::vector<const Engine::Type*>& typeList,
                            ListCallback callback);
    void Release();

    bool Holds(const std::string& assetPath) const { return _assetRefDict.count(assetPath) != 0; }
    std::size_t Count() const { return _assetRefDict.size(); }

private:
    void LoadAsync(const std::string& assetPath, const Engine::Type& type,
                   ObjectLoadCallback callback, std::any param, bool urgent);
    void Keep(const std::shared_ptr<IAssetRef>& assetRef);

    std::unordered_map<std::string, std::shared_ptr<IAssetRef>> _assetRefDict;
    // Pending callbacks reach the group through this; a group gone by then is skipped.
    std::shared_ptr<AssetGroup*> _self = std::make_shared<AssetGroup*>(this);
};

}  // namespace Vorn::Framework::Asset
