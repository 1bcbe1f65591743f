#pragma once

#include <any>
#include <memory>
#include <string>

#include "base/Delegate.h"

namespace Engine {
class Object;
}

namespace Vorn::Framework::UI {

// Where the UI's events leave for the scripts. The UI parts hand every event
// here as (event id, sender, param, tag); the script layer installs the
// handler that passes them on to the script event bridge, and tests install
// their own. A param or tag is empty, a native value (float, int32, bool,
// string, pointer event data) or a value the scripts set (a tag). A failing
// handler is logged and the sender goes on; without a handler the event is
// logged as lost. Main thread only.
class UIEventSink {
public:
    using Handler = Delegate<void(const std::string& eventId, const std::shared_ptr<Engine::Object>& sender,
                                  const std::any& param, const std::any& tag)>;

    static void SetHandler(Handler handler);
    static bool HasHandler();
    static void Send(const std::string& eventId, const std::shared_ptr<Engine::Object>& sender,
                     const std::any& param = {}, const std::any& tag = {});
};

}  // namespace Vorn::Framework::UI
