/*
 * Turns pan, pinch and twist gestures into camera motion with inertia. The gesture callbacks move
 * nothing themselves: while a gesture executes they add to three shared velocities, and Update
 * applies these to the target, limits the height and lets them decay. The velocities are distances
 * and degrees per frame, so the callbacks scale by frame time and Update does not. OnEnable
 * creates and registers the recognisers, and OnDisable takes the same three out again.
 */
#include "world/CameraMove.h"

#include <cmath>
#include <optional>

#include "engine/Debug.h"
#include "engine/Quaternion.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/input/DeviceInfo.h"
#include "engine/input/GestureManager.h"
#include "engine/input/PanGestureRecognizer.h"
#include "engine/input/RotateGestureRecognizer.h"
#include "engine/input/ScaleGestureRecognizer.h"

namespace Town {

using Engine::Vector3;
using Engine::Input::GestureRecognizer;
using Engine::Input::GestureRecognizerState;

namespace {

// A pan step this long (squared, in world units) that is also more than
// √2 times the pending velocity is a finger landing far away, not a drag.
constexpr float JUMP_SQR = 400;
constexpr float PAN_GAIN = 400;
constexpr float PAN_REFERENCE_HEIGHT = 350;
constexpr float ZOOM_GAIN = 100;
constexpr float ROTATE_GAIN = 200;
constexpr float REST_SQR = 0.0001f;
constexpr float REST_ANGLE = 0.001f;

}  // namespace

// Copies the text through and swaps in an argument where braces hold digits alone and the index
// exists. Anything else stays as written: "a{0}{2}" with the single argument "x" logs "ax{2}".
// Inserted arguments are not scanned for braces again.
void CameraMove::DebugText(const std::string& text, const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            std::size_t close = text.find('}', i);
            if (close != std::string::npos && close > i + 1) {
                std::string index = text.substr(i + 1, close - i - 1);
                if (index.find_first_not_of("0123456789") == std::string::npos) {
                    std::size_t n = std::stoul(index);
                    if (n < args.size()) {
                        out += args[n];
                        i = close;
                        continue;
                    }
                }
            }
        }
        out += text[i];
    }
    Engine::Debug::Log(out);
}

void CameraMove::OnEnable() {
    if (!Target)
        Target = transform();
    PanGesture = std::make_shared<Engine::Input::PanGestureRecognizer>();
    ScaleGesture = std::make_shared<Engine::Input::ScaleGestureRecognizer>();
    RotateGesture = std::make_shared<Engine::Input::RotateGestureRecognizer>();

    // The recognisers may outlive this component in scripts' hands: the
    // callbacks hold it weakly.
    std::weak_ptr<CameraMove> self = std::static_pointer_cast<CameraMove>(shared_from_this());
    // The member pointer gives the callback its identity, while the call itself goes through the
    // weak pointer and does nothing once the component is gone.
    auto bind = [&](void (CameraMove::*method)(const std::shared_ptr<GestureRecognizer>&)) {
        return GestureRecognizer::StateCallback(
            Vorn::DelegateIdentity::Of(this, method),
            [self, method](const std::shared_ptr<GestureRecognizer>& g) {
                if (auto live = self.lock())
                    ((*live).*method)(g);
            });
    };
    PanGesture->SetStateUpdated(bind(&CameraMove::PanGestureCallback));
    ScaleGesture->SetStateUpdated(bind(&CameraMove::ScaleGestureCallback));
    RotateGesture->SetStateUpdated(bind(&CameraMove::RotateGestureCallback));

    auto& registry = Engine::Input::GestureManager::Instance();
    registry.AddGesture(PanGesture);
    registry.AddGesture(ScaleGesture);
    registry.AddGesture(RotateGesture);
    // One call for each pair of the three, so a two-finger move can pan, zoom and turn at once.
    PanGesture->AllowSimultaneousExecution(ScaleGesture);
    PanGesture->AllowSimultaneousExecution(RotateGesture);
    ScaleGesture->AllowSimultaneousExecution(RotateGesture);
}

void CameraMove::OnDisable() {
    auto& registry = Engine::Input::GestureManager::Instance();
    registry.RemoveGesture(PanGesture);
    registry.RemoveGesture(ScaleGesture);
    registry.RemoveGesture(RotateGesture);
}

