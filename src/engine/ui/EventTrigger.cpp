/*
 * Keeps the callbacks in a list of entries by event kind, which AddListener fills and Fire runs
 * through.
 */
#include "engine/ui/EventTrigger.h"

namespace Engine::UI {

void EventTrigger::AddListener(EventTriggerType type,
                               const Vorn::Delegate<void(BaseEventData&)>& callback) {
    for (auto& entry : _triggers) {
        if (entry.eventID == type) {
            entry.callback->Add(callback);
            return;
        }
    }
    Entry entry;
    entry.eventID = type;
    entry.callback->Add(callback);
    _triggers.push_back(entry);
}

void EventTrigger::Fire(EventTriggerType type, BaseEventData& data) {
    // Works on a copy, so a callback may add entries without upsetting the loop; the copied
    // entries share their events.
    auto entries = _triggers;
    for (auto& entry : entries) {
        if (entry.eventID == type)
            entry.callback->Invoke(data);
    }
}

}  // namespace Engine::UI
