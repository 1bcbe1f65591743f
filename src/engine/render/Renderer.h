#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Bounds.h"
#include "engine/Component.h"

namespace Engine {

class Material;

enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

// Draws its object with a list of materials. The shared list is what the
// asset gave; materials() first gives the renderer copies of its own. What it
// draws occupies localBounds in the object's space (a unit cube unless the
// mesh says otherwise); bounds is that box in world space.
class Renderer : public Component {
public:
    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled) { _enabled = enabled; }

    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const {
        return _sharedMaterials;
    }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // The renderer's own materials (copies of the shared ones, made once).
    const std::vector<std::shared_ptr<Material>>& materials();
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials);
    std::shared_ptr<Material> material();

    Bounds localBounds() const { return _localBounds; }
    void SetLocalBounds(const Bounds& bounds) { _localBounds = bounds; }
    // The world-space box around localBounds as the transform places it.
    Bounds bounds() const;

    bool receiveShadows() const { return _receiveShadows; }
    void SetReceiveShadows(bool receive) { _receiveShadows = receive; }
    ShadowCastingMode shadowCastingMode() const { return _shadowCastingMode; }
    void SetShadowCastingMode(ShadowCastingMode mode) { _shadowCastingMode = mode; }
    int sortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }
    const std::string& sortingLayerName() const { return _sortingLayerName; }
    void SetSortingLayerName(std::string name) { _sortingLayerName = std::move(name); }

    std::string TypeName() const override { return "Renderer"; }

private:
    bool _enabled = true;
    bool _ownMaterials = false;
    std::vector<std::shared_ptr<Material>> _sharedMaterials;
    Bounds _localBounds{Vector3::zero(), Vector3::one()};
    bool _receiveShadows = true;
    ShadowCastingMode _shadowCastingMode = ShadowCastingMode::On;
    int _sortingOrder = 0;
    std::string _sortingLayerName = "Default";
};

class MeshRenderer : public Renderer {
public:
    std::string TypeName() const override { return "MeshRenderer"; }
};

class SkinnedMeshRenderer : public Renderer {
public:
    std::string TypeName() const override { return "SkinnedMeshRenderer"; }
};

// Draws a particle system; particles stay within a size range given as a
// share of the view height.
class ParticleSystemRenderer : public Renderer {
public:
    float minParticleSize() const { return _minParticleSize; }
    void SetMinParticleSize(float size) { _minParticleSize = size; }
    float maxParticleSize() const { return _maxParticleSize; }
    void SetMaxParticleSize(float size) { _maxParticleSize = size; }

    std::string TypeName() const override { return "ParticleSystemRenderer"; }

private:
    float _minParticleSize = 0;
    float _maxParticleSize = 0.5f;
};

}  // namespace Engine
