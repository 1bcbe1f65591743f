#pragma once

#include <memory>

#include "base/Event.h"
#include "engine/Behaviour.h"
#include "engine/Rect.h"
#include "engine/Vector2.h"
#include "engine/ui/EventHandlers.h"

namespace Engine::UI {

class RectTransform;

// A viewport onto a larger content rect that the pointer drags and the scroll
// wheel moves. Released content keeps moving with its velocity (inertia,
// decelerating by decelerationRate per second) and, with elastic movement,
// springs back inside the viewport. Main thread only.
class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    std::shared_ptr<RectTransform> content() const { return _content.lock(); }
    void SetContent(const std::shared_ptr<RectTransform>& content) { _content = content; }
    // The viewport; the scroll rect's own rect when none is set.
    std::shared_ptr<RectTransform> viewport() const;
    void SetViewport(const std::shared_ptr<RectTransform>& viewport) { _viewport = viewport; }
    bool horizontal() const { return _horizontal; }
    void SetHorizontal(bool value) { _horizontal = value; }
    bool vertical() const { return _vertical; }
    void SetVertical(bool value) { _vertical = value; }
    MovementType movementType() const { return _movementType; }
    void SetMovementType(MovementType type) { _movementType = type; }
    float elasticity() const { return _elasticity; }
    void SetElasticity(float value) { _elasticity = value; }
    bool inertia() const { return _inertia; }
    void SetInertia(bool value) { _inertia = value; }
    float decelerationRate() const { return _decelerationRate; }
    void SetDecelerationRate(float value) { _decelerationRate = value; }
    float scrollSensitivity() const { return _scrollSensitivity; }
    void SetScrollSensitivity(float value) { _scrollSensitivity = value; }
    Vector2 velocity() const { return _velocity; }
    void SetVelocity(Vector2 velocity) { _velocity = velocity; }
    bool dragging() const { return _dragging; }

    // 0..1 along each axis: 0 shows the left / bottom end of the content.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float value);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float value);
    void StopMovement() { _velocity = {}; }
    // Moves the content by `delta` as if it had always been there: a drag in
    // progress and the measured velocity carry on from the new place. For views
    // that re-lay their content under the finger.
    void ShiftContent(Vector2 delta);

    // Called with the normalized position whenever the content moved.
    Vorn::Event<Vector2>& onValueChanged() { return _onValueChanged; }

    // The content's bounds in the viewport's local space.
    Rect ContentBounds() const;
    Rect ViewBounds() const;

    std::string TypeName() const override { return "ScrollRect"; }
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;
    void LateUpdate() override;

private:
    // How far the content would stick out of the view after moving by `delta`.
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    // Moves the content so the axis (0: x, 1: y) shows `value` of its hidden part.
    void SetNormalizedPositionOnAxis(int axis, float value);
    static float RubberDelta(float overStretching, float viewSize);

    std::weak_ptr<RectTransform> _content;
    std::weak_ptr<RectTransform> _viewport;
    bool _horizontal = true;
    bool _vertical = true;
    MovementType _movementType = MovementType::Elastic;
    float _elasticity = 0.1f;
    bool _inertia = true;
    float _decelerationRate = 0.135f;
    float _scrollSensitivity = 1;
    Vector2 _velocity;
    bool _dragging = false;
    Vector2 _pointerStartLocalCursor;
    Vector2 _contentStartPosition;
    Vector2 _prevPosition;
    bool _hasPrevPosition = false;
    Vorn::Event<Vector2> _onValueChanged;
};

}  // namespace Engine::UI