void CameraMove::PanGestureCallback(const std::shared_ptr<GestureRecognizer>& gesture) {
    if (gesture->State() != GestureRecognizerState::Executing || Engine::Object::IsNull(Target))
        return;
    float height = Target->position().y;
    float yaw = Target->eulerAngles().y;
    Vector3 drag =
        Vector3::forward() * Engine::Input::DeviceInfo::PixelsToUnits(PanGesture->DeltaY()) +
        Vector3::right() * Engine::Input::DeviceInfo::PixelsToUnits(PanGesture->DeltaX());
    // The drag is turned by the yaw alone, so a pan step stays level whatever the camera's tilt.
    // The gain grows with height: 400 at height 350, about 229 at 200.
    Vector3 step = Engine::Quaternion::Euler(0, yaw, 0) * drag * Engine::Time::deltaTime() *
                   PAN_GAIN * (height / PAN_REFERENCE_HEIGHT);
    // From rest, a step longer than 20 units is dropped. A fast pan tolerates more: at a pending
    // velocity of 30 the bound is 450 squared, so a step of 21 (441) still counts and one of 22
    // (484) does not.
    if (step.sqrMagnitude() > JUMP_SQR && 0.5f * moveVelocity.sqrMagnitude() < step.sqrMagnitude())
        return;
    moveVelocity += step;
}

void CameraMove::ScaleGestureCallback(const std::shared_ptr<GestureRecognizer>& gesture) {
    if (gesture->State() != GestureRecognizerState::Executing || Engine::Object::IsNull(Target))
        return;
    float multiplier = ScaleGesture->ScaleMultiplier();
    float zoom = 0;
    // The reciprocal makes both directions equally strong: 1.25 gives +1.25 and 0.8 gives -1.25,
    // each times the recogniser's speed.
    if (multiplier > 1) {
        zoom = multiplier * ScaleGesture->ZoomSpeed();
    } else if (multiplier < 1) {
        zoom = -(1 / multiplier) * ScaleGesture->ZoomSpeed();
    }
    zoomVelocity += Target->forward() * zoom * Engine::Time::deltaTime() * ZoomSpeed * ZOOM_GAIN;
}

void CameraMove::RotateGestureCallback(const std::shared_ptr<GestureRecognizer>& gesture) {
    if (gesture->State() != GestureRecognizerState::Executing)
        return;
    angularVelocity += RotateGesture->RotationDegreesDelta() * Engine::Time::deltaTime() *
                       RotateSpeed * ROTATE_GAIN;
}

void CameraMove::Update() {
    // Clearing the velocities here means gestures made while movement is locked leave nothing to
    // coast on afterwards.
    if (!moveAllow) {
        moveVelocity = Vector3::zero();
        zoomVelocity = Vector3::zero();
        angularVelocity = 0;
        return;
    }
    if (Engine::Object::IsNull(Target))
        return;

    float height = Target->position().y;
    float next = height + zoomVelocity.y;
    std::optional<float> limit;
    if (next < MIN_HEIGHT) {
        limit = MIN_HEIGHT;
    } else if (next > MAX_HEIGHT) {
        limit = MAX_HEIGHT;
    }
    if (limit) {
        // A level zoom cannot be scaled onto a height; it stops instead.
        if (zoomVelocity.sqrMagnitude() > REST_SQR && zoomVelocity.y != 0) {
            // Scaling the whole vector keeps the zoom's direction while its height lands on the
            // limit: at height 210 with y at -40 the factor is 0.25, so y becomes -10.
            zoomVelocity *= (*limit - height) / zoomVelocity.y;
        } else {
            zoomVelocity = Vector3::zero();
        }
    }

    // Zooming or turning takes precedence and discards the pending pan. The pan is subtracted, so
    // the ground appears to follow the finger.
    if (std::fabs(angularVelocity) < 0.0001f && zoomVelocity.sqrMagnitude() < 0.00001f) {
        Target->SetPosition(Target->position() - moveVelocity);
    } else {
        moveVelocity = Vector3::zero();
    }

    Target->SetPosition(Target->position() + zoomVelocity);

    if (angularVelocity != 0) {
        // For a camera looking down at 45 degrees this is the point where its view meets height 0:
        // from 300 up, about 424 along the view.
        Vector3 pivot =
            Target->position() + Target->forward().normalized() * (SQRT2 * Target->position().y);
        Target->RotateAround(pivot, Vector3::up(), angularVelocity);
    }

    // Decay is per frame: at 0.95 a pan halves in about 14 frames, and a turn, damped twice, in
    // about 7. The cutoffs below end the endless tail, for movement at under 0.01 units a frame.
    moveVelocity *= Dampening;
    zoomVelocity *= Dampening;
    angularVelocity *= Dampening * Dampening;
    if (moveVelocity.sqrMagnitude() < REST_SQR)
        moveVelocity = Vector3::zero();
    if (zoomVelocity.sqrMagnitude() < REST_SQR)
        zoomVelocity = Vector3::zero();
    if (std::fabs(angularVelocity) < REST_ANGLE)
        angularVelocity = 0;
}

}  // namespace Town
