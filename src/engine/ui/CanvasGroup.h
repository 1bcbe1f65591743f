#pragma once

#include "engine/Component.h"

namespace Engine::UI {

// Alpha, interactivity and raycast blocking for a whole subtree. Groups
// multiply down the hierarchy until one ignores its parents.
class CanvasGroup : public Component {
public:
    CanvasGroup() { ++_live; }
    ~CanvasGroup() override { --_live; }

    float alpha() const { return _alpha; }
    void SetAlpha(float alpha) { _alpha = alpha; }
    bool interactable() const { return _interactable; }
    void SetInteractable(bool value) { _interactable = value; }
    bool blocksRaycasts() const { return _blocksRaycasts; }
    void SetBlocksRaycasts(bool value) { _blocksRaycasts = value; }
    bool ignoreParentGroups() const { return _ignoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { _ignoreParentGroups = value; }

    // Combined values of every group above (and on) `object`.
    static float AlphaFor(const SceneObject& object);
    static bool InteractableFor(const SceneObject& object);
    static bool BlocksRaycastsFor(const SceneObject& object);

    std::string TypeName() const override { return "CanvasGroup"; }

private:
    template <class F>
    friend void ForEachGroup(const SceneObject& object, F&& visit);
    // Groups in existence: with none, every question has its default answer
    // without a walk up the hierarchy (pointer events ask on every press).
    static inline int _live = 0;

    float _alpha = 1;
    bool _interactable = true;
    bool _blocksRaycasts = true;
    bool _ignoreParentGroups = false;
};

}  // namespace Engine::UI
