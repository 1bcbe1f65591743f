/*
 * Keeps a list of enabled canvases and fits the root canvas's rect to the screen or its camera.
 * OnEnable and OnDisable maintain the list, whose weak pointers keep no canvas alive. The setters
 * for mode, camera, distance and scale end in UpdateRootRect, and LateUpdate repeats it so the
 * rect follows a changed screen or camera. Whether a canvas is an overlay, and which camera sees
 * it, is asked of its root canvas.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

namespace {

std::vector<std::weak_ptr<Canvas>>& Enabled() {
    static std::vector<std::weak_ptr<Canvas>> canvases;
    return canvases;
}

}  // namespace

std::shared_ptr<Canvas> Canvas::NearestTo(const Transform& transform) {
    for (const Transform* t = &transform; t; t = t->parentTransform()) {
        auto owner = t->sceneObject();
        if (!owner)
            break;
        auto found = owner->GetComponent<Canvas>();
        // An inactive or disabled canvas does not end the walk; the search goes on above it.
        if (found && found->isActiveAndEnabled())
            return found;
    }
    return nullptr;
}

std::vector<std::shared_ptr<Canvas>> Canvas::AllCanvases() {
    // Dead entries are dropped first, so the loop below can use each locked pointer without a null
    // check.
    std::erase_if(Enabled(), [](const auto& weak) { return Object::IsNull(weak.lock()); });
    std::vector<std::shared_ptr<Canvas>> canvases;
    for (const auto& weak : Enabled()) {
        auto canvas = weak.lock();
        if (canvas->isActiveAndEnabled())
            canvases.push_back(canvas);
    }
    return canvases;
}

void Canvas::OnEnable() {
    Enabled().push_back(std::static_pointer_cast<Canvas>(shared_from_this()));
    UpdateRootRect();
}

void Canvas::LateUpdate() {
    // The root rect comes first, so the layout pass works with this frame's size.
    UpdateRootRect();
    LayoutRebuilder::PerformUpdate();
}

void Canvas::ForceUpdateCanvases() {
    LayoutRebuilder::PerformUpdate();
}

void Canvas::OnDisable() {
    std::erase_if(Enabled(), [this](const auto& weak) { return weak.lock().get() == this; });
}

void Canvas::SetRenderMode(RenderMode mode) {
    _renderMode = mode;
    UpdateRootRect();
}

void Canvas::SetWorldCamera(const std::shared_ptr<Camera>& camera) {
    _worldCamera = camera;
    UpdateRootRect();
}

void Canvas::SetPlaneDistance(float distance) {
    _planeDistance = distance;
    UpdateRootRect();
}

void Canvas::SetScaleFactor(float factor) {
    // A factor of zero or less is ignored and the old one kept, since UpdateRootRect divides by
    // it.
    if (factor > 0)
        _scaleFactor = factor;
    UpdateRootRect();
}

bool Canvas::isRootCanvas() const {
    return rootCanvas().get() == this;
}

std::shared_ptr<Canvas> Canvas::rootCanvas() const {
    auto self =
        std::static_pointer_cast<Canvas>(std::const_pointer_cast<Object>(shared_from_this()));
    std::shared_ptr<Canvas> root = self;
    // The walk goes to the top instead of stopping at the first canvas found, so the outermost
    // enabled one wins.
    for (auto t = transform() ? transform()->parent() : nullptr; t; t = t->parent()) {
        if (auto canvas = t->sceneObject() ? t->sceneObject()->GetComponent<Canvas>() : nullptr) {
            if (canvas->enabled())
                root = canvas;
        }
    }
    return root;
}

int Canvas::effectiveSortingOrder() const {
    if (isRootCanvas() || _overrideSorting)
        return _sortingOrder;
    // The root is its own root, so this call goes only one level deep.
    return rootCanvas()->effectiveSortingOrder();
}

void Canvas::UpdateRootRect() {
    auto rectTransform = ComponentCast<RectTransform>(transform());
    if (!rectTransform || !isRootCanvas() || _renderMode == RenderMode::WorldSpace)
        return;
    auto camera = worldCamera();
    bool overlay = _renderMode == RenderMode::ScreenSpaceOverlay || !camera;
    float width =
        overlay ? static_cast<float>(Screen::width()) : static_cast<float>(camera->pixelWidth());
    float height =
        overlay ? static_cast<float>(Screen::height()) : static_cast<float>(camera->pixelHeight());
    // Each change re-lays the whole tree below, so only real changes are made.
    if (!(rectTransform->anchorMin() == Vector2{0, 0}))
        rectTransform->SetAnchorMin({0, 0});
    if (!(rectTransform->anchorMax() == Vector2{0, 0}))
        rectTransform->SetAnchorMax({0, 0});
    if (!(rectTransform->pivot() == Vector2{0.5f, 0.5f}))
        rectTransform->SetPivot({0.5f, 0.5f});
    // With a screen 1920 pixels wide and a factor of 2, the rect is 960 units wide; an overlay's
    // local scale of 2 brings it back to 1920 pixels.
    Vector2 size{width / _scaleFactor, height / _scaleFactor};
    if (!(rectTransform->sizeDelta() == size))
        rectTransform->SetSizeDelta(size);
    if (overlay) {
        rectTransform->SetLocalRotation(Quaternion::identity());
        rectTransform->SetLocalScale({_scaleFactor, _scaleFactor, _scaleFactor});
        // The pivot is the centre, so half the size puts the bottom-left corner at screen point
        // (0, 0).
        rectTransform->SetPosition({width / 2, height / 2, 0});
        return;
    }
    // Fill the camera's view at planeDistance.
    float viewHeight = camera->orthographic()
                           ? camera->orthographicSize() * 2
                           : 2 * _planeDistance *
                                 std::tan(camera->fieldOfView() * std::numbers::pi_v<float> / 360);
    // Dividing by 360 instead of 180 gives half the field of view in radians: 60 degrees at
    // distance 100 makes the view 2 * 100 * tan(30 degrees), about 115.5 units high. At 1080
    // pixels and factor 1, a canvas unit is then about 0.107 world units.
    float scale = viewHeight / (height / _scaleFactor);
    auto cameraTransform = camera->transform();
    rectTransform->SetRotation(cameraTransform->rotation());
    rectTransform->SetLocalScale({scale, scale, scale});
    rectTransform->SetPosition(cameraTransform->position() +
                               cameraTransform->forward() * _planeDistance);
}

bool Canvas::isOverlay() const {
    auto root = rootCanvas();
    return root->renderMode() == RenderMode::ScreenSpaceOverlay ||
           (root->renderMode() == RenderMode::ScreenSpaceCamera && !root->worldCamera());
}

std::shared_ptr<Camera> Canvas::viewCamera() const {
    auto root = rootCanvas();
    if (root->renderMode() == RenderMode::ScreenSpaceOverlay)
        return nullptr;
    auto camera = root->worldCamera();
    // Only world-space canvases fall back to the main camera; a screen-space-camera one without a
    // camera returns null, in line with isOverlay.
    if (!camera && root->renderMode() == RenderMode::WorldSpace)
        camera = Camera::main();
    return camera;
}

Vector3 Canvas::WorldToScreen(Vector3 world) const {
    auto camera = viewCamera();
    if (!camera)
        return {world.x, world.y, 0};
    return camera->WorldToScreenPoint(world);
}

}  // namespace Engine::UI
