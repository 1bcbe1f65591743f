#include "engine/render/FrameRenderer.h"

#include <memory>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/IRasterizer.h"
#include "engine/render/IRenderer.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

void FrameRenderer::Render() {
    for (const auto& camera : Camera::allCameras()) {
        auto source = camera->frameTexture();
        auto destination = camera->targetTexture();
        std::vector<std::shared_ptr<Behaviour>> effects;
        for (const auto& behaviour : camera->sceneObject()->GetComponents<Behaviour>()) {
            if (behaviour->IsImageEffect() && behaviour->isActiveAndEnabled())
                effects.push_back(behaviour);
        }
        // Pictures cost a pass over every pixel, so only cameras whose picture
        // is used (by an image effect on their object, or in a target texture) draw one.
        if (!effects.empty()) {
            Player::Guard([&] { IRasterizer::Current().DrawCamera(*camera, *source); });
        } else if (destination) {
            Player::Guard([&] { IRasterizer::Current().DrawCamera(*camera, *destination); });
        }
        for (const auto& behaviour : effects) {
            if (behaviour->isActiveAndEnabled())
                Player::Guard([&] { behaviour->OnRenderImage(source, destination); });
        }
    }
}

void FrameRenderer::EndFrame() {
    IRenderer::Current().DrawFrame();
}

}  // namespace Engine
