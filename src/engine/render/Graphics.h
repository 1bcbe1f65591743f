#pragma once

#include <memory>

namespace Engine {

class Material;
class RenderTexture;

// Image copies between render textures, as image effects use them. The
// headless backend copies the pixels (scaled to the destination's size) and
// remembers the material the copy went through. Main thread only.
class Graphics {
public:
    // Copies `source` into `destination` (null: the screen) through `material`
    // (null: a plain copy).
    static void Blit(const std::shared_ptr<RenderTexture>& source,
                     const std::shared_ptr<RenderTexture>& destination,
                     const std::shared_ptr<Material>& material = nullptr);

    // The image on the screen after the last copy to it, made at the screen's size.
    static std::shared_ptr<RenderTexture> screen();
    // How many copies ran, and the material of the last one.
    static int blitCount() { return _blitCount; }
    static std::shared_ptr<Material> lastBlitMaterial() { return _lastMaterial.lock(); }

private:
    static inline int _blitCount = 0;
    static inline std::weak_ptr<Material> _lastMaterial;
};

}  // namespace Engine
