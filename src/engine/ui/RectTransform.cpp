/*
 * Derives a rect's size and place from its parent's rect and keeps whole subtrees consistent when
 * either changes. Only anchors, pivot and size delta are stored here; the position lives in the
 * transform's local position, and the anchored position is computed from it. A changed parent rect
 * would therefore alter the anchored positions below it, so ChangeRect and the two reparenting
 * hooks record them first and write them back afterwards. Size listeners are told last, and a
 * change of parent also marks the layout for a rebuild.
 */
#include "engine/ui/RectTransform.h"

#include <vector>

#include "engine/SceneObject.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine::UI {

namespace {

// The shared pointer keeps the rect alive while ChangeRect runs listeners, even if one of them
// removes it from the scene.
struct KeptRect {
    std::shared_ptr<RectTransform> rect;
    Vector2 anchored;
    Vector2 size;
};

// Every rect below `root`, parents before their children, with its anchored position and size.
void CollectDescendants(const Transform& root, std::vector<KeptRect>& out) {
    for (const auto& child : root.children()) {
        if (auto rectChild = ComponentCast<RectTransform>(child)) {
            out.push_back({rectChild, rectChild->anchoredPosition(), rectChild->rect().size()});
        }
        // Recursion goes through plain transforms too, so rects beneath a non-rect child are also
        // recorded.
        CollectDescendants(*child, out);
    }
}

// Counts the changes of any rect's anchors, pivot or size (main thread only).
std::uint64_t rectVersion = 0;

bool SameSize(Vector2 a, Vector2 b) {
    return a.x == b.x && a.y == b.y;
}

// UI behaviours on `object` that are to hear about its rect.
template <class F>
void ForEachUIBehaviour(const std::shared_ptr<SceneObject>& object, F&& notify) {
    if (Object::IsNull(object) || !object->activeInHierarchy())
        return;
    auto components = object->components();
    for (const auto& component : components) {
        auto behaviour = ComponentCast<UIBehaviour>(component);
        // Tested right before each call, so a behaviour that an earlier listener disabled in this
        // pass is skipped.
        if (behaviour && behaviour->isActiveAndEnabled())
            notify(*behaviour);
    }
}

}  // namespace

void RectTransform::ChangeRect(const std::function<void()>& change) {
    std::vector<KeptRect> kept;
    CollectDescendants(*this, kept);
    Vector2 position = anchoredPosition();
    Vector2 size = rect().size();
    change();
    // rect() was cached by the size read above. Without this step after the change, the children
    // would be placed against the old rect.
    ++rectVersion;
    SetAnchoredPosition(position);
    // A rect depends only on its parent's rect, so restoring top-down is exact.
    for (auto& k : kept)
        k.rect->SetAnchoredPosition(k.anchored);
    // Listeners may change rects again, so they hear only after every rect is in place.
    if (!SameSize(size, rect().size()))
        SendDimensionsChanged();
    // Sizes are compared, not positions: a child that merely moved along with its parent hears
    // nothing.
    for (auto& k : kept) {
        if (!SameSize(k.size, k.rect->rect().size()))
            k.rect->SendDimensionsChanged();
    }
}

void RectTransform::SendDimensionsChanged() {
    ForEachUIBehaviour(sceneObject(), [](UIBehaviour& b) { b.OnRectTransformDimensionsChange(); });
}

Rect RectTransform::ParentRect() const {
    auto parentRect = ComponentCast<RectTransform>(parentTransform());
    return parentRect ? parentRect->rect() : Rect{};
}

// The point in the parent's rect that the anchored position is measured from: the pivot's fraction
// of the way between the anchors. With a parent spanning -100 to 100, anchors 0 and 1 and pivot
// 0.25, it lies at -100 + 200 * 0.25 = -50.
Vector2 RectTransform::AnchorReference() const {
    Rect p = ParentRect();
    Vector2 anchor{_anchorMin.x + (_anchorMax.x - _anchorMin.x) * _pivot.x,
                   _anchorMin.y + (_anchorMax.y - _anchorMin.y) * _pivot.y};
    return {p.x + p.width * anchor.x, p.y + p.height * anchor.y};
}

