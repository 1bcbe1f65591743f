#pragma once

#include <cstdint>
#include <memory>

#include "base/Event.h"
#include "engine/Behaviour.h"
#include "engine/SceneObject.h"
#include "engine/ui/EventHandlers.h"

namespace Engine::UI {
class Image;
class RectTransform;
}  // namespace Engine::UI

namespace Vorn::Framework::UI {

// A drag source: dragging it carries a copy of its icon's sprite under the
// pointer (on the canvas, or on the surfaces it passes over) and tells
// BeginDragEvent listeners which slot it is. The icon of the last drag begun
// stays in DragIcon for the drop targets. Main thread only.
class DragImage : public Engine::Behaviour,
                  public Engine::UI::IBeginDragHandler,
                  public Engine::UI::IDragHandler,
                  public Engine::UI::IEndDragHandler {
public:
    std::int32_t IndexID() const { return _indexId; }
    void SetIndexID(std::int32_t id) { _indexId = id; }
    std::shared_ptr<Engine::UI::Image> dragIcon() const { return _dragIcon.lock(); }
    void SetDragIcon(const std::shared_ptr<Engine::UI::Image>& image) { _dragIcon = image; }
    bool dragOnSurfaces() const { return _dragOnSurfaces; }
    void SetDragOnSurfaces(bool value) { _dragOnSurfaces = value; }
    Vorn::Event<std::int32_t>& BeginDragEvent() { return _beginDragEvent; }
    const std::shared_ptr<Engine::SceneObject>& m_DraggingIcon() const { return _draggingIcon; }
    std::shared_ptr<Engine::UI::RectTransform> m_DraggingPlane() const { return _draggingPlane.lock(); }

    // The image of the last drag begun; null before any.
    static std::shared_ptr<Engine::UI::Image> DragIcon();
    static void SetDragIconStatic(const std::shared_ptr<Engine::UI::Image>& image);

    // The first T on `object` or above it, or null.
    template <class T>
    static std::shared_ptr<T> FindInParents(const std::shared_ptr<Engine::SceneObject>& object) {
        for (auto t = object ? object->transform() : nullptr; t; t = t->parent()) {
            if (auto owner = t->sceneObject()) {
                if (auto found = owner->GetComponent<T>()) return found;
            }
        }
        return nullptr;
    }

    void OnBeginDrag(Engine::UI::PointerEventData& eventData) override;
    void OnDrag(Engine::UI::PointerEventData& eventData) override;
    void OnEndDrag(Engine::UI::PointerEventData& eventData) override;

    std::string TypeName() const override { return "DragImage"; }

private:
    void SetDraggedPosition(const Engine::UI::PointerEventData& eventData);

    std::int32_t _indexId = 0;
    std::weak_ptr<Engine::UI::Image> _dragIcon;
    bool _dragOnSurfaces = false;
    Vorn::Event<std::int32_t> _beginDragEvent;
    std::shared_ptr<Engine::SceneObject> _draggingIcon;
    std::weak_ptr<Engine::UI::RectTransform> _draggingPlane;
};

}  // namespace Vorn::Framework::UI
