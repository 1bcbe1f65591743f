/*
 * Scrolls a content rect behind a viewport by drag, wheel and per-frame motion. The content's
 * anchored position is the scroll state itself; the normalized position is computed from it and
 * the bounds. CalculateOffset measures how far a planned move would uncover the view, and the
 * drag, wheel and LateUpdate paths each apply that according to the movement type. LateUpdate also
 * measures the drag's velocity, uses it to glide after release, and raises the value-changed event
 * by comparing with the previous frame's position.
 */
#include "engine/ui/ScrollRect.h"
#include "engine/ComponentCast.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace Engine::UI {

namespace {

// Critically damped spring towards `target` (the engine's usual SmoothDamp).
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    // Approximates exp(-x) and stays between 0 and 1 for any positive step, so a long frame cannot
    // blow up. With smoothTime 0.1 and dt 0.02, x is 0.4 and decay about 0.67; from 0 at rest
    // towards 10 the result is about 0.62.
    float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // The step reached or passed the target, so it lands there and the speed becomes 0. dt must be
    // positive, which LateUpdate checks.
    if ((target - current > 0) == (result > target)) {
        result = target;
        speed = (result - target) / dt;
    }
    return result;
}

float Axis(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}
void SetAxis(Vector2& v, int axis, float value) {
    (axis == 0 ? v.x : v.y) = value;
}

}  // namespace

std::shared_ptr<RectTransform> ScrollRect::viewport() const {
    // Without a viewport set, or once it is destroyed, the scroll rect's own rect serves as the
    // view.
    auto set = _viewport.lock();
    return set ? set : ComponentCast<RectTransform>(transform());
}

Rect ScrollRect::ViewBounds() const {
    auto view = viewport();
    return view ? view->rect() : Rect{};
}

Rect ScrollRect::ContentBounds() const {
    auto contentRect = content();
    auto view = viewport();
    if (!contentRect || !view)
        return {};
    // The content's bounds in the view's local space, so the two can be compared directly. Taking
    // the extremes of all four corners also covers content that is scaled or turned.
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (const auto& corner : contentRect->GetWorldCorners()) {
        Vector3 local = view->InverseTransformPoint(corner);
        minX = std::min(minX, local.x), maxX = std::max(maxX, local.x);
        minY = std::min(minY, local.y), maxY = std::max(maxY, local.y);
    }
    Rect bounds{minX, minY, maxX - minX, maxY - minY};
    // Content smaller than the view counts as view-sized around its pivot.
    Rect viewBounds = view->rect();
    Vector2 pivot = contentRect->pivot();
    // The pivot decides which side small content rests on. In a 200 wide view, 120 wide content
    // gets 80 added: all on the right for pivot 0, 40 on each side for 0.5.
    if (bounds.width < viewBounds.width) {
        bounds.x -= (viewBounds.width - bounds.width) * pivot.x;
        bounds.width = viewBounds.width;
    }
    if (bounds.height < viewBounds.height) {
        bounds.y -= (viewBounds.height - bounds.height) * pivot.y;
        bounds.height = viewBounds.height;
    }
    return bounds;
}

// What must be added after moving by `delta` so the content covers the view again; zero on a
// disabled axis. With a view of 0 to 100 and content of 0 to 300, a delta of 20 gives -20 and a
// delta of -250 gives 50. Callers check first that there is content. The 0.001 margin keeps
// rounding noise from counting as a gap.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (_movementType == MovementType::Unrestricted)
        return offset;
    Rect bounds = ContentBounds();
    Rect view = ViewBounds();
    if (_horizontal) {
        float minOffset = view.xMin() - (bounds.xMin() + delta.x);
        float maxOffset = view.xMax() - (bounds.xMax() + delta.x);
        if (minOffset < -0.001f) {
            offset.x = minOffset;
        } else if (maxOffset > 0.001f) {
            offset.x = maxOffset;
        }
    }
    if (_vertical) {
        float minOffset = view.yMin() - (bounds.yMin() + delta.y);
        float maxOffset = view.yMax() - (bounds.yMax() + delta.y);
        if (maxOffset > 0.001f) {
            offset.y = maxOffset;
        } else if (minOffset < -0.001f) {
            offset.y = minOffset;
        }
    }
    return offset;
}

