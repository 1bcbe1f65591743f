#pragma once

#include "binding/LuaRef.h"
#include "engine/Behaviour.h"

namespace Vorn::Script::Binding {

class LuaState;

// The per-frame looper: a component that fires the scripts' UpdateBeat,
// LateUpdateBeat and FixedUpdateBeat (Binding.Looper) at the engine's moments,
// and releases the handles other threads dropped. A failing beat is logged
// with its traceback and the frame goes on. Main thread only.
class LuaLooper : public Engine::Behaviour {
public:
    // Binds to a started state; the state must outlive the binding or be unbound first.
    void Bind(LuaState& state);
    void Unbind();

    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;

    std::string TypeName() const override { return "Vorn.Script.Binding.LuaLooper"; }

private:
    void Fire(const LuaFunction& function, int kind);

    LuaState* _state = nullptr;
    LuaFunction _update;
    LuaFunction _lateUpdate;
    LuaFunction _fixedUpdate;
};

}  // namespace Vorn::Script::Binding
