#pragma once

#include <memory>
#include <string>
#include <unordered_map>

namespace Engine {
class Sprite;
class SpriteAtlas;
}  // namespace Engine

namespace Vorn::Framework::Asset {

class IAssetRef;

// Sprite atlases held for one owner, each counted once, with single sprites
// handed out by atlas path and sprite name. Main thread only.
class AtlasAssetHelper {
public:
    AtlasAssetHelper() = default;
    AtlasAssetHelper(const AtlasAssetHelper&) = delete;
    AtlasAssetHelper& operator=(const AtlasAssetHelper&) = delete;

    // Null when there is no such atlas (a warning says so) or no such sprite.
    std::shared_ptr<Engine::Sprite> LoadAtlasSprite(const std::string& atlasPath,
                                                    const std::string& spriteName);
    void Release();

    std::size_t Count() const { return _atlasAssetDict.size(); }

private:
    std::shared_ptr<Engine::SpriteAtlas> LoadAtlas(const std::string& atlasPath);

    std::unordered_map<std::string, std::shared_ptr<IAssetRef>> _atlasAssetDict;
};

}  // namespace Vorn::Framework::Asset