Vector2 RectTransform::anchoredPosition() const {
    Vector3 local = localPosition();
    return Vector2{local.x, local.y} - AnchorReference();
}

// Needs no new rectVersion, because rect() is expressed around the pivot and does not depend on
// where the pivot sits. The local z is kept.
void RectTransform::SetAnchoredPosition(Vector2 position) {
    Vector2 reference = AnchorReference();
    SetLocalPosition({reference.x + position.x, reference.y + position.y, localPosition().z});
}

void RectTransform::SetAnchorMin(Vector2 anchor) {
    if (anchor.x == _anchorMin.x && anchor.y == _anchorMin.y)
        return;
    ChangeRect([&] { _anchorMin = anchor; });
}

void RectTransform::SetAnchorMax(Vector2 anchor) {
    if (anchor.x == _anchorMax.x && anchor.y == _anchorMax.y)
        return;
    ChangeRect([&] { _anchorMax = anchor; });
}

void RectTransform::SetPivot(Vector2 pivot) {
    if (pivot.x == _pivot.x && pivot.y == _pivot.y)
        return;
    // Like the editor's pivot handle: the rect stays where it is.
    Rect before = rect();
    Vector2 shift = Vector2::Scale(pivot - _pivot, before.size());
    // ChangeRect puts the old anchored position back, so the shift can only be applied after it,
    // from values read before it.
    Vector2 position = anchoredPosition();
    ChangeRect([&] { _pivot = pivot; });
    SetAnchoredPosition(position + shift);
}

void RectTransform::SetSizeDelta(Vector2 size) {
    if (size.x == _sizeDelta.x && size.y == _sizeDelta.y)
        return;
    ChangeRect([&] { _sizeDelta = size; });
}

// With anchored position 10, size delta 100 and pivot 0.5, offsetMin is 10 - 50 = -40 and
// offsetMax is 10 + 50 = 60.
Vector2 RectTransform::offsetMin() const {
    return anchoredPosition() - Vector2::Scale(_sizeDelta, _pivot);
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition() + Vector2::Scale(_sizeDelta, Vector2::one() - _pivot);
}

// Moves one corner while offsetMax stays put. From position 10, size 100 and pivot 0.5, raising
// offsetMin from -40 to -20 gives size 80 and position 20, so offsetMax is still 20 + 40 = 60.
void RectTransform::SetOffsetMin(Vector2 offset) {
    Vector2 change = offset - offsetMin();
    Vector2 position = anchoredPosition();
    SetSizeDelta(_sizeDelta - change);
    SetAnchoredPosition(position + Vector2::Scale(change, Vector2::one() - _pivot));
}

// The mirror case weights the move by the pivot itself: raising offsetMax from 60 to 80 gives size
// 120 and position 20, and offsetMin remains -40.
void RectTransform::SetOffsetMax(Vector2 offset) {
    Vector2 change = offset - offsetMax();
    Vector2 position = anchoredPosition();
    SetSizeDelta(_sizeDelta + change);
    SetAnchoredPosition(position + Vector2::Scale(change, _pivot));
}

Rect RectTransform::rect() const {
    // One counter serves all rects, so a change to any of them makes every cached rect stale; the
    // next read recomputes through the parents.
    if (_cachedRect.valid && _cachedRect.rectVersion == rectVersion &&
        _cachedRect.hierarchyVersion == hierarchyVersion())
        return _cachedRect.rect;
    Rect p = ParentRect();
    // A parent 200 wide with anchors 0 and 1 and a delta of -20 gives 180, starting at x = -90 for
    // pivot 0.5. The result is not clamped, so a delta of -300 gives a width of -100.
    float width = p.width * (_anchorMax.x - _anchorMin.x) + _sizeDelta.x;
    float height = p.height * (_anchorMax.y - _anchorMin.y) + _sizeDelta.y;
    _cachedRect = {{-_pivot.x * width, -_pivot.y * height, width, height},
                   rectVersion,
                   hierarchyVersion(),
                   true};
    return _cachedRect.rect;
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0},
            Vector3{r.xMax(), r.yMax(), 0}, Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto corners = GetLocalCorners();
    for (auto& corner : corners)
        corner = TransformPoint(corner);
    return corners;
}

