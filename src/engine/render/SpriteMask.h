#pragma once

#include <memory>

#include "engine/content/Sprite.h"
#include "engine/render/Renderer.h"

namespace Engine {

// A sprite whose shape, where its alpha passes the cut-off, masks the sprite
// renderers set to be masked. Kept as data: the headless rasteriser draws UI
// canvases, not world sprites. Main thread only.
class SpriteMask : public Renderer {
public:
    std::shared_ptr<Sprite> sprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { _sprite = std::move(sprite); }
    float alphaCutoff() const { return _alphaCutoff; }
    void SetAlphaCutoff(float cutoff) { _alphaCutoff = cutoff; }

    std::string TypeName() const override { return "SpriteMask"; }

private:
    std::shared_ptr<Sprite> _sprite;
    float _alphaCutoff = 0.5f;
};

}  // namespace Engine
