/*
 * Hands out the installed renderer, or a built-in headless one while the slot is empty, and lets
 * the headless one read the screen through the current rasteriser.
 */
#include "engine/render/IRenderer.h"

#include "engine/render/IRasterizer.h"

namespace Engine {

namespace {

std::shared_ptr<IRenderer>& Installed() {
    static std::shared_ptr<IRenderer> renderer;
    return renderer;
}

}  // namespace

IRenderer& IRenderer::Current() {
    static HeadlessRenderer headless;
    auto& installed = Installed();
    return installed ? *installed : headless;
}

void IRenderer::SetCurrent(std::shared_ptr<IRenderer> renderer) {
    Installed() = std::move(renderer);
}

// Needs an installed rasteriser; without one, Current raises InvalidOperationException.
Bitmap HeadlessRenderer::ReadScreen() {
    return IRasterizer::Current().DrawScreen();
}

}  // namespace Engine
