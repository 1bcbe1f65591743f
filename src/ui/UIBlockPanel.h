#pragma once

#include <memory>
#include <string>

#include "engine/Behaviour.h"
#include "engine/ui/EventHandlers.h"

namespace Engine {
class Transform;
}
namespace Engine::UI {
class Image;
}

namespace Vorn::Framework::UI {

// A panel put right under a window (BlockUI) that catches the pointer around
// it. It can report a click on itself (outside the window) to the scripts,
// and either stop the pointer there or pass it on to the first object behind
// it that takes that kind of event. Main thread only.
class UIBlockPanel : public Engine::Behaviour,
                     public Engine::UI::IPointerDownHandler,
                     public Engine::UI::IPointerUpHandler,
                     public Engine::UI::IPointerClickHandler {
public:
    static constexpr const char* EVENT_ID_TEMPLATE = "UI_EVENT_{0}_blockingPanel_onclick";

    bool blockEvent() const { return _blockEvent; }
    void SetBlockEvent(bool value) { _blockEvent = value; }
    bool outsideEvent() const { return _outsideEvent; }
    void SetOutsideEvent(bool value) { _outsideEvent = value; }
    const std::string& eventId() const { return _eventId; }
    void SetEventId(std::string id) { _eventId = std::move(id); }
    std::shared_ptr<Engine::UI::Image> image() const { return _image.lock(); }
    void SetImage(const std::shared_ptr<Engine::UI::Image>& image) { _image = image; }

    // Puts the panel directly before `targetTf` among its siblings, on a canvas of its own
    // sorted at `sortingOrder`; nothing when there is no target.
    void BlockUI(const std::shared_ptr<Engine::Transform>& targetTf, const std::string& eventId, bool blockEvent,
                 bool outsideEvent, int sortingOrder);
    static std::string GetEventID(const std::string& uiName);
    // The id with the prefix written twice, as the window scripts of old ask for it.
    static std::string _GetEventID(const std::string& uiName);

    void OnPointerDown(Engine::UI::PointerEventData& eventData) override;
    void OnPointerUp(Engine::UI::PointerEventData& eventData) override;
    void OnPointerClick(Engine::UI::PointerEventData& eventData) override;

    std::string TypeName() const override { return "UIBlockPanel"; }

private:
    // Hands the event to the first object behind the panel that handles its kind.
    template <class Handler, class Deliver>
    void PassOn(Engine::UI::PointerEventData& eventData, Deliver&& deliver);

    bool _blockEvent = true;
    bool _outsideEvent = false;
    std::string _eventId;
    std::weak_ptr<Engine::UI::Image> _image;
};

}  // namespace Vorn::Framework::UI
