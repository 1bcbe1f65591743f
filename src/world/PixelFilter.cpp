/*
 * Prepares a material with the pixelation shader on creation, then draws each rendered image
 * through it.
 */
#include "world/PixelFilter.h"

#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"

void PixelFilter::Awake() {
    shader = Engine::Shader::Find(SHADER_NAME);
    material = std::make_shared<Engine::Material>(shader);
}

void PixelFilter::OnRenderImage(const std::shared_ptr<Engine::RenderTexture>& source,
                                const std::shared_ptr<Engine::RenderTexture>& destination) {
    if (!shader || !shader->isSupported() || !material)
        return;
    // Set on every call because Loading changes size while the filter runs.
    material->SetFloat("_PixelSize", size);
    Engine::Graphics::Blit(source, destination, material);
}
