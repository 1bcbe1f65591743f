#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/Component.h"
#include "engine/Coroutine.h"

namespace Engine {

class RenderTexture;

// A component that receives the engine's moments and hosts tasks. The player
// calls, per behaviour: Awake (once, when first active), OnEnable / OnDisable
// (whenever it becomes active and enabled, or stops being so), Start (once,
// before its first Update), FixedUpdate, Update, LateUpdate and OnGUI each frame
// while active and enabled, the application moments, and OnDestroy. Tasks it
// hosts end when it is destroyed or its object is deactivated.
class Behaviour : public Component {
public:
    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    CoroutineHandle StartCoroutine(Coroutine routine);
    void StopCoroutine(const CoroutineHandle& handle) { handle.Stop(); }
    void StopAllCoroutines();

    std::string TypeName() const override { return "Behaviour"; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGUI() {}
    // On a camera's object: after the camera rendered into `source`; an image
    // effect writes `destination` (null: the screen).
    virtual void OnRenderImage(const std::shared_ptr<RenderTexture>& /*source*/,
                               const std::shared_ptr<RenderTexture>& /*destination*/) {}
    // True for image effects (behaviours that override OnRenderImage): only
    // cameras carrying one draw a picture every frame.
    virtual bool IsImageEffect() const { return false; }
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // The per-frame moments a type overrides: the player walks, each frame, only
    // the behaviours that have the moment, so idle ones cost nothing per frame.
    enum Moment : std::uint8_t {
        FIXED_UPDATE = 1,
        UPDATE = 2,
        LATE_UPDATE = 4,
        ON_GUI = 8,
        ALL_MOMENTS = 15
    };
    template <class T>
    static constexpr std::uint8_t MomentsOf() {
        // &T::Update names Behaviour's own member unless a class on the way to T
        // declares it again.
        using Own = void (Behaviour::*)();
        std::uint8_t moments = 0;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), Own>)
            moments |= FIXED_UPDATE;
        if constexpr (!std::is_same_v<decltype(&T::Update), Own>)
            moments |= UPDATE;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), Own>)
            moments |= LATE_UPDATE;
        if constexpr (!std::is_same_v<decltype(&T::OnGUI), Own>)
            moments |= ON_GUI;
        return moments;
    }

protected:
    void OnDestroyObject() override;

private:
    friend class Player;
    friend class SceneObject;
    // Runs Awake and OnEnable as the object's activation asks.
    void Activate();
    void Deactivate();

    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enableCalled = false;           // OnEnable ran and OnDisable has not
    std::uint8_t _moments = ALL_MOMENTS;  // set from the type by AddComponent
};

}  // namespace Engine
