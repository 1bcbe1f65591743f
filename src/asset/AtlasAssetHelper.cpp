/*
 * Keeps atlas handles by path for one owner, so that repeated sprite lookups load each atlas once.
 * LoadAtlas fills the map and retains a handle as it enters; Release gives back that one count per
 * entry. The two must stay paired, or the bundles behind the handles stay counted or lose a count
 * too many.
 */
#include "asset/AtlasAssetHelper.h"

#include "asset/AssetManager.h"
#include "asset/IAssetRef.h"
#include "engine/Debug.h"
#include "engine/content/Sprite.h"
#include "engine/content/SpriteAtlas.h"

namespace Vorn::Framework::Asset {

std::shared_ptr<Engine::SpriteAtlas> AtlasAssetHelper::LoadAtlas(const std::string& atlasPath) {
    std::shared_ptr<IAssetRef> assetRef;
    if (auto it = _atlasAssetDict.find(atlasPath); it != _atlasAssetDict.end()) {
        assetRef = it->second;
    } else {
        assetRef = AssetManager::LoadAsset(atlasPath, Engine::Type::Of<Engine::SpriteAtlas>());
        if (!assetRef) {
            Engine::Debug::LogWarning(
                "AtlasAssetHelper.LoadAtlas assetPath not found ,assetPath: " + atlasPath);
            return nullptr;
        }
        // The second lookup covers an entry made for the same path while LoadAsset ran. The handle
        // already held is used then, without another Retain.
        if (auto held = _atlasAssetDict.find(atlasPath); held != _atlasAssetDict.end()) {
            assetRef = held->second;
        } else {
            _atlasAssetDict.emplace(atlasPath, assetRef);
            assetRef->Retain();
        }
    }
    return std::dynamic_pointer_cast<Engine::SpriteAtlas>(assetRef->AssetObject());
}

std::shared_ptr<Engine::Sprite> AtlasAssetHelper::LoadAtlasSprite(const std::string& atlasPath,
                                                                  const std::string& spriteName) {
    auto atlas = LoadAtlas(atlasPath);
    if (!atlas)
        return nullptr;
    auto sprite = atlas->GetSprite(spriteName);
    if (!sprite) {
        Engine::Debug::LogWarning("AtlasAssetHelper: the atlas '" + atlasPath +
                                  "' has no sprite '" + spriteName + "'");
    }
    return sprite;
}

void AtlasAssetHelper::Release() {
    // The map is emptied before the first handle is released, so a call back into this helper
    // cannot disturb the loop.
    auto held = std::move(_atlasAssetDict);
    _atlasAssetDict.clear();
    for (auto& [path, assetRef] : held)
        assetRef->Release();
}

}  // namespace Vorn::Framework::Asset
