#include "world/WorldComponentTypes.h"

#include "engine/content/ComponentRegistry.h"
#include "world/CameraMove.h"
#include "world/MapTips.h"

namespace Vorn {

void RegisterWorldComponentTypes() {
    auto& registry = Engine::ComponentRegistry::Instance();
    registry.TryRegister<Town::CameraMove>("CameraMove", [](auto& b) {
        b.template Inherit<Engine::Behaviour>()
            .Field("Target", &Town::CameraMove::Target)
            .Field("ZoomSpeed", &Town::CameraMove::ZoomSpeed)
            .Field("RotateSpeed", &Town::CameraMove::RotateSpeed)
            .Field("Dampening", &Town::CameraMove::Dampening)
            .Field("moveAllow", &Town::CameraMove::moveAllow);
    });
    registry.TryRegister<MapTips>("MapTips", [](auto& b) {
        b.template Inherit<Engine::Behaviour>().Field("target", &MapTips::target);
    });
}

}  // namespace Vorn
