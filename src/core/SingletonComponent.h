#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "base/TypeName.h"
#include "engine/Behaviour.h"
#include "engine/SceneObject.h"

namespace Vorn {

// A component on its own persistent scene object, made on first use. Its
// users call Init() and Final() themselves. Main thread for creation.
template <class T>
class SingletonComponent : public Engine::Behaviour {
public:
    static std::shared_ptr<T> GetInstance() {
        if (Engine::Object::IsNull(_instance)) {
            std::lock_guard lock(syslock);
            if (Engine::Object::IsNull(_instance)) {
                auto object = Engine::SceneObject::Create(FullTypeName<T>());
                Engine::Object::DontDestroyOnLoad(object);
                _instance = object->template AddComponent<T>();
            }
        }
        return _instance;
    }

    virtual void Init() = 0;
    virtual void Final() = 0;

protected:
    static inline std::shared_ptr<T> _instance;
    static inline std::mutex syslock;
};

}  // namespace Vorn
