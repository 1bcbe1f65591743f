#include "ui/NestTemplate.h"

#include "engine/SceneObject.h"

namespace Vorn::Framework::UI {

void NestTemplate::Awake() {
    if (Engine::Object::IsNull(_nestTemplate) || !_instantiateTemplate) return;
    // Under this object with the template's own local values, then at its origin.
    auto copy = std::dynamic_pointer_cast<Engine::SceneObject>(Engine::Object::Instantiate(_nestTemplate, transform()));
    if (!copy) return;
    copy->transform()->SetLocalPosition({0, 0, 0});
    _instance = copy;
}

}  // namespace Vorn::Framework::UI
