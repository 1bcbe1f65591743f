#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Vector3.h"

namespace Engine {
class Transform;
}

namespace Engine::Input {
class GestureRecognizer;
class PanGestureRecognizer;
class ScaleGestureRecognizer;
class RotateGestureRecognizer;
}  // namespace Engine::Input

namespace Town {

// The town camera rig under touch: pan, pinch and twist gestures add to
// velocities that move, zoom and turn `Target` each frame and then decay, so
// a flick coasts to rest. Height stays within 200..400. The fields are the
// scene's settings and the scripts' handles. Main thread only.
class CameraMove : public Engine::Behaviour {
public:
    static constexpr float MIN_HEIGHT = 200;
    static constexpr float MAX_HEIGHT = 400;

    std::shared_ptr<Engine::Transform> Target;
    float ZoomSpeed = 1;
    float RotateSpeed = 1;
    float Dampening = 0.95f;
    std::shared_ptr<Engine::Input::PanGestureRecognizer> PanGesture;
    std::shared_ptr<Engine::Input::ScaleGestureRecognizer> ScaleGesture;
    std::shared_ptr<Engine::Input::RotateGestureRecognizer> RotateGesture;
    Engine::Vector3 moveVelocity;
    bool moveAllow = true;
    float angularVelocity = 0;  // degrees per frame about the vertical axis
    Engine::Vector3 zoomVelocity;
    float SQRT2 = 1.4142135f;

    // Writes `text` with {0}, {1}... replaced by `args` to the log.
    static void DebugText(const std::string& text, const std::vector<std::string>& args = {});

    std::string TypeName() const override { return "CameraMove"; }
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void PanGestureCallback(const std::shared_ptr<Engine::Input::GestureRecognizer>& gesture);
    void ScaleGestureCallback(const std::shared_ptr<Engine::Input::GestureRecognizer>& gesture);
    void RotateGestureCallback(const std::shared_ptr<Engine::Input::GestureRecognizer>& gesture);
};

}  // namespace Town
