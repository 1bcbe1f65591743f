#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Delegate.h"
#include "binding/Stack.h"

namespace Engine {
class Object;
}

namespace Vorn::Framework::Lua {

// Native UI code reports its events to the scripts through the two handlers
// the scripts install here: one for events named by a string, one for
// numbered events. Delivery is synchronous; a failing handler is logged and
// the sender never sees it. Main thread only; no lock.
class LuaEventBridge {
public:
    using Any = Vorn::Script::Binding::ScriptValue;
    using StringEventHandler =
        Delegate<void(std::string, std::shared_ptr<Engine::Object>, Any, Any)>;
    using IntEventHandler = Delegate<void(std::int32_t, std::shared_ptr<Engine::Object>, Any, Any)>;

    static const std::shared_ptr<LuaEventBridge>& Instance();

    void SetStringEventHandler(StringEventHandler handler) {
        onReceiveEventHandler = std::move(handler);
    }
    void SetIntEventHandler(IntEventHandler handler) {
        onReceiveEventIntHandler = std::move(handler);
    }

    void SendToLuaEvent(const std::string& eventId, const std::shared_ptr<Engine::Object>& sender,
                        const Any& param, const Any& tag);
    void SendToLuaEvent(std::int32_t eventId, const std::shared_ptr<Engine::Object>& sender,
                        const Any& param, const Any& tag);

private:
    StringEventHandler onReceiveEventHandler;
    IntEventHandler onReceiveEventIntHandler;
};

}  // namespace Vorn::Framework::Lua
