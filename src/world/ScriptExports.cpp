/*
 * Builds the script side of the town view by chaining registrations on the Lua state.
 * OpenWorldScriptExports registers the component types, then the gesture classes through
 * OpenGestures, then CameraMove under Town and the remaining components under a separate module
 * call. The names scripts use are the string literals, so renaming a C++ member leaves them alone,
 * while editing a string changes what scripts must write. Lambdas stand where an overload has to
 * be picked, a value converted, a static reached or a member offered for reading only.
 */
#include "world/ScriptExports.h"

#include "binding/Binding.h"
#include "engine/Transform.h"
#include "engine/input/PanGestureRecognizer.h"
#include "engine/input/RotateGestureRecognizer.h"
#include "engine/input/ScaleGestureRecognizer.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "world/CameraMove.h"
#include "world/GameSelection.h"
#include "world/Loading.h"
#include "world/MapTips.h"
#include "world/ParticlesFollow.h"
#include "world/WorldComponentTypes.h"

namespace Vorn {

namespace {

using namespace Engine;
using namespace Engine::Input;

// State and Enabled are declared on GestureRecognizer alone; the pan, scale and rotate classes
// name it as Base and add just their own members.
void OpenGestures(Vorn::Script::Binding::LuaState& state) {
    // The states go out as plain numbers, and the State property is cast to int the same way, so a
    // script can compare the two. A state added to the C++ enum needs an entry here, or scripts
    // get a number without a name.
    state.Module("Engine.Input")
        .Enum<int>("GestureRecognizerState",
                   {{"Possible", static_cast<int>(GestureRecognizerState::Possible)},
                    {"Began", static_cast<int>(GestureRecognizerState::Began)},
                    {"Executing", static_cast<int>(GestureRecognizerState::Executing)},
                    {"Ended", static_cast<int>(GestureRecognizerState::Ended)},
                    {"Cancelled", static_cast<int>(GestureRecognizerState::Cancelled)},
                    {"Failed", static_cast<int>(GestureRecognizerState::Failed)}})
        // State (read, a GestureRecognizerState number); Enabled (read/write)
        .Class<GestureRecognizer>("GestureRecognizer")
        .Property("State", [](const GestureRecognizer& g) { return static_cast<int>(g.State()); })
        .Property("Enabled", &GestureRecognizer::Enabled, &GestureRecognizer::SetEnabled)
        .Equality()
        .End()
        // DeltaX, DeltaY, FocusX, FocusY (read, pixels)
        .Class<PanGestureRecognizer>("PanGestureRecognizer")
        .Base<GestureRecognizer>()
        .Property("DeltaX", &PanGestureRecognizer::DeltaX)
        .Property("DeltaY", &PanGestureRecognizer::DeltaY)
        .Property("FocusX", &PanGestureRecognizer::FocusX)
        .Property("FocusY", &PanGestureRecognizer::FocusY)
        .End()
        // ScaleMultiplier (read); ZoomSpeed (read/write)
        .Class<ScaleGestureRecognizer>("ScaleGestureRecognizer")
        .Base<GestureRecognizer>()
        .Property("ScaleMultiplier", &ScaleGestureRecognizer::ScaleMultiplier)
        .Property("ZoomSpeed", &ScaleGestureRecognizer::ZoomSpeed,
                  &ScaleGestureRecognizer::SetZoomSpeed)
        .End()
        // RotationDegreesDelta, RotationRadiansDelta (read)
        .Class<RotateGestureRecognizer>("RotateGestureRecognizer")
        .Base<GestureRecognizer>()
        .Property("RotationDegreesDelta", &RotateGestureRecognizer::RotationDegreesDelta)
        .Property("RotationRadiansDelta", &RotateGestureRecognizer::RotationRadiansDelta)
        .End();
}

}  // namespace

// The using directives in the unnamed namespace above also work here, so Behaviour and
// UI::RectTransform are found in Engine without a prefix.
void OpenWorldScriptExports(Vorn::Script::Binding::LuaState& state) {
    RegisterWorldComponentTypes();
    OpenGestures(state);
    // The three gestures have a getter and no setter, so scripts can reach the recognisers but not
    // replace them through CameraMove.
    state
        .Module("Town")
        // Target, ZoomSpeed, RotateSpeed, Dampening, moveVelocity, moveAllow (read/write);
        // PanGesture, ScaleGesture, RotateGesture (read)
        .Class<Town::CameraMove>("CameraMove")
        .Base<Behaviour>()
        .Field("Target", &Town::CameraMove::Target)
        .Field("ZoomSpeed", &Town::CameraMove::ZoomSpeed)
        .Field("RotateSpeed", &Town::CameraMove::RotateSpeed)
        .Field("Dampening", &Town::CameraMove::Dampening)
        .Field("moveVelocity", &Town::CameraMove::moveVelocity)
        .Field("moveAllow", &Town::CameraMove::moveAllow)
        .Property("PanGesture", [](const Town::CameraMove& m) { return m.PanGesture; })
        .Property("ScaleGesture", [](const Town::CameraMove& m) { return m.ScaleGesture; })
        .Property("RotateGesture", [](const Town::CameraMove& m) { return m.RotateGesture; })
        .Equality()
        .End();

    // AddSelection is bound by member pointer, so reordering its C++ parameters changes what
    // scripts must pass. While MapTips.target is null the tip stays as it last was, since
    // LateUpdate returns early. EndLoading returns before the dissolve, which starts END_DELAY
    // seconds later.
    state
        .Module("")
        // GameSelection.Instance (read/write); AddSelection(id, transform, height, extend, r, g, b,
        // a), RemoveSelection(id), ClearAllSelections()
        .Class<GameSelection>("GameSelection")
        .Base<Behaviour>()
        .StaticProperty(
            "Instance", [] { return GameSelection::Instance; },
            [](std::shared_ptr<GameSelection> selection) {
                // Replacing Instance does not affect the markers, because Selections is static and
                // not tied to one object.
                GameSelection::Instance = std::move(selection);
            })
        .Method("AddSelection", &GameSelection::AddSelection)
        .Method("RemoveSelection", &GameSelection::RemoveSelection)
        .Method("ClearAllSelections", &GameSelection::ClearAllSelections)
        .Equality()
        .End()
        // target (read/write); WorldToScreenPoint(worldPosition) -> Vector3 in reference units
        .Class<MapTips>("MapTips")
        .Base<Behaviour>()
        .Field("target", &MapTips::target)
        .Method("WorldToScreenPoint", &MapTips::WorldToScreenPoint)
        .Equality()
        .End()
        // Play(), Play(rectTransform), SetTarget(rectTransform)
        .Class<ParticlesFollow>("ParticlesFollow")
        .Base<Behaviour>()
        .Method(
            "Play", [](ParticlesFollow& follow) { follow.Play(); },
            [](ParticlesFollow& follow, const std::shared_ptr<UI::RectTransform>& target) {
                // Play is overloaded, so a bare &ParticlesFollow::Play would be ambiguous; each
                // lambda picks one form.
                follow.Play(target);
            })
        .Method("SetTarget", &ParticlesFollow::SetTarget)
        .Equality()
        .End()
        // EndLoading(camera)
        .Class<Loading>("Loading")
        .Base<Behaviour>()
        .Method("EndLoading", &Loading::EndLoading)
        .Equality()
        .End();
}

}  // namespace Vorn
