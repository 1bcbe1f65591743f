#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "base/EnumNames.h"

#include "engine/Behaviour.h"
#include "engine/Rect.h"
#include "engine/Vector3.h"

namespace Engine {
class Camera;
}

namespace Engine::UI {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// The root of a UI tree. A root canvas in a screen-space mode fills the screen:
// its rect is the screen size divided by the scale factor. Overlay canvases sit
// in screen pixels; camera canvases in front of their camera at planeDistance.
// Nested canvases only reorder their part of the tree. Main thread only.
class Canvas : public Behaviour {
public:
    RenderMode renderMode() const { return _renderMode; }
    void SetRenderMode(RenderMode mode);
    std::shared_ptr<Camera> worldCamera() const { return _worldCamera.lock(); }
    void SetWorldCamera(const std::shared_ptr<Camera>& camera);
    float planeDistance() const { return _planeDistance; }
    void SetPlaneDistance(float distance);
    float scaleFactor() const { return _scaleFactor; }
    void SetScaleFactor(float factor);
    int sortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }
    bool overrideSorting() const { return _overrideSorting; }
    void SetOverrideSorting(bool value) { _overrideSorting = value; }
    // Graphics snap their reference points to whole screen pixels.
    bool pixelPerfect() const { return _pixelPerfect; }
    void SetPixelPerfect(bool value) { _pixelPerfect = value; }

    bool isRootCanvas() const;
    // Drawn over every camera's picture, and hit before it: overlay canvases,
    // and screen-space-camera ones without a camera (of their root canvas).
    bool isOverlay() const;
    // The camera this canvas is seen and hit through (of its root canvas): its
    // own camera, or for a world-space canvas without one the main camera;
    // null for overlay canvases.
    std::shared_ptr<Camera> viewCamera() const;
    std::shared_ptr<Canvas> rootCanvas() const;
    // The sorting order that decides what is in front: a nested canvas without
    // override takes its root's.
    int effectiveSortingOrder() const;

    // Screen pixel position of a world point on this canvas (z: distance from the camera).
    Vector3 WorldToScreen(Vector3 world) const;
    // Places the root rect to match the screen (called each frame and when settings change).
    void UpdateRootRect();

    // Enabled canvases, in creation order.
    static std::vector<std::shared_ptr<Canvas>> AllCanvases();
    // The nearest active and enabled canvas on `transform` or above it: the
    // canvas a graphic there draws on. Null when there is none.
    static std::shared_ptr<Canvas> NearestTo(const Transform& transform);

    std::string TypeName() const override { return "Canvas"; }
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    // Runs the pending layout rebuilds now, as the frame's canvas update does.
    static void ForceUpdateCanvases();

private:
    RenderMode _renderMode = RenderMode::ScreenSpaceOverlay;
    std::weak_ptr<Camera> _worldCamera;
    float _planeDistance = 100;
    float _scaleFactor = 1;
    int _sortingOrder = 0;
    bool _overrideSorting = false;
    bool _pixelPerfect = false;
};

}  // namespace Engine::UI

template <>
struct Vorn::EnumNames<Engine::UI::RenderMode> {
    using T = Engine::UI::RenderMode;
    static constexpr std::pair<T, const char*> Members[] = {
        {T::ScreenSpaceOverlay, "ScreenSpaceOverlay"},
        {T::ScreenSpaceCamera, "ScreenSpaceCamera"},
        {T::WorldSpace, "WorldSpace"}};
};
