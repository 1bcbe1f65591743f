/*
 * Lets callbacks be attached to UI events on an object without writing a component class for it.
 * Each handler method passes its event data to Fire with the matching kind, and Fire invokes the
 * entries registered for that kind. Because the class implements all these interfaces, the search
 * in ExecuteEvents stops at its object even for kinds without an entry. A scroll over it, for
 * example, does not travel on to a scroll handler on a parent.
 */
#pragma once

#include <vector>

#include "base/Delegate.h"
#include "base/Event.h"
#include "engine/Behaviour.h"
#include "engine/ui/EventHandlers.h"

namespace Engine::UI {

// Fire tells kinds apart by these values alone, so no two may share a number.
enum class EventTriggerType {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16,
};

// Receives every event kind and calls the callbacks of the entries for that kind.
class EventTrigger : public Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IUpdateSelectedHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
public:
    // The event is made along with the entry, so callbacks can be added right away. Copies of an
    // entry share that one event through the pointer. The kind starts as PointerClick, so set it
    // for anything else.
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        std::shared_ptr<Vorn::Event<BaseEventData&>> callback =
            std::make_shared<Vorn::Event<BaseEventData&>>();
    };

    // Gives direct access to the live list. Several entries of one kind are allowed and fire in
    // list order, while AddListener extends the first of them. An entry's callback must not be
    // null, since Fire calls it unchecked.
    std::vector<Entry>& triggers() { return _triggers; }
    // Adds a callback to the entry of that kind, making the entry when missing.
    void AddListener(EventTriggerType type, const Vorn::Delegate<void(BaseEventData&)>& callback);

    std::string TypeName() const override { return "EventTrigger"; }

    // Fire takes the base type, so callbacks receive a BaseEventData& and must cast it to
    // PointerEventData to read the position or other pointer fields.
    void OnPointerEnter(PointerEventData& e) override { Fire(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Fire(EventTriggerType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
    void OnInitializePotentialDrag(PointerEventData& e) override {
        Fire(EventTriggerType::InitializePotentialDrag, e);
    }
    void OnBeginDrag(PointerEventData& e) override { Fire(EventTriggerType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Fire(EventTriggerType::EndDrag, e); }
    void OnDrop(PointerEventData& e) override { Fire(EventTriggerType::Drop, e); }
    void OnScroll(PointerEventData& e) override { Fire(EventTriggerType::Scroll, e); }
    void OnSelect(BaseEventData& e) override { Fire(EventTriggerType::Select, e); }
    void OnDeselect(BaseEventData& e) override { Fire(EventTriggerType::Deselect, e); }
    void OnUpdateSelected(BaseEventData& e) override { Fire(EventTriggerType::UpdateSelected, e); }
    void OnSubmit(BaseEventData& e) override { Fire(EventTriggerType::Submit, e); }
    void OnCancel(BaseEventData& e) override { Fire(EventTriggerType::Cancel, e); }

private:
    void Fire(EventTriggerType type, BaseEventData& data);
    std::vector<Entry> _triggers;
};

}  // namespace Engine::UI
