/*
 * Applies a change to a scene object and what hangs below it: sorting order, shadows, layers, or
 * the destruction of its children. Renderer and particle changes loop over the components the
 * engine collects, while layers are set by walking the transforms one by one. Layer names are
 * resolved first and then take the same path as layer numbers. Nothing is remembered between
 * calls, so a caller that wants an earlier state back must restore it.
 */
#include "util/SceneObjectExtension.h"

#include <vector>

#include "base/Exceptions.h"
#include "engine/Debug.h"
#include "engine/LayerMask.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"

namespace Vorn {

namespace {

// Sets the node itself before its children, so the starting object changes too. The recursion goes
// as deep as the hierarchy.
void SetLayerBelow(const std::shared_ptr<Engine::Transform>& node, int layer) {
    node->sceneObject()->SetLayer(layer);
    for (const auto& child : node->children()) {
        SetLayerBelow(child, layer);
    }
}

}  // namespace

// The change is relative, so repeated calls add up. An order of 3 raised by 10 becomes 13, and the
// same call with addOrReduce false brings it back to 3.
void SceneObjectExtension::SetOrderInLayer(const std::shared_ptr<Engine::SceneObject>& obj,
                                           int orderInLayer, bool addOrReduce) {
    for (const auto& system : obj->GetComponentsInChildren<Engine::ParticleSystem>(true)) {
        auto renderer = system->GetComponent<Engine::Renderer>();
        if (!renderer) {
            continue;
        }
        int order = renderer->sortingOrder();
        renderer->SetSortingOrder(addOrReduce ? order + orderInLayer : order - orderInLayer);
    }
}

// Keywords are joined without a separator, so A and B come out as "AB". The text is gathered first
// and logged in one call.
void SceneObjectExtension::DumpShaderKeywords(const std::shared_ptr<Engine::SceneObject>& obj) {
    std::string line = obj->name() + " : ";
    for (const auto& renderer : obj->GetComponentsInChildren<Engine::Renderer>(false)) {
        for (const auto& material : renderer->sharedMaterials()) {
            if (!material || !material->shader()) {
                continue;
            }
            line += material->shader()->name() + ":";
            for (const auto& keyword : material->shaderKeywords()) {
                line += keyword;
            }
            line += "\n";
        }
    }
    Engine::Debug::Log(line);
}

void SceneObjectExtension::SetReceiveShadows(const std::shared_ptr<Engine::SceneObject>& obj,
                                             bool enable) {
    for (const auto& renderer : obj->GetComponentsInChildren<Engine::Renderer>(false)) {
        renderer->SetReceiveShadows(enable);
    }
}

void SceneObjectExtension::SetCastShadows(const std::shared_ptr<Engine::SceneObject>& obj,
                                          bool enable) {
    for (const auto& renderer : obj->GetComponentsInChildren<Engine::Renderer>(false)) {
        // The earlier mode is not kept: switching off and on again ends at On, whatever was set
        // before.
        renderer->SetShadowCastingMode(enable ? Engine::ShadowCastingMode::On
                                              : Engine::ShadowCastingMode::Off);
    }
}

void SceneObjectExtension::SetLayer(const std::shared_ptr<Engine::SceneObject>& obj,
                                    const std::string& layer, bool includeChildren) {
    int layerInt = Engine::LayerMask::NameToLayer(layer);
    // Layer 0 is valid, so only negative numbers are refused. The throw comes before any object is
    // touched, leaving the layers as they were.
    if (layerInt < 0)
        throw ArgumentException("There is no layer named '" + layer + "'.", "layer");
    SetLayerInt(obj, layerInt, includeChildren);
}

void SceneObjectExtension::SetLayerInt(const std::shared_ptr<Engine::SceneObject>& obj,
                                       int layerInt, bool includeChildren) {
    if (includeChildren) {
        SetLayerBelow(obj->transform(), layerInt);
    } else {
        obj->SetLayer(layerInt);
    }
}

void SceneObjectExtension::DestroyChildren(const std::shared_ptr<Engine::SceneObject>& obj) {
    DestroyChildren(obj->transform());
}

void SceneObjectExtension::DestroyChildren(const std::shared_ptr<Engine::Transform>& tf) {
    // A copy: each destruction takes the child out of the live list.
    std::vector<std::shared_ptr<Engine::Transform>> children = tf->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Engine::Object::DestroyImmediate((*it)->sceneObject());
    }
}

}  // namespace Vorn
