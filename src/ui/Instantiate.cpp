/*
 * Clones a tree of scene objects. CopyTree makes one object, copies its settings and then calls
 * itself for each child with the new transform as parent; Instantiate starts it at the root
 * without a parent and then corrects the root's position. The original must not be null.
 */
#include "ui/Instantiate.h"

#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace Vorn::Framework {

namespace {

// Copies names, flags and rect geometry of the tree; the cells' own
// components come from the view's create callback.
std::shared_ptr<Engine::SceneObject> CopyTree(const Engine::SceneObject& original,
                                              const std::shared_ptr<Engine::Transform>& parent) {
    auto sourceRect = std::dynamic_pointer_cast<Engine::UI::RectTransform>(original.transform());
    auto copy = sourceRect ? Engine::SceneObject::Create<Engine::UI::RectTransform>(original.name())
                           : Engine::SceneObject::Create(original.name());
    copy->SetActive(original.activeSelf());
    copy->SetTag(original.tag());
    copy->SetLayer(original.layer());
    if (parent) copy->transform()->SetParent(parent, false);
    if (sourceRect) {
        auto rect = std::static_pointer_cast<Engine::UI::RectTransform>(copy->transform());
        rect->SetAnchorMin(sourceRect->anchorMin());
        rect->SetAnchorMax(sourceRect->anchorMax());
        rect->SetPivot(sourceRect->pivot());
        rect->SetSizeDelta(sourceRect->sizeDelta());
    }
    // Comes after the anchors, pivot and size, so that no later step here can move the object
    // again.
    copy->transform()->SetLocalPosition(original.transform()->localPosition());
    copy->transform()->SetLocalRotation(original.transform()->localRotation());
    copy->transform()->SetLocalScale(original.transform()->localScale());
    for (const auto& child : original.transform()->children()) {
        if (auto object = child->sceneObject()) CopyTree(*object, copy->transform());
    }
    return copy;
}

}  // namespace

std::shared_ptr<Engine::SceneObject> Instantiate(const std::shared_ptr<Engine::SceneObject>& original) {
    auto copy = CopyTree(*original, nullptr);
    // The root copy has no parent, so its copied local position is not yet the original's place:
    // under an unscaled, unrotated parent at x 100, a local x of 20 is first 20 and here becomes
    // 120.
    copy->transform()->SetPosition(original->transform()->position());
    return copy;
}

}  // namespace Vorn::Framework
