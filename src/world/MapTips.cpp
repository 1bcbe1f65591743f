/*
 * Places a UI element over a scene object and hides it when the object is gone or behind the
 * camera. Start finds the canvas scaler and records the canvas group's settings; LateUpdate
 * projects the target through Project, sets the anchored position and calls SetVisible, which
 * switches between hidden and the recorded settings. Without a target, neither position nor
 * visibility changes.
 */
#include "world/MapTips.h"

#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

void MapTips::Start() {
    rectTransform = std::dynamic_pointer_cast<Engine::UI::RectTransform>(transform());
    if (auto canvas = Engine::SceneObject::Find("Canvas"))
        canvasScaler = canvas->GetComponent<Engine::UI::CanvasScaler>();
    _group = GetComponent<Engine::UI::CanvasGroup>();
    if (!_group)
        _group = sceneObject()->AddComponent<Engine::UI::CanvasGroup>();
    // Read before SetVisible first hides the element, or the hidden values would be kept as the
    // shown ones.
    _shownAlpha = _group->alpha();
    _shownBlocksRaycasts = _group->blocksRaycasts();
    _shownInteractable = _group->interactable();
}

Engine::Vector3 MapTips::WorldToScreenPoint(Engine::Vector3 worldPosition) const {
    auto camera = Engine::Camera::main();
    return camera ? Project(*camera, worldPosition) : Engine::Vector3{};
}

Engine::Vector3 MapTips::Project(const Engine::Camera& camera,
                                 Engine::Vector3 worldPosition) const {
    Engine::Vector3 screen = camera.WorldToScreenPoint(worldPosition);
    if (Engine::Object::IsNull(canvasScaler))
        return screen;
    Engine::Vector2 reference = canvasScaler->referenceResolution();
    float width = static_cast<float>(Engine::Screen::width());
    float height = static_cast<float>(Engine::Screen::height());
    float widthRatio = width / reference.x;
    float heightRatio = height / reference.y;
    // Both branches come down to dividing x and y by the smaller ratio. With a 1920x1080 reference
    // on a 2400x1080 screen the ratios are 1.25 and 1, and x = 1200 gives 1200 / 1.25 * 1.25 =
    // 1200.
    if (widthRatio > heightRatio) {
        return {screen.x / widthRatio * (reference.y * (width / height) / reference.x),
                screen.y / heightRatio, screen.z};
    }
    return {screen.x / widthRatio,
            screen.y / heightRatio * (reference.x * (height / width) / reference.y), screen.z};
}

void MapTips::LateUpdate() {
    if (!target)
        return;
    if (target->IsDestroyed()) {
        SetVisible(false);
        return;
    }
    auto camera = Engine::Camera::main();
    if (!camera || !rectTransform)
        return;
    Engine::Vector3 position = target->position();
    // Without a collider the tip sits at the object's own height.
    float top = position.y;
    if (auto collider = target->GetComponent<Engine::Collider>())
        top = collider->bounds().size().y;
    Engine::Vector3 point = Project(*camera, {position.x, top, position.z});
    // x and y alone do not tell front from back, so z decides; 0 counts as behind.
    if (point.z <= 0) {
        SetVisible(false);
        return;
    }
    rectTransform->SetAnchoredPosition({point.x, point.y});
    SetVisible(true);
}

void MapTips::SetVisible(bool visible) {
    // Without a group _visible keeps its value, so visible() reflects only changes that were
    // applied.
    if (_visible == visible || !_group)
        return;
    _visible = visible;
    _group->SetAlpha(visible ? _shownAlpha : 0);
    _group->SetBlocksRaycasts(visible && _shownBlocksRaycasts);
    _group->SetInteractable(visible && _shownInteractable);
}
