#pragma once

#include <cstdint>
#include <memory>

#include "base/Event.h"
#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/ui/EventHandlers.h"

namespace Engine::UI {
class Image;
}

namespace Vorn::Framework::UI {

// A drop target: lights up while the pointer is over it once a drag icon with
// a sprite exists, and on a drop (with a receiving image set) tells DropEvent
// listeners which slot it is. Main thread only.
class DropImage : public Engine::Behaviour,
                  public Engine::UI::IDropHandler,
                  public Engine::UI::IPointerEnterHandler,
                  public Engine::UI::IPointerExitHandler {
public:
    std::int32_t IndexID() const { return _indexId; }
    void SetIndexID(std::int32_t id) { _indexId = id; }
    std::shared_ptr<Engine::UI::Image> containerImage() const { return _containerImage.lock(); }
    void SetContainerImage(const std::shared_ptr<Engine::UI::Image>& image) { _containerImage = image; }
    std::shared_ptr<Engine::UI::Image> receivingImage() const { return _receivingImage.lock(); }
    void SetReceivingImage(const std::shared_ptr<Engine::UI::Image>& image) { _receivingImage = image; }
    Engine::Color normalColor() const { return _normalColor; }
    Engine::Color highlightColor() const { return _highlightColor; }
    void SetHighlightColor(Engine::Color color) { _highlightColor = color; }
    Vorn::Event<std::int32_t>& DropEvent() { return _dropEvent; }

    void OnDrop(Engine::UI::PointerEventData& eventData) override;
    void OnPointerEnter(Engine::UI::PointerEventData& eventData) override;
    void OnPointerExit(Engine::UI::PointerEventData& eventData) override;

    std::string TypeName() const override { return "DropImage"; }
    void OnEnable() override;

private:
    std::int32_t _indexId = 0;
    std::weak_ptr<Engine::UI::Image> _containerImage;
    std::weak_ptr<Engine::UI::Image> _receivingImage;
    Engine::Color _normalColor = Engine::Color::white();
    Engine::Color _highlightColor{1, 0.92156863f, 0.015686275f, 1};
    Vorn::Event<std::int32_t> _dropEvent;
};

}  // namespace Vorn::Framework::UI
