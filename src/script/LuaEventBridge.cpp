#include "script/LuaEventBridge.h"

#include "binding/Invoke.h"
#include "engine/Debug.h"
#include "engine/Object.h"

namespace Vorn::Framework::Lua {

namespace {

// Hands one event to the handler. A handler made from a script function is
// called directly with the event's own values (the call keeps the function on
// the script stack, so it may install another handler while it runs); any
// other is copied first for the same reason and called through the callback.
template <class Id, class Handler>
void Deliver(const Handler& installed, const Id& eventId,
             const std::shared_ptr<Engine::Object>& sender, const LuaEventBridge::Any& param,
             const LuaEventBridge::Any& tag) {
    try {
        if (const auto* script = Vorn::Script::Binding::ScriptFunctionOf(installed)) {
            script->Call(eventId, sender, param, tag);
            return;
        }
        Handler handler = installed;
        handler(eventId, sender, param, tag);
    } catch (const std::exception& error) {
        Engine::Debug::LogException(error);
    }
}

}  // namespace

const std::shared_ptr<LuaEventBridge>& LuaEventBridge::Instance() {
    static const std::shared_ptr<LuaEventBridge> instance = std::make_shared<LuaEventBridge>();
    return instance;
}

void LuaEventBridge::SendToLuaEvent(const std::string& eventId,
                                    const std::shared_ptr<Engine::Object>& sender, const Any& param,
                                    const Any& tag) {
    if (!onReceiveEventHandler) {
        Engine::Debug::LogError("SendToLuaEvent handler is null");
        return;
    }
    Deliver(onReceiveEventHandler, eventId, sender, param, tag);
}

void LuaEventBridge::SendToLuaEvent(std::int32_t eventId,
                                    const std::shared_ptr<Engine::Object>& sender, const Any& param,
                                    const Any& tag) {
    if (!onReceiveEventIntHandler) {
        Engine::Debug::LogError("SendToLuaEventInt Handler is null");
        return;
    }
    Deliver(onReceiveEventIntHandler, eventId, sender, param, tag);
}

}  // namespace Vorn::Framework::Lua
