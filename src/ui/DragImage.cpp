/*
 * Moves a temporary icon object along with the pointer for the length of one drag. OnBeginDrag
 * creates it under the nearest canvas and chooses the plane it lies on, SetDraggedPosition
 * projects the pointer onto that plane at the start and on each OnDrag, and OnEndDrag destroys it.
 * One static weak reference, shared by all instances, is set to the source image at each start and
 * is not cleared when the drag ends.
 */
#include "ui/DragImage.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace Vorn::Framework::UI {

namespace {

std::weak_ptr<Engine::UI::Image>& LastIcon() {
    static std::weak_ptr<Engine::UI::Image> icon;
    return icon;
}

}  // namespace

std::shared_ptr<Engine::UI::Image> DragImage::DragIcon() {
    auto icon = LastIcon().lock();
    return Engine::Object::IsNull(icon) ? nullptr : icon;
}

void DragImage::SetDragIconStatic(const std::shared_ptr<Engine::UI::Image>& image) { LastIcon() = image; }

void DragImage::OnBeginDrag(Engine::UI::PointerEventData& eventData) {
    auto canvas = FindInParents<Engine::UI::Canvas>(sceneObject());
    auto source = dragIcon();
    // Leaves before anything is created, so a drag without a canvas or a source image makes no
    // icon, sets no shared reference and fires no event.
    if (!canvas || !source) return;
    _draggingIcon = Engine::SceneObject::Create<Engine::UI::RectTransform>("icon");
    _draggingIcon->transform()->SetParent(canvas->transform(), false);
    _draggingIcon->transform()->SetAsLastSibling();
    auto image = _draggingIcon->AddComponent<Engine::UI::Image>();
    // The icon must not catch the pointer: the drop target under it has to.
    _draggingIcon->AddComponent<Engine::UI::CanvasGroup>()->SetBlocksRaycasts(false);
    image->SetSprite(source->sprite());
    image->SetNativeSize();
    _draggingPlane = _dragOnSurfaces ? std::dynamic_pointer_cast<Engine::UI::RectTransform>(transform())
                                     : std::dynamic_pointer_cast<Engine::UI::RectTransform>(canvas->transform());
    // Shares the source, not the copy: the copy is destroyed in OnEndDrag, while the source can
    // still be read after it.
    SetDragIconStatic(source);
    SetDraggedPosition(eventData);
    _beginDragEvent.Invoke(_indexId);
}

void DragImage::OnDrag(Engine::UI::PointerEventData& eventData) {
    if (_draggingIcon) SetDraggedPosition(eventData);
}

void DragImage::OnEndDrag(Engine::UI::PointerEventData&) {
    if (_draggingIcon) Engine::Object::Destroy(_draggingIcon);
    _draggingIcon.reset();
}

void DragImage::SetDraggedPosition(const Engine::UI::PointerEventData& eventData) {
    // While the pointer is over nothing with a RectTransform, the last plane stays in use.
    if (_dragOnSurfaces && eventData.pointerEnter) {
        if (auto surface = std::dynamic_pointer_cast<Engine::UI::RectTransform>(eventData.pointerEnter->transform())) {
            _draggingPlane = surface;
        }
    }
    auto plane = _draggingPlane.lock();
    if (!plane || !_draggingIcon) return;
    auto world = Engine::UI::RectTransformUtility::ScreenPointToWorldPointInRectangle(*plane, eventData.position);
    if (!world) return;
    _draggingIcon->transform()->SetPosition(*world);
    _draggingIcon->transform()->SetRotation(plane->rotation());
}

}  // namespace Vorn::Framework::UI
