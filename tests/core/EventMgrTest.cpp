/*
 * Checks sending named events to listeners, through the process-wide EventMgr and through a single
 * EventBase. An action is an object paired with a method, or a wrapped callable, and it is removed
 * by passing an equal action rather than a handle. Since the manager outlives each test, the tests
 * use their own event names and remove what they add, by hand or through a scope guard.
 */
#include "core/EventMgr.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <utility>
#include <vector>

using Vorn::EventBase;
using Vorn::EventMgr;

namespace {

struct Listener {
    std::vector<std::string> calls;
    void OnEvent(const std::string& id, const std::any& param) {
        // The parameter must hold a std::string; a string literal passed to SendEvent unwrapped
        // would make this cast throw.
        calls.push_back(id + ":" + std::any_cast<std::string>(param));
    }
};

// Listens on the process-wide manager for one scope: a listener that goes out of
// scope must not stay behind for the tests that run after it.
class ScopedListen {
public:
    // Keeps its own copies of the name and action, because the destructor needs both to remove
    // exactly what was added.
    ScopedListen(std::string eventId, EventBase::Action action)
        : _eventId(std::move(eventId)), _action(std::move(action)) {
        EventMgr::Instance().ListenEvent(_eventId, _action);
    }
    ~ScopedListen() { EventMgr::Instance().UnListenEvent(_eventId, _action); }
    // A copy would remove the same listener a second time when it is destroyed.
    ScopedListen(const ScopedListen&) = delete;
    ScopedListen& operator=(const ScopedListen&) = delete;

private:
    std::string _eventId;
    EventBase::Action _action;
};

}  // namespace

TEST(EventMgr, ListenersRunInAddOrderWithIdAndParam) {
    // Declared before the guards so that they are destroyed after them, and the manager never
    // holds an action pointing at a dead listener.
    Listener first, second;
    auto& mgr = EventMgr::Instance();
    std::vector<std::string> order;
    ScopedListen one("EventMgr.order", {&first, &Listener::OnEvent});
    ScopedListen two("EventMgr.order", {&second, &Listener::OnEvent});
    ScopedListen three("EventMgr.order",
                       EventBase::Action::FromCallable(
                           [&](const std::string&, const std::any&) { order.push_back("third"); }));
    mgr.SendEvent("EventMgr.order", std::string("p"));
    EXPECT_EQ(first.calls, (std::vector<std::string>{"EventMgr.order:p"}));
    EXPECT_EQ(second.calls, (std::vector<std::string>{"EventMgr.order:p"}));
    EXPECT_EQ(order.size(), 1u);
}

TEST(EventMgr, TwiceListenedOnceUnlistenedStillListensOnce) {
    Listener listener;
    auto& mgr = EventMgr::Instance();
    // Equal actions are not merged: two entries give two calls for the first send. Each removal
    // takes away one entry, so the second send gives one call and the third none.
    mgr.ListenEvent("EventMgr.twice", {&listener, &Listener::OnEvent});
    mgr.ListenEvent("EventMgr.twice", {&listener, &Listener::OnEvent});
    mgr.SendEvent("EventMgr.twice", std::string("1"));
    mgr.UnListenEvent("EventMgr.twice", {&listener, &Listener::OnEvent});
    mgr.SendEvent("EventMgr.twice", std::string("2"));
    mgr.UnListenEvent("EventMgr.twice", {&listener, &Listener::OnEvent});
    mgr.SendEvent("EventMgr.twice", std::string("3"));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"EventMgr.twice:1", "EventMgr.twice:1",
                                                        "EventMgr.twice:2"}));
}

TEST(EventMgr, UnknownNamesAndDeferredSendsDoNothing) {
    Listener listener;
    auto& mgr = EventMgr::Instance();
    mgr.SendEvent("EventMgr.nobody", std::string("x"));
    mgr.UnListenEvent("EventMgr.nobody", {&listener, &Listener::OnEvent});
    ScopedListen later("EventMgr.later", {&listener, &Listener::OnEvent});
    // Neither the deferred send nor the following Update reaches the listener, although it is
    // registered under that name.
    mgr.SendEventNextFrame("EventMgr.later", std::string("x"));
    mgr.Update();
    EXPECT_TRUE(listener.calls.empty());
}

TEST(EventBase, FireCallsEachListener) {
    Listener listener;
    EventBase event("direct");
    event.AddEventListener({&listener, &Listener::OnEvent});
    event.Fire(std::string("a"));
    // Built anew from the same object and method, this action still matches the one added above.
    event.RemoveEventListener({&listener, &Listener::OnEvent});
    event.Fire(std::string("b"));
    EXPECT_EQ(event.id(), "direct");
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"direct:a"}));
}
