#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/Rect.h"
#include "engine/Transform.h"
#include "engine/Vector2.h"

namespace Engine::UI {

// A transform laid out in its parent's rectangle: anchors (fractions of the
// parent rect), a pivot (fraction of its own rect), the anchored position of the
// pivot relative to the anchors' reference point, and a size delta added to the
// anchors' span. Changing a rect keeps the anchored positions of the children,
// so stretched children follow their parent.
class RectTransform : public Transform {
public:
    enum class Edge { Left, Right, Top, Bottom };
    enum class Axis { Horizontal, Vertical };

    Vector2 anchorMin() const { return _anchorMin; }
    void SetAnchorMin(Vector2 anchor);
    Vector2 anchorMax() const { return _anchorMax; }
    void SetAnchorMax(Vector2 anchor);
    Vector2 pivot() const { return _pivot; }
    void SetPivot(Vector2 pivot);
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 position);
    Vector2 sizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(Vector2 size);
    // Lower-left and upper-right corners relative to the anchors.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 offset);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 offset);

    // The rectangle in local space (its origin is the pivot).
    Rect rect() const;
    // Corners in world space: bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> GetWorldCorners() const;
    std::array<Vector3, 4> GetLocalCorners() const;

    void SetSizeWithCurrentAnchors(Axis axis, float size);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    std::string TypeName() const override { return "RectTransform"; }

protected:
    void OnBeforeParentChanged(bool worldPositionStays) override;
    void OnParentChanged() override;
    void OnChildrenChanged() override;
    void OnActiveSelfChanged() override;

private:
    // Tells the UI behaviours on this object that its size changed.
    void SendDimensionsChanged();
    // The parent's rect, or an empty rect at the origin for a root.
    Rect ParentRect() const;
    Vector2 AnchorReference() const;
    // Runs a change of this rect while keeping the children's anchored positions.
    void ChangeRect(const std::function<void()>& change);

    // What a change of parent keeps: the anchored positions and sizes of this
    // rect and of every rect below it.
    struct Reparenting {
        bool keepOwnPosition = false;
        Vector2 anchored;
        Vector2 size;
        std::vector<std::tuple<std::weak_ptr<RectTransform>, Vector2, Vector2>> descendants;
    };
    std::unique_ptr<Reparenting> _reparenting;

    // The rect as last computed: it depends on the rects above, so it holds
    // while no rect anywhere changed and no transform changed its parent.
    struct CachedRect {
        Rect rect;
        std::uint64_t rectVersion = 0;
        std::uint64_t hierarchyVersion = 0;
        bool valid = false;
    };
    mutable CachedRect _cachedRect;

    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _sizeDelta{100, 100};
};

}  // namespace Engine::UI
