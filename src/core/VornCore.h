#pragma once

#include <memory>
#include <string_view>

#include "core/CallbackList.h"
#include "engine/Behaviour.h"

namespace Vorn {

// The framework's hub: one persistent component that hands each engine moment
// to the callbacks registered for it, in registration order, and hosts the
// framework's tasks. Subsystems with a per-frame pump register here instead of
// being components. Exceptions from callbacks are not caught here: they leave
// the dispatch and the engine logs them. Main thread only.
class VornCore : public Engine::Behaviour {
public:
    using Callback = Delegate<void()>;
    using FlagCallback = Delegate<void(bool)>;

    // Made on first use on its own scene object "VornCore", which survives scene changes.
    static std::shared_ptr<VornCore> Instance();

    void RegisterUpdate(const Callback& cb) { _ListOnUpdate.Register(cb); }
    void UnRegisterUpdate(const Callback& cb) { _ListOnUpdate.UnRegister(cb); }
    void RegisterLateUpdate(const Callback& cb) { _ListOnLateUpdate.Register(cb); }
    void UnRegisterLateUpdate(const Callback& cb) { _ListOnLateUpdate.UnRegister(cb); }
    void RegisterFixedUpdate(const Callback& cb) { _ListOnFixedUpdate.Register(cb); }
    void UnRegisterFixedUpdate(const Callback& cb) { _ListOnFixedUpdate.UnRegister(cb); }
    void RegisterOnApplicationQuit(const Callback& cb) { _ListOnApplicationQuit.Register(cb); }
    void UnRegisterOnApplicationQuit(const Callback& cb) { _ListOnApplicationQuit.UnRegister(cb); }
    void RegisterOnApplicationPause(const FlagCallback& cb) {
        _ListOnApplicationPause.Register(cb);
    }
    void UnRegisterOnApplicationPause(const FlagCallback& cb) {
        _ListOnApplicationPause.UnRegister(cb);
    }
    void RegisterOnApplicationFocus(const FlagCallback& cb) {
        _ListOnApplicationFocus.Register(cb);
    }
    void UnRegisterOnApplicationFocus(const FlagCallback& cb) {
        _ListOnApplicationFocus.UnRegister(cb);
    }

    // Starts a task hosted by the hub (it runs at once up to its first wait).
    Engine::CoroutineHandle StartTask(Engine::Coroutine task) {
        return StartCoroutine(std::move(task));
    }

    // One information line "#Vorn# {msg}".
    static void Log(std::string_view msg);
    static void Log(std::string_view tag, std::string_view msg);
    static bool IsPlaying() { return true; }

    std::string TypeName() const override { return "Vorn.VornCore"; }

    void Update() override { _ListOnUpdate.Dispatch(); }
    void LateUpdate() override { _ListOnLateUpdate.Dispatch(); }
    void FixedUpdate() override { _ListOnFixedUpdate.Dispatch(); }
    void OnApplicationQuit() override { _ListOnApplicationQuit.Dispatch(); }
    void OnApplicationPause(bool paused) override { _ListOnApplicationPause.Dispatch(paused); }
    void OnApplicationFocus(bool focused) override { _ListOnApplicationFocus.Dispatch(focused); }

private:
    static inline std::shared_ptr<VornCore> s_Instance;

    CallbackList<> _ListOnUpdate;
    CallbackList<> _ListOnLateUpdate;
    CallbackList<> _ListOnFixedUpdate;
    CallbackList<> _ListOnApplicationQuit;
    CallbackList<bool> _ListOnApplicationPause;
    CallbackList<bool> _ListOnApplicationFocus;
};

}  // namespace Vorn
