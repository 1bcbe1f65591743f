/*
 * Fills the engine's component registry with the town view's behaviours, giving each a type name
 * and a list of field names bound to member pointers. The single function fetches the shared
 * registry and hands it one builder callback per type; each callback starts from Engine::Behaviour
 * and then chains the type's own fields. The names are plain strings, separate from the C++
 * identifiers, so renaming a member leaves the registered name as it was until its string is
 * edited too.
 */
#include "world/WorldComponentTypes.h"

#include "engine/audio/AudioSource.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Prefab.h"
#include "engine/content/Sprite.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "world/BuildBuildingFX.h"
#include "world/CameraFollow.h"
#include "world/CameraMove.h"
#include "world/CarPath.h"
#include "world/DisplaySingleFrame.h"
#include "world/GameSelection.h"
#include "world/Loading.h"
#include "world/MapTips.h"
#include "world/NodeScript.h"
#include "world/ParticlesFollow.h"
#include "world/PixelFilter.h"

namespace Vorn {

// Every component of the town view, with the fields a prefab or a scene sets.
// Working state that the components fill themselves (sampled path points, the
// particle buffer, bounds taken at Begin) is left out.
void RegisterWorldComponentTypes() {
    // Bound by reference, so the entries go into the shared registry and not into a copy that ends
    // with the function.
    auto& registry = Engine::ComponentRegistry::Instance();
    // This component lives in the Town namespace, but its registered name carries no qualifier.
    registry.TryRegister<Town::CameraMove>("CameraMove", [](auto& b) {
        // The lambda is generic, so the type of b is only known when it is instantiated. The
        // template keyword tells the parser that Inherit is a template; without it the < would
        // read as a comparison.
        b.template Inherit<Engine::Behaviour>()
            .Field("Target", &Town::CameraMove::Target)
            .Field("ZoomSpeed", &Town::CameraMove::ZoomSpeed)
            .Field("RotateSpeed", &Town::CameraMove::RotateSpeed)
            .Field("Dampening", &Town::CameraMove::Dampening)
            .Field("moveAllow", &Town::CameraMove::moveAllow);
    });
    registry.TryRegister<MapTips>("MapTips", [](auto& b) {
        // Field names keep the case of their member: target here and in CameraFollow, but Target
        // in CameraMove and ParticlesFollow.
        b.template Inherit<Engine::Behaviour>().Field("target", &MapTips::target);
    });
    registry.TryRegister<GameSelection>("GameSelection", [](auto& b) {
        b.template Inherit<Engine::Behaviour>().Field("markerTemplate",
                                                      &GameSelection::markerTemplate);
    });
    registry.TryRegister<PixelFilter>("PixelFilter", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("size", &PixelFilter::size)
            .Field("shader", &PixelFilter::shader)
            .Field("material", &PixelFilter::material);
    });
    registry.TryRegister<Loading>("Loading", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("filter", &Loading::filter)
            .Field("image", &Loading::image)
            .Field("cam", &Loading::cam)
            .Field("exitTime", &Loading::exitTime)
            .Field("remainTime", &Loading::remainTime)
            .Field("ending", &Loading::ending);
    });
    registry.TryRegister<BuildBuildingFX>("BuildBuildingFX", [](auto& b) {
        // The string "circuar_smoke" repeats the member's spelling letter for letter. Changing the
        // string changes the name that the stored data has to use, even if the member stays as it
        // is.
        b.template Inherit<Engine::Behaviour>()
            .Field("circuar_smoke", &BuildBuildingFX::circuar_smoke)
            .Field("up_smoke", &BuildBuildingFX::up_smoke)
            .Field("floaters", &BuildBuildingFX::floaters)
            .Field("scaffold", &BuildBuildingFX::scaffold)
            .Field("sound", &BuildBuildingFX::sound)
            .Field("exit_speed", &BuildBuildingFX::exit_speed)
            .Field("exiting", &BuildBuildingFX::exiting);
    });
    registry.TryRegister<CameraFollow>("CameraFollow", [](auto& b) {
        // Only the X and Z offsets are fields; there is no entry for a Y offset.
        b.template Inherit<Engine::Behaviour>()
            .Field("target", &CameraFollow::target)
            .Field("XOffset", &CameraFollow::XOffset)
            .Field("ZOffset", &CameraFollow::ZOffset);
    });
    registry.TryRegister<ParticlesFollow>("ParticlesFollow", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("Target", &ParticlesFollow::Target)
            .Field("par", &ParticlesFollow::par)
            .Field("parRenderer", &ParticlesFollow::parRenderer)
            .Field("speed", &ParticlesFollow::speed);
    });
    registry.TryRegister<DisplaySingleFrame>("DisplaySingleFrame", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("AllSprites", &DisplaySingleFrame::AllSprites)
            .Field("image", &DisplaySingleFrame::image);
    });
    registry.TryRegister<NodeScript>("NodeScript", [](auto& b) {
        // Every value here is set per node, while the settings that hold for the whole path, such
        // as Repeat and SingleSpeed, are registered with CarPath.
        b.template Inherit<Engine::Behaviour>()
            .Field("CurvePoint", &NodeScript::CurvePoint)
            .Field("StopPoint", &NodeScript::StopPoint)
            .Field("SmoothStopping", &NodeScript::SmoothStopping)
            .Field("StopTime", &NodeScript::StopTime)
            .Field("EntryDistance", &NodeScript::EntryDistance)
            .Field("ExitDistance", &NodeScript::ExitDistance)
            .Field("Speed", &NodeScript::Speed)
            .Field("BefNode", &NodeScript::BefNode)
            .Field("AftNode", &NodeScript::AftNode)
            .Field("CurveStartPoint", &NodeScript::CurveStartPoint)
            .Field("CurveEndPoint", &NodeScript::CurveEndPoint)
            .Field("Car", &NodeScript::Car);
    });
    registry.TryRegister<CarPath>("CarPath", [](auto& b) {
        // SampledRotation is registered as a field in its own right; the sampled points themselves
        // have no entry, in line with the rule above the function.
        b.template Inherit<Engine::Behaviour>()
            .Field("Nodes", &CarPath::Nodes)
            .Field("RotationSpeed", &CarPath::RotationSpeed)
            .Field("NumberOfTurnPoints", &CarPath::NumberOfTurnPoints)
            .Field("NodeThreshold", &CarPath::NodeThreshold)
            .Field("Repeat", &CarPath::Repeat)
            .Field("ReverseDirections", &CarPath::ReverseDirections)
            .Field("SingleSpeedForAllNodes", &CarPath::SingleSpeedForAllNodes)
            .Field("SingleSpeed", &CarPath::SingleSpeed)
            .Field("NodeParent", &CarPath::NodeParent)
            .Field("SampledRotation", &CarPath::SampledRotation)
            .Field("OriginalSpeed", &CarPath::OriginalSpeed);
    });
}

}  // namespace Vorn
