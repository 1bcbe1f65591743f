#include "core/VornCore.h"

#include <string>

#include "engine/Debug.h"
#include "engine/SceneObject.h"

namespace Vorn {

std::shared_ptr<VornCore> VornCore::Instance() {
    // A hub that died with its player (tests run several) is made anew.
    if (Engine::Object::IsNull(s_Instance)) {
        auto object = Engine::SceneObject::Create("VornCore");
        Engine::Object::DontDestroyOnLoad(object);
        s_Instance = object->AddComponent<VornCore>();
    }
    return s_Instance;
}

void VornCore::Log(std::string_view msg) {
    Engine::Debug::Log("#Vorn# " + std::string(msg));
}

void VornCore::Log(std::string_view, std::string_view) {}

}  // namespace Vorn
