#pragma once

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
    bool _enableCalled = false;  // OnEnable ran and OnDisable has not
};

}  // namespace Engine
