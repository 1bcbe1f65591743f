/*
 * Keeps one listener set per event name in a map and delivers each event straight away, inside
 * SendEvent. Listening creates the entry at the first registration, while removing and sending
 * only look it up, so an unknown name is ignored and adds nothing to the map. EventBase::Fire
 * passes the event's own id along with the parameter, which lets one listener serve several names.
 */
#include "core/EventMgr.h"

#include <utility>

namespace Vorn {

EventBase::EventBase(std::string eventId) : _id(std::move(eventId)) {}

void EventBase::AddEventListener(const Action& action) {
    _actions.Add(action);
}

void EventBase::RemoveEventListener(const Action& action) {
    _actions.Remove(action);
}

void EventBase::Fire(const std::any& param) const {
    _actions.Invoke(_id, param);
}

EventMgr& EventMgr::Instance() {
    static EventMgr instance;
    return instance;
}

void EventMgr::ListenEvent(const std::string& eventId, const EventBase::Action& action) {
    // For a new name operator[] inserts a null pointer; binding by reference lets the check below
    // fill that same map slot.
    auto& entry = _eventDict[eventId];
    if (!entry) {
        entry = std::make_unique<EventBase>(eventId);
    }
    entry->AddEventListener(action);
}

void EventMgr::UnListenEvent(const std::string& eventId, const EventBase::Action& action) {
    auto it = _eventDict.find(eventId);
    if (it != _eventDict.end()) {
        it->second->RemoveEventListener(action);
    }
}

void EventMgr::SendEvent(const std::string& eventId, const std::any& param) {
    auto it = _eventDict.find(eventId);
    if (it == _eventDict.end()) {
        return;
    }
    // Entries are never removed, so the reference outlives listeners that add names.
    EventBase& event = *it->second;
    if (event.ListenerCount() > 0) {
        event.Fire(param);
    }
}

void EventMgr::SendEventNextFrame(const std::string& /*eventId*/, const std::any& /*param*/) {}

void EventMgr::Update() {}

}  // namespace Vorn
