#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

class Prefab;
class SceneObject;
class Transform;

// Base of every engine object: a process-unique instance id, a name and a
// destroyed flag. Objects are held by std::shared_ptr; once destroyed, every
// holder sees the object as null (IsNull), scripts included. Main thread only.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::int32_t GetInstanceID() const { return _instanceId; }
    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    bool IsDestroyed() const { return _destroyed; }
    // "name (Type)".
    virtual std::string ToString() const;
    // The type's name as scripts and logs show it.
    virtual std::string TypeName() const;

    // Destroys the object at the end of the frame, or after `delay` seconds of
    // game time. Without a running player it is destroyed at once.
    static void Destroy(const std::shared_ptr<Object>& object, float delay = 0);
    static void DestroyImmediate(const std::shared_ptr<Object>& object);
    // Keeps a scene object (and everything below it) alive across scene changes.
    static void DontDestroyOnLoad(const std::shared_ptr<Object>& object);

    // A live copy of a prefab or of a scene-object tree, named with "(Clone)",
    // under `parent` or at the root of the active scene; its behaviours wake
    // once the whole copy is built. For a component, the copy's matching
    // component. Defined with the content code (SceneSerializer).
    static std::shared_ptr<SceneObject> Instantiate(
        const std::shared_ptr<Prefab>& original,
        const std::shared_ptr<Transform>& parent = nullptr);
    static std::shared_ptr<SceneObject> Instantiate(
        const std::shared_ptr<SceneObject>& original,
        const std::shared_ptr<Transform>& parent = nullptr);
    static std::shared_ptr<Object> Instantiate(const std::shared_ptr<Object>& original,
                                               const std::shared_ptr<Transform>& parent = nullptr);

    template <class T>
    static bool IsNull(const std::shared_ptr<T>& object) {
        return !object || object->IsDestroyed();
    }

protected:
    // Detaches the object from whatever holds it; called once, by destruction.
    virtual void OnDestroyObject() {}

private:
    friend class Player;
    void DestroyNow();

    std::int32_t _instanceId;
    std::string _name;
    bool _destroyed = false;
};

}  // namespace Engine
