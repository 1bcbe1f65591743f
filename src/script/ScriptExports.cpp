/*
 * Opens the script-facing API on one Lua state. OpenScriptExports hands the state first to the
 * util, filesystem, network and asset layers, then adds its own two groups: the native callback
 * constructors under "System", and the event bridge and updater classes under
 * "Vorn.Framework.Lua". The helpers here keep no state of their own; they only describe names and
 * signatures to the binding layer.
 */
#include "script/ScriptExports.h"

#include "asset/ScriptExports.h"
#include "binding/Binding.h"
#include "engine/Object.h"
#include "filesystem/ScriptExports.h"
#include "network/ScriptExports.h"
#include "script/LuaEventBridge.h"
#include "script/LuaUpdater.h"
#include "util/ScriptExports.h"

namespace Vorn::Framework::Lua {

namespace {

using Vorn::Script::Binding::ByteString;
using Vorn::Script::Binding::LuaFunction;
using Vorn::Script::Binding::LuaState;
using Vorn::Script::Binding::ModuleBuilder;
using Vorn::Script::Binding::RegisterDelegate;
using Vorn::Script::Binding::ScriptValue;
using ObjectPtr = std::shared_ptr<Engine::Object>;

// System.<Name>(fn): a native callback of that type made from a script function.
void OpenCallbackConstructors(LuaState& state) {
    // One module builder takes all the delegates, so they end up side by side in the same script
    // module. Each call pairs a C++ signature with the name scripts use, and the two must change
    // together: Comparison_int, for example, takes two 32-bit integers and returns a third.
    ModuleBuilder system = state.Module("System");
    RegisterDelegate<void()>(system, "Action");
    RegisterDelegate<bool(std::int32_t)>(system, "Predicate_int");
    RegisterDelegate<void(std::int32_t)>(system, "Action_int");
    RegisterDelegate<std::int32_t(std::int32_t, std::int32_t)>(system, "Comparison_int");
    // In a Func name the last part is the result: Func_int_int takes an int and returns an int,
    // while Func_bool takes nothing and returns a bool.
    RegisterDelegate<std::int32_t(std::int32_t)>(system, "Func_int_int");
    RegisterDelegate<void(bool)>(system, "Action_bool");
    RegisterDelegate<bool()>(system, "Func_bool");
    RegisterDelegate<void(bool, float, ScriptValue)>(system, "Action_bool_float_object");
    RegisterDelegate<void(std::exception_ptr)>(system, "Action_System_Exception");
    RegisterDelegate<void(std::string, ObjectPtr, ScriptValue)>(
        system, "Action_string_Engine_Object_object");
    RegisterDelegate<void(ObjectPtr, ScriptValue)>(system, "Action_Engine_Object_object");
    RegisterDelegate<void(ByteString)>(system, "Action_ByteString");
    RegisterDelegate<void(std::string, ObjectPtr, ScriptValue, ScriptValue)>(
        system, "Action_string_Engine_Object_object_object");
    RegisterDelegate<void(std::int32_t, ObjectPtr, ScriptValue, ScriptValue)>(
        system, "Action_int_Engine_Object_object_object");
}

void OpenLuaClasses(LuaState& state) {
    using Bridge = LuaEventBridge;
    // One chain describes both classes; End() finishes the bridge so that the updater can be added
    // to the same module.
    state
        .Module("Vorn.Framework.Lua")
        // LuaEventBridge.Instance; bridge:SendToLuaEvent(id, sender, param, tag) with a
        // string or number id; SetStringEventHandler(fn), SetIntEventHandler(fn).
        .Class<Bridge>("LuaEventBridge")
        .StaticProperty("Instance", [] { return Bridge::Instance(); })
        .Method(
            "SendToLuaEvent",
            [](Bridge& self, const std::string& id, const ObjectPtr& sender,
               const ScriptValue& param,
               const ScriptValue& tag) { self.SendToLuaEvent(id, sender, param, tag); },
            [](Bridge& self, std::int32_t id, const ObjectPtr& sender, const ScriptValue& param,
               const ScriptValue& tag) { self.SendToLuaEvent(id, sender, param, tag); })
        .Method("SetStringEventHandler", &Bridge::SetStringEventHandler)
        .Method("SetIntEventHandler", &Bridge::SetIntEventHandler)
        .End()
        // LuaUpdater.Init(onUpdate, onLateUpdate)
        .Class<LuaUpdater>("LuaUpdater")
        .StaticMethod("Init",
                      [](LuaFunction onUpdate, LuaFunction onLateUpdate) {
                          // The wrapper holds both functions by value and moves them on, so Init
                          // takes them over without a further copy.
                          LuaUpdater::Init(std::move(onUpdate), std::move(onLateUpdate));
                      })
        .End();
}

}  // namespace

void OpenScriptExports(LuaState& state) {
    Vorn::OpenUtilScriptExports(state);
    Vorn::Core::FileSystem::OpenFileSystemScriptExports(state);
    Vorn::Framework::Network::OpenNetworkScriptExports(state);
    Vorn::Framework::Asset::OpenAssetScriptExports(state);
    OpenCallbackConstructors(state);
    OpenLuaClasses(state);
}

}  // namespace Vorn::Framework::Lua
