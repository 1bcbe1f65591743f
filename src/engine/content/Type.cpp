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
    // Scripts and files name scene objects as the engine's other name has them.
    if (type == typeid(SceneObject))
        return "GameObject";
    return Vorn::ShortTypeName(type);
}

bool IsSceneObjectLike(const Object& object) {
    return dynamic_cast<const SceneObject*>(&object) != nullptr ||
           dynamic_cast<const Prefab*>(&object) != nullptr;
}

}  // namespace Engine
