/*
 * Keeps the rasteriser in use in one shared slot, which starts empty, so SetCurrent has to store
 * one before Current is called.
 */
#include "engine/render/IRasterizer.h"

#include "base/Exceptions.h"

namespace Engine {

namespace {

std::shared_ptr<IRasterizer>& Installed() {
    static std::shared_ptr<IRasterizer> rasterizer;
    return rasterizer;
}

}  // namespace

IRasterizer& IRasterizer::Current() {
    auto& installed = Installed();
    if (!installed)
        throw Vorn::InvalidOperationException("No rasteriser is installed.");
    return *installed;
}

// Replacing the rasteriser drops this slot's ownership of the previous one, so references from
// Current should not be kept.
void IRasterizer::SetCurrent(std::shared_ptr<IRasterizer> rasterizer) {
    Installed() = std::move(rasterizer);
}

}  // namespace Engine
