#pragma once

#include <memory>

#include "engine/Behaviour.h"

namespace Engine {
class SceneObject;
}

namespace Vorn::Framework::UI {

// Holds a nested object template (a prefab or an object) and, unless told
// not to, puts an instance of it under itself at its origin when created.
// Window elements of kind NESTTEMPLATE refer to it. Main thread only.
class NestTemplate : public Engine::Behaviour {
public:
    std::shared_ptr<Engine::Object> nestTemplate() const { return _nestTemplate; }
    void SetNestTemplate(std::shared_ptr<Engine::Object> original) { _nestTemplate = std::move(original); }
    bool InstantiateTemplate() const { return _instantiateTemplate; }
    void SetInstantiateTemplate(bool value) { _instantiateTemplate = value; }
    std::shared_ptr<Engine::SceneObject> instantiateObject() const { return _instance.lock(); }

    std::string TypeName() const override { return "NestTemplate"; }
    void Awake() override;

private:
    std::shared_ptr<Engine::Object> _nestTemplate;
    bool _instantiateTemplate = true;
    std::weak_ptr<Engine::SceneObject> _instance;
};

}  // namespace Vorn::Framework::UI
