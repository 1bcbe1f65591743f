#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace Engine {

class Sprite;
class Texture2D;

// Named sprites over one texture, loaded from an atlas file (.atlas.json). Its
// tag, the file's name, is what sprites that use it name it by; see
// SpriteAtlasManager for atlases found by tag. Main thread only.
class SpriteAtlas : public Object {
public:
    SpriteAtlas(std::string tag, std::shared_ptr<Texture2D> texture,
                std::vector<std::shared_ptr<Sprite>> sprites);

    const std::string& tag() const { return _tag; }
    const std::shared_ptr<Texture2D>& texture() const { return _texture; }
    int spriteCount() const { return static_cast<int>(_sprites.size()); }
    // The sprite of that name, or null.
    std::shared_ptr<Sprite> GetSprite(const std::string& name) const;
    const std::vector<std::shared_ptr<Sprite>>& GetSprites() const { return _sprites; }
    bool CanBindTo(const std::shared_ptr<Sprite>& sprite) const;

    std::string TypeName() const override { return "SpriteAtlas"; }

private:
    std::string _tag;
    std::shared_ptr<Texture2D> _texture;
    std::vector<std::shared_ptr<Sprite>> _sprites;
};

}  // namespace Engine