// Damps a pull past the edge so that it approaches the view size without reaching it, keeping the
// sign. With a view of 200, a pull of 100 becomes (1 - 1 / 1.275) * 200, about 43.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
           (overStretching < 0 ? -1.0f : 1.0f);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    auto contentRect = content();
    if (!contentRect)
        return;
    Vector2 current = contentRect->anchoredPosition();
    if (!_horizontal)
        position.x = current.x;
    if (!_vertical)
        position.y = current.y;
    if (position.x != current.x || position.y != current.y)
        contentRect->SetAnchoredPosition(position);
}

// Moves the content without it counting as scrolling: the drag start moves along so a running drag
// does not jump, and the previous position moves along so LateUpdate sees neither velocity nor a
// change. The axis switches are not consulted.
void ScrollRect::ShiftContent(Vector2 delta) {
    auto contentRect = content();
    if (!contentRect)
        return;
    contentRect->SetAnchoredPosition(contentRect->anchoredPosition() + delta);
    _contentStartPosition += delta;
    _prevPosition += delta;
}

// Stops a glide even if no drag follows. Content beyond its edge still springs back, since that
// depends on the offset.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
    if (eventData.button == PointerEventData::InputButton::Left)
        _velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    auto view = viewport();
    auto contentRect = content();
    if (eventData.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !view ||
        !contentRect)
        return;
    // Measured in the viewport's space, because the viewport stays still while the content moves
    // under the pointer.
    auto local =
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, eventData.position);
    if (!local)
        return;
    _pointerStartLocalCursor = *local;
    _contentStartPosition = contentRect->anchoredPosition();
    _dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    auto view = viewport();
    auto contentRect = content();
    if (!_dragging || !view || !contentRect)
        return;
    auto local =
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, eventData.position);
    if (!local)
        return;
    // Computed from the start of the drag rather than the last event, so damping does not build up
    // from one event to the next.
    Vector2 position = _contentStartPosition + (*local - _pointerStartLocalCursor);
    Vector2 offset = CalculateOffset(position - contentRect->anchoredPosition());
    position += offset;
    // The offset has just brought the content back to its edge; subtracting the damped pull lets
    // it out again by less. A pull of 100 past the left edge has offset -100 and ends about 43
    // beyond it in a 200 wide view.
    if (_movementType == MovementType::Elastic) {
        Rect viewBounds = ViewBounds();
        if (offset.x != 0)
            position.x -= RubberDelta(offset.x, viewBounds.width);
        if (offset.y != 0)
            position.y -= RubberDelta(offset.y, viewBounds.height);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
    // The velocity stays as LateUpdate last measured it, which is what carries the glide.
    if (eventData.button == PointerEventData::InputButton::Left)
        _dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
    auto contentRect = content();
    if (!isActiveAndEnabled() || !contentRect)
        return;
    Vector2 delta = eventData.scrollDelta;
    delta.y *= -1;  // wheel up moves the content down
    // With a single scrolling axis, the stronger wheel direction drives it, so a sideways wheel
    // still moves a vertical list.
    if (_vertical && !_horizontal && std::fabs(delta.x) > std::fabs(delta.y))
        delta.y = delta.x;
    if (_horizontal && !_vertical && std::fabs(delta.y) > std::fabs(delta.x))
        delta.x = delta.y;
    Vector2 position = contentRect->anchoredPosition() + delta * _scrollSensitivity;
    // Only Clamped is limited here; Elastic content may go past its edge and is pulled back by
    // LateUpdate.
    if (_movementType == MovementType::Clamped)
        position += CalculateOffset(position - contentRect->anchoredPosition());
    SetContentAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
    auto contentRect = content();
    if (!contentRect)
        return;
    // Unscaled time keeps scrolling alive while the game's time scale is zero.
    float dt = Time::unscaledDeltaTime();
    Vector2 offset = CalculateOffset({});
    if (!_dragging && dt > 0 && (offset.sqrMagnitude() > 0 || _velocity.sqrMagnitude() > 0)) {
        Vector2 position = contentRect->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float speed = Axis(_velocity, axis);
            if (_movementType == MovementType::Elastic && Axis(offset, axis) != 0) {
                float at =
                    SmoothDamp(Axis(position, axis), Axis(position, axis) + Axis(offset, axis),
                               speed, _elasticity, dt);
                SetAxis(position, axis, at);
                if (std::fabs(speed) < 1)
                    speed = 0;
            } else if (_inertia) {
                // The rate is the share of speed left after one second, whatever the frame rate:
                // 0.25 leaves a quarter after a second and half after half a second.
                speed *= std::pow(_decelerationRate, dt);
                if (std::fabs(speed) < 1)
                    speed = 0;
                SetAxis(position, axis, Axis(position, axis) + speed * dt);
            } else {
                speed = 0;
            }
            SetAxis(_velocity, axis, speed);
        }
        if (_movementType == MovementType::Clamped) {
            position += CalculateOffset(position - contentRect->anchoredPosition());
        }
        SetContentAnchoredPosition(position);
    }
    Vector2 now = contentRect->anchoredPosition();
    // Velocity comes from how far the content really moved, so a damped pull yields a slower
    // glide. Blending smooths uneven frames: a dt of 0.02 takes 20% of the new value, and 0.1 or
    // more takes all of it.
    if (_dragging && _inertia && dt > 0 && _hasPrevPosition) {
        Vector2 newVelocity = (now - _prevPosition) / dt;
        _velocity = Vector2::Lerp(_velocity, newVelocity, std::min(dt * 10, 1.0f));
    }
    // The first pass has nothing to compare with and raises the event too. `now` was read before
    // the listeners run, so content moved by one of them raises it again next frame.
    if (!_hasPrevPosition || now.x != _prevPosition.x || now.y != _prevPosition.y) {
        _onValueChanged.Invoke(normalizedPosition());
    }
    _prevPosition = now;
    _hasPrevPosition = true;
}

