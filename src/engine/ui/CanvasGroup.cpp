/*
 * Combines the group settings that apply to an object by walking from it up the hierarchy. One
 * shared walk hands each group it meets to a visitor. Alphas are multiplied, while the two flags
 * stay true only if no visited group turns them off.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/SceneObject.h"

namespace Engine::UI {

// Walks the groups from `object` up, stopping after one that ignores its parents.
template <class F>
void ForEachGroup(const SceneObject& object, F&& visit) {
    if (CanvasGroup::_live == 0)
        return;
    auto start = object.transform();
    for (const Transform* t = start.get(); t; t = t->parentTransform()) {
        auto owner = t->sceneObject();
        if (!owner)
            break;
        for (const auto& component : owner->components()) {
            auto* group = ComponentCast<const CanvasGroup>(component.get());
            if (!group)
                continue;
            visit(*group);
            // The ignoring group itself still counts: with alpha 0.5 on the object and 0.8 on an
            // ignoring parent, AlphaFor gives 0.4 whatever lies above.
            if (group->ignoreParentGroups())
                return;
        }
    }
}

float CanvasGroup::AlphaFor(const SceneObject& object) {
    float alpha = 1;
    ForEachGroup(object, [&](const CanvasGroup& g) { alpha *= g.alpha(); });
    return alpha;
}

bool CanvasGroup::InteractableFor(const SceneObject& object) {
    bool interactable = true;
    ForEachGroup(object,
                 [&](const CanvasGroup& g) { interactable = interactable && g.interactable(); });
    return interactable;
}

bool CanvasGroup::BlocksRaycastsFor(const SceneObject& object) {
    bool blocks = true;
    ForEachGroup(object, [&](const CanvasGroup& g) { blocks = blocks && g.blocksRaycasts(); });
    return blocks;
}

}  // namespace Engine::UI