// Solves rect()'s size formula for the delta: size 300 under a 200 wide parent with anchors 0 and
// 1 needs a delta of 100. The anchors stay, so a stretched rect still changes size when its parent
// does later.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Rect p = ParentRect();
    Vector2 delta = _sizeDelta;
    if (axis == Axis::Horizontal) {
        delta.x = size - p.width * (_anchorMax.x - _anchorMin.x);
    } else {
        delta.y = size - p.height * (_anchorMax.y - _anchorMin.y);
    }
    SetSizeDelta(delta);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    bool horizontal = edge == Edge::Left || edge == Edge::Right;
    bool fromMax = edge == Edge::Right || edge == Edge::Top;
    float anchor = fromMax ? 1.0f : 0.0f;
    Vector2 anchorMin = _anchorMin, anchorMax = _anchorMax, delta = _sizeDelta;
    Vector2 position = anchoredPosition();
    if (horizontal) {
        anchorMin.x = anchorMax.x = anchor;
        delta.x = size;
        // For the right edge with inset 10, size 50 and pivot 0.5 this is -10 - 25 = -35, which
        // puts the rect's right side 10 inside the parent's.
        position.x = fromMax ? -inset - size * (1 - _pivot.x) : inset + size * _pivot.x;
    } else {
        anchorMin.y = anchorMax.y = anchor;
        delta.y = size;
        position.y = fromMax ? -inset - size * (1 - _pivot.y) : inset + size * _pivot.y;
    }
    // Anchors and size change in one step, so the children are restored once and listeners see no
    // half-changed rect.
    ChangeRect([&] {
        _anchorMin = anchorMin;
        _anchorMax = anchorMax;
        _sizeDelta = delta;
    });
    SetAnchoredPosition(position);
}

void RectTransform::OnBeforeParentChanged(bool worldPositionStays) {
    auto kept = std::make_unique<Reparenting>();
    // Kept in place on screen the transform keeps its world position; kept by
    // its local values (the layout's way) it keeps its anchored position.
    kept->keepOwnPosition = !worldPositionStays;
    // These reads go through the parent's rect, so they have to happen while the old parent is
    // still attached.
    kept->anchored = anchoredPosition();
    kept->size = rect().size();
    std::vector<KeptRect> below;
    CollectDescendants(*this, below);
    for (auto& k : below)
        kept->descendants.emplace_back(k.rect, k.anchored, k.size);
    _reparenting = std::move(kept);
}

void RectTransform::OnParentChanged() {
    // The children's anchored positions follow the new rect.
    auto kept = std::move(_reparenting);
    if (kept) {
        if (kept->keepOwnPosition)
            SetAnchoredPosition(kept->anchored);
        // The list holds parents before children, so each rect is placed against a parent already
        // settled. Rects destroyed in the meantime fail to lock and are skipped.
        for (auto& [weak, anchored, size] : kept->descendants) {
            if (auto rect = weak.lock())
                rect->SetAnchoredPosition(anchored);
        }
        if (!SameSize(kept->size, rect().size()))
            SendDimensionsChanged();
        for (auto& [weak, anchored, size] : kept->descendants) {
            auto rect = weak.lock();
            if (rect && !SameSize(size, rect->rect().size()))
                rect->SendDimensionsChanged();
        }
    }
    ForEachUIBehaviour(sceneObject(), [](UIBehaviour& b) { b.OnTransformParentChanged(); });
    // The rect may have left one layout and joined another.
    LayoutRebuilder::MarkLayoutForRebuild(
        std::static_pointer_cast<RectTransform>(shared_from_this()));
}

void RectTransform::OnChildrenChanged() {
    ForEachUIBehaviour(sceneObject(), [](UIBehaviour& b) { b.OnTransformChildrenChanged(); });
}

void RectTransform::OnActiveSelfChanged() {
    // Layout groups lay out only active children; a parent's layout has to hear
    // of a child that came or went even when the child carries no UI behaviour.
    if (auto parentRect = ComponentCast<RectTransform>(parent())) {
        LayoutRebuilder::MarkLayoutForRebuild(parentRect);
    }
}

}  // namespace Engine::UI
