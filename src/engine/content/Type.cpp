#include "engine/content/Type.h"

#include <typeinfo>

#include "base/TypeName.h"
#include "engine/SceneObject.h"
#include "engine/content/Prefab.h"

namespace Engine {

bool Type::IsAssignableFrom(const Type& other) const {
    for (const Type* type = &other; type; type = type->_base) {
        if (type == this)
            return true;
    }
    return false;
}

std::string Type::ShortName(const std::type_info& type) {
    std::string name = Vorn::Demangle(type);
    if (name == "Engine::SceneObject")
        return "GameObject";
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

bool IsSceneObjectLike(const Object& object) {
    return dynamic_cast<const SceneObject*>(&object) != nullptr ||
           dynamic_cast<const Prefab*>(&object) != nullptr;
}

}  // namespace Engine
