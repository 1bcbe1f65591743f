/*
 * Keeps one process-wide handler and passes each UI event to it, logging instead of failing when
 * it is missing or throws.
 */
#include "ui/UIEventSink.h"

#include <exception>

#include "engine/Debug.h"

namespace Vorn::Framework::UI {

namespace {

// A function-local static is built on first use, so a handler can be installed even during static
// initialisation.
UIEventSink::Handler& Installed() {
    static UIEventSink::Handler handler;
    return handler;
}

}  // namespace

void UIEventSink::SetHandler(Handler handler) { Installed() = std::move(handler); }

bool UIEventSink::HasHandler() { return static_cast<bool>(Installed()); }

void UIEventSink::Send(const std::string& eventId, const std::shared_ptr<Engine::Object>& sender, const std::any& param,
                       const std::any& tag) {
    // A copy: the handler may replace itself while it runs.
    Handler handler = Installed();
    if (!handler) {
        Engine::Debug::LogError("SendToLuaEvent handler is null");
        return;
    }
    try {
        handler(eventId, sender, param, tag);
    } catch (const std::exception& error) {
        // Logged and swallowed here, so the widget that raised the event carries on.
        Engine::Debug::LogException(error);
    }
}

}  // namespace Vorn::Framework::UI
