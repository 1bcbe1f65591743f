#include "script/LuaEventBridge.h"

#include "engine/Debug.h"
#include "engine/Object.h"

namespace Vorn::Framework::Lua {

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
    // A copy: the handler may install another one while it runs.
    StringEventHandler handler = onReceiveEventHandler;
    try {
        handler(eventId, sender, param, tag);
    } catch (const std::exception& error) {
        Engine::Debug::LogException(error);
    }
}

void LuaEventBridge::SendToLuaEvent(std::int32_t eventId,
                                    const std::shared_ptr<Engine::Object>& sender, const Any& param,
                                    const Any& tag) {
    if (!onReceiveEventIntHandler) {
        Engine::Debug::LogError("SendToLuaEventInt Handler is null");
        return;
    }
    IntEventHandler handler = onReceiveEventIntHandler;
    try {
        handler(eventId, sender, param, tag);
    } catch (const std::exception& error) {
        Engine::Debug::LogException(error);
    }
}

}  // namespace Vorn::Framework::Lua
