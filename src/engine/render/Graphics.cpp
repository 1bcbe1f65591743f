/*
 * Copies pixels between render textures on the CPU, four bytes at a time, and keeps the image that
 * serves as the screen. Blit settles its target, records the copy, then moves the whole buffer at
 * once or samples pixel by pixel when the sizes differ. The material is only remembered and never
 * alters the pixels.
 */
#include "engine/render/Graphics.h"

#include <algorithm>
#include <cstring>

#include "base/Exceptions.h"
#include "engine/Screen.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

namespace {

std::shared_ptr<RenderTexture>& ScreenImage() {
    static std::shared_ptr<RenderTexture> image;
    return image;
}

}  // namespace

// A changed screen size makes a new image instead of resizing the old one, so the earlier picture
// is not carried over, and a pointer taken before still shows the old image.
std::shared_ptr<RenderTexture> Graphics::screen() {
    auto& image = ScreenImage();
    int width = std::max(1, Screen::width());
    int height = std::max(1, Screen::height());
    if (!image || image->width() != width || image->height() != height) {
        image = std::make_shared<RenderTexture>(width, height);
    }
    return image;
}

void Graphics::Blit(const std::shared_ptr<RenderTexture>& source,
                    const std::shared_ptr<RenderTexture>& destination,
                    const std::shared_ptr<Material>& material) {
    if (!source)
        throw Vorn::ArgumentNullException("source");
    auto target = destination ? destination : screen();
    ++_blitCount;
    // Held weakly: lastBlitMaterial returns null once the material's owners are gone.
    _lastMaterial = material;
    // Source and target are one texture, so the pixels are already in place; the copy has still
    // been counted.
    if (target.get() == source.get())
        return;
    if (target->width() == source->width() && target->height() == source->height()) {
        std::memcpy(target->pixels().data(), source->pixels().data(), source->pixels().size());
        return;
    }
    // Nearest sample: what a point-filtered copy of another size shows.
    for (int y = 0; y < target->height(); ++y) {
        // Integer division rounds down: shrinking 4 rows to 2 reads source rows 0 and 2. As y
        // stays below the target height, sy stays below the source height.
        int sy = y * source->height() / target->height();
        for (int x = 0; x < target->width(); ++x) {
            int sx = x * source->width() / target->width();
            std::memcpy(
                &target->pixels()[(static_cast<std::size_t>(y) * target->width() + x) * 4],
                &source->pixels()[(static_cast<std::size_t>(sy) * source->width() + sx) * 4], 4);
        }
    }
}

}  // namespace Engine
