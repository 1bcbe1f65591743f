#pragma once

#include <memory>

#include "engine/Behaviour.h"

namespace Engine {
class Material;
class Shader;
}  // namespace Engine

// An image effect on a camera: after each frame the camera renders, the image
// goes to the screen through the pixelation shader with "_PixelSize" = size.
// On a device without the shader it does nothing. Main thread only.
class PixelFilter : public Engine::Behaviour {
public:
    static constexpr const char* SHADER_NAME = "Hidden/PixelFilter";

    float size = 1000;
    std::shared_ptr<Engine::Shader> shader;
    std::shared_ptr<Engine::Material> material;

    std::string TypeName() const override { return "PixelFilter"; }
    void Awake() override;
    bool IsImageEffect() const override { return true; }
    void OnRenderImage(const std::shared_ptr<Engine::RenderTexture>& source,
                       const std::shared_ptr<Engine::RenderTexture>& destination) override;
};
