#pragma once

#include <memory>

#include "engine/Behaviour.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace Engine {
class Camera;
class Transform;
}  // namespace Engine
namespace Engine::UI {
class CanvasGroup;
class CanvasScaler;
class RectTransform;
}  // namespace Engine::UI

// A UI element kept over a scene object: each frame, after the camera moved,
// the top of `target`'s collider is projected through the main camera and
// becomes the element's anchored position in the canvas's reference units.
// The element hides (through a canvas group) while its target is behind the
// camera or destroyed. Main thread only.
class MapTips : public Engine::Behaviour {
public:
    std::shared_ptr<Engine::Transform> target;
    std::shared_ptr<Engine::UI::RectTransform> rectTransform;
    std::shared_ptr<Engine::UI::CanvasScaler> canvasScaler;

    // A world point through the main camera, in the reference resolution of
    // the canvas scaler (screen pixels without one); z is the distance in
    // front of the camera (negative behind it).
    Engine::Vector3 WorldToScreenPoint(Engine::Vector3 worldPosition) const;
    // Whether the element shows (it hides while its target cannot be seen).
    bool visible() const { return _visible; }

    std::string TypeName() const override { return "MapTips"; }
    void Start() override;
    void LateUpdate() override;

private:
    Engine::Vector3 Project(const Engine::Camera& camera, Engine::Vector3 worldPosition) const;
    void SetVisible(bool visible);

    std::shared_ptr<Engine::UI::CanvasGroup> _group;
    float _shownAlpha = 1;  // the group's settings while shown, as the scene gave them
    bool _shownBlocksRaycasts = true;
    bool _shownInteractable = true;
    bool _visible = true;
};
