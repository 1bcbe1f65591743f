#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

#include "base/Delegate.h"
#include "base/Event.h"

// Events sent by name with one untyped parameter: game code listens under an
// event name and any sender fires it without knowing the listeners.
// Main thread only.
namespace Vorn {

// The listeners of one event name.
class EventBase {
public:
    using Action = Delegate<void(const std::string& id, const std::any& param)>;

    explicit EventBase(std::string eventId);

    void AddEventListener(const Action& action);
    // Removes the last occurrence of `action`.
    void RemoveEventListener(const Action& action);
    // Calls the listeners in the order they were added with (id, param).
    void Fire(const std::any& param) const;

    const std::string& id() const { return _id; }
    std::size_t ListenerCount() const { return _actions.Count(); }

private:
    std::string _id;
    Event<const std::string&, const std::any&> _actions;
};

class EventMgr {
public:
    static EventMgr& Instance();

    void ListenEvent(const std::string& eventId, const EventBase::Action& action);
    void UnListenEvent(const std::string& eventId, const EventBase::Action& action);
    void SendEvent(const std::string& eventId, const std::any& param);
    // Kept for callers that ask for a later delivery: it delivers nothing.
    void SendEventNextFrame(const std::string& eventId, const std::any& param);
    void Update();

private:
    // Events stay in the map once made, even with no listener left.
    std::map<std::string, std::unique_ptr<EventBase>> _eventDict;
};

}  // namespace Vorn
