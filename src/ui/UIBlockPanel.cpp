/*
 * Slots a panel in just below a target and decides what becomes of pointer events that land on it.
 * BlockUI stores the event id and the two flags that the pointer handlers read later. Unless
 * events are blocked, each handler calls PassOn, which casts the ray again and offers the event to
 * what lies behind the panel.
 */
#include "ui/UIBlockPanel.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "ui/UIEventSink.h"

namespace Vorn::Framework::UI {

namespace {

// Replaces the first {0} only; a pattern without one comes back unchanged.
std::string Format(const char* pattern, const std::string& value) {
    std::string text = pattern;
    auto at = text.find("{0}");
    if (at != std::string::npos)
        text.replace(at, 3, value);
    return text;
}

}  // namespace

void UIBlockPanel::BlockUI(const std::shared_ptr<Engine::Transform>& targetTf,
                           const std::string& eventId, bool blockEvent, bool outsideEvent,
                           int sortingOrder) {
    // Leaves before any state changes, so an earlier setup stays as it was.
    if (Engine::Object::IsNull(targetTf))
        return;
    _eventId = eventId;
    _blockEvent = blockEvent;
    _outsideEvent = outsideEvent;
    if (auto panelImage = image())
        panelImage->SetEnabled(true);
    auto own = transform();
    // Has to come before the sibling indexes are read, since they compare only under one parent.
    own->SetParent(targetTf->parent(), true);
    // Right before the target: drawn and hit under it. A panel already before
    // the target leaves a gap when it moves, so it takes the index before.
    int target = targetTf->GetSiblingIndex();
    // With the panel at 1 and the target at 4, the panel goes to 3 and the target stays at 4. With
    // the panel at 6, it takes 4 and pushes the target to 5.
    own->SetSiblingIndex(own->GetSiblingIndex() < target ? target - 1 : target);
    auto owner = sceneObject();
    // A second call reuses the canvas and raycaster with the new order.
    auto canvas = owner->GetComponent<Engine::UI::Canvas>();
    if (!canvas)
        canvas = owner->AddComponent<Engine::UI::Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(sortingOrder);
    if (!owner->GetComponent<Engine::UI::GraphicRaycaster>())
        owner->AddComponent<Engine::UI::GraphicRaycaster>();
}

std::string UIBlockPanel::GetEventID(const std::string& uiName) {
    return Format(EVENT_ID_TEMPLATE, uiName);
}

std::string UIBlockPanel::_GetEventID(const std::string& uiName) {
    // For "Bag" this gives UI_EVENT_UI_EVENT_Bag_blockingPanel_onclick. The temporary string lives
    // until Format returns, so its c_str() stays valid.
    return Format((std::string("UI_EVENT_") + EVENT_ID_TEMPLATE).c_str(), uiName);
}

template <class Handler, class Deliver>
void UIBlockPanel::PassOn(Engine::UI::PointerEventData& eventData, Deliver&& deliver) {
    auto system = Engine::UI::EventSystem::current();
    if (!system)
        return;
    auto hits = system->RaycastAll(eventData.position);
    auto self = sceneObject();
    auto at = std::find_if(hits.begin(), hits.end(),
                           [&](const auto& hit) { return hit.gameObject == self; });
    // If the ray does not hit the panel, there is no telling what is behind it, so nothing is
    // delivered.
    if (at == hits.end())
        return;
    for (++at; at != hits.end(); ++at) {
        // The candidate itself, not its parents, has to take the event.
        if (Engine::UI::ExecuteEvents::Execute<Handler>(at->gameObject, deliver))
            return;
    }
}

void UIBlockPanel::OnPointerDown(Engine::UI::PointerEventData& eventData) {
    if (_blockEvent)
        return;
    PassOn<Engine::UI::IPointerDownHandler>(
        eventData, [&](Engine::UI::IPointerDownHandler& h) { h.OnPointerDown(eventData); });
}

void UIBlockPanel::OnPointerUp(Engine::UI::PointerEventData& eventData) {
    if (_blockEvent)
        return;
    PassOn<Engine::UI::IPointerUpHandler>(
        eventData, [&](Engine::UI::IPointerUpHandler& h) { h.OnPointerUp(eventData); });
}

void UIBlockPanel::OnPointerClick(Engine::UI::PointerEventData& eventData) {
    // Checked apart from _blockEvent, so a click can be reported and blocked, or reported and
    // passed on.
    if (_outsideEvent) {
        UIEventSink::Send(_eventId, std::static_pointer_cast<Engine::Object>(shared_from_this()));
    }
    if (_blockEvent)
        return;
    PassOn<Engine::UI::IPointerClickHandler>(
        eventData, [&](Engine::UI::IPointerClickHandler& h) { h.OnPointerClick(eventData); });
}

}  // namespace Vorn::Framework::UI
