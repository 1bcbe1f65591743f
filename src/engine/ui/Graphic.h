#pragma once

#include <memory>

#include "engine/Color.h"
#include "engine/Rect.h"
#include "engine/Vector2.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine::UI {

class Canvas;
class RectTransform;

// Base of everything drawn on a canvas: a colour, and whether pointer events
// stop on it. A point hits a graphic inside its rect and inside every mask
// above it. Main thread only.
class Graphic : public UIBehaviour {
public:
    Color color() const { return _color; }
    void SetColor(Color color) {
        _color = color;
        SetVerticesDirty();
    }
    bool raycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool value) { _raycastTarget = value; }

    std::shared_ptr<RectTransform> rectTransform() const;
    // The nearest enabled canvas at or above this object.
    std::shared_ptr<Canvas> canvas() const;
    // The sorting order it is drawn and hit by: its canvas's (0 without one).
    int sortingOrder() const;
    // Whether the screen point falls on this graphic (rect and masks; not its flags).
    virtual bool Raycast(Vector2 screenPoint) const;
    // Marks the mesh stale; graphics that cache a mesh rebuild it when next asked.
    virtual void SetVerticesDirty() {}

    // Marks the layout of this graphic's rect (and the group above it) stale.
    void SetLayoutDirty();

    std::string TypeName() const override { return "Graphic"; }
    void OnEnable() override { SetLayoutDirty(); }
    void OnDisable() override { SetLayoutDirty(); }
    void OnRectTransformDimensionsChange() override;

protected:
    // A change of the rect's size; texts lay themselves out again.
    virtual void OnRectChanged() {}

private:
    Color _color = Color::white();
    bool _raycastTarget = true;
};

}  // namespace Engine::UI