Vector2 ScrollRect::normalizedPosition() const {
    Rect bounds = ContentBounds();
    Rect view = ViewBounds();
    auto along = [](float boundsMin, float boundsSize, float viewMin, float viewSize) {
        if (boundsSize <= viewSize + 0.001f)
            return viewMin > boundsMin ? 1.0f : 0.0f;
        // 0 puts the lower or left edges together, 1 the upper or right ones. With a view of 0 to
        // 100 and bounds of -50 to 250 this is 50 / 200 = 0.25; content pulled past an edge gives
        // values outside 0 to 1.
        return (viewMin - boundsMin) / (boundsSize - viewSize);
    };
    return {along(bounds.xMin(), bounds.width, view.xMin(), view.width),
            along(bounds.yMin(), bounds.height, view.yMin(), view.height)};
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    SetHorizontalNormalizedPosition(position.x);
    SetVerticalNormalizedPosition(position.y);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    SetNormalizedPositionOnAxis(0, value);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    SetNormalizedPositionOnAxis(1, value);
}

void ScrollRect::SetNormalizedPositionOnAxis(int axis, float value) {
    auto contentRect = content();
    if (!contentRect)
        return;
    Rect bounds = ContentBounds();
    Rect view = ViewBounds();
    float boundsMin = axis == 0 ? bounds.xMin() : bounds.yMin();
    float hidden = axis == 0 ? bounds.width - view.width : bounds.height - view.height;
    // The inverse of normalizedPosition: 0.25 with 200 hidden puts the content's minimum 50 below
    // the view's. The value is not clamped, and the axis switches do not apply.
    float desiredMin = (axis == 0 ? view.xMin() : view.yMin()) - value * hidden;
    Vector2 position = contentRect->anchoredPosition();
    float current = Axis(position, axis);
    SetAxis(position, axis, current + desiredMin - boundsMin);
    // A real jump also ends the glide on this axis, which would otherwise carry the content away
    // from the requested place.
    if (std::fabs(Axis(position, axis) - current) > 0.01f) {
        contentRect->SetAnchoredPosition(position);
        SetAxis(_velocity, axis, 0);
    }
}

}  // namespace Engine::UI
