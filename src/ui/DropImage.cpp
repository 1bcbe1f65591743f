#include "ui/DropImage.h"

#include "engine/ui/Image.h"
#include "ui/DragImage.h"

namespace Vorn::Framework::UI {

void DropImage::OnEnable() {
    if (auto container = containerImage()) _normalColor = container->color();
}

void DropImage::OnPointerEnter(Engine::UI::PointerEventData&) {
    auto container = containerImage();
    auto icon = DragImage::DragIcon();
    // The last drag's icon stays, so later entries without a drag light up too.
    if (container && icon && icon->sprite()) container->SetColor(_highlightColor);
}

void DropImage::OnPointerExit(Engine::UI::PointerEventData&) {
    if (auto container = containerImage()) container->SetColor(_normalColor);
}

void DropImage::OnDrop(Engine::UI::PointerEventData&) {
    if (auto container = containerImage()) container->SetColor(_normalColor);
    if (receivingImage()) _dropEvent.Invoke(_indexId);
}

}  // namespace Vorn::Framework::UI
