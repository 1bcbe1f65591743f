/*
 * Computes a renderer's world box and manages its materials. One list serves as both the shared
 * and the own materials, and _ownMaterials says which it is now. SetSharedMaterials clears the
 * flag, SetMaterials sets it, and materials() turns a shared list into an own one by cloning.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/Transform.h"
#include "engine/render/Material.h"

namespace Engine {

Bounds Renderer::bounds() const {
    auto t = transform();
    if (!t)
        return _localBounds;
    Vector3 lo = _localBounds.min(), hi = _localBounds.max();
    Bounds world(t->TransformPoint(lo), Vector3::zero());
    // Bits 0, 1 and 2 of corner pick hi over lo for x, y and z, so 5 is (hi.x, lo.y, hi.z). Corner
    // 0 already started the box.
    for (int corner = 1; corner < 8; ++corner) {
        world.Encapsulate(t->TransformPoint(
            {corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z}));
    }
    return world;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    _sharedMaterials = std::move(materials);
    _ownMaterials = false;
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return _sharedMaterials.empty() ? nullptr : _sharedMaterials.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    SetSharedMaterials({std::move(material)});
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    if (!_ownMaterials) {
        // The clones overwrite the shared entries, so sharedMaterials() returns them too from here
        // on.
        for (auto& material : _sharedMaterials) {
            if (!material)
                continue;
            auto copy = material->Clone();
            copy->SetName(material->name() + " (Instance)");
            material = copy;
        }
        _ownMaterials = true;
    }
    return _sharedMaterials;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
    _sharedMaterials = std::move(materials);
    _ownMaterials = true;
}

std::shared_ptr<Material> Renderer::material() {
    const auto& own = materials();
    return own.empty() ? nullptr : own.front();
}

}  // namespace Engine
