#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

struct lua_State;

namespace Vorn::Script::Binding {

// What the binding knows of one native class: its script name, its registered
// bases and whether an instance still counts as alive. One record per C++ type
// for the process (ClassOf<T>); each state keeps its own metatable for it.
// Filled by registration on the main thread.
struct ClassInfo {
    struct BaseLink {
        const ClassInfo* base;
        void* (*upcast)(void*);
    };

    explicit ClassInfo(std::type_index t) : type(t) {}

    std::type_index type;
    std::string name;  // as scripts see it, "Vorn.Framework.Asset.BundleAssetRef"
    std::vector<BaseLink> bases;
    // Registered classes deriving from this one, with a checked downcast
    // (null when the object is not one), for objects whose exact type scripts do not know.
    std::vector<BaseLink> derived;
    // Empty: always alive. Takes a pointer to an instance of this class.
    std::function<bool(void*)> isAlive;
    // The class whose own test isAlive is (this one, or the base it inherits
    // the test from); null when instances are always alive.
    const ClassInfo* aliveOwner = nullptr;

    // `object` (an instance of this class) as an instance of `target`, or null
    // when `target` is not this class or one of its bases.
    void* CastTo(void* object, const ClassInfo* target) const {
        return target == this ? object : CastToBase(object, target);
    }
    void* CastToBase(void* object, const ClassInfo* target) const;
    bool DerivesFrom(const ClassInfo* target) const;
    bool IsAlive(void* object) const { return !isAlive || isAlive(object); }
};

// The userdata of every native object a script holds: its class and a shared
// hold on the instance (for value types, a copy of its own).
struct ObjectBox {
    static constexpr std::uint64_t MAGIC = 0x564f524e424f5831ull;  // "VORNBOX1"
    std::uint64_t magic = MAGIC;
    const ClassInfo* cls;
    std::shared_ptr<void> object;
    // The address that names the object for identity and for the push cache.
    const void* identity;
    // The object as an instance of cls->aliveOwner, found once, so the test
    // runs without walking the class's bases on every use.
    void* aliveTarget = nullptr;

    // Points the box at `object`, an instance of `klass`.
    void Hold(const ClassInfo* klass, std::shared_ptr<void> instance) {
        cls = klass;
        object = std::move(instance);
        aliveTarget = cls->aliveOwner ? cls->CastTo(object.get(), cls->aliveOwner) : nullptr;
    }
    // cls->IsAlive(object.get()), in one call.
    bool IsAlive() const {
        const ClassInfo* owner = cls->aliveOwner;
        if (!owner)
            return true;
        return aliveTarget ? owner->isAlive(aliveTarget) : cls->IsAlive(object.get());
    }
};

// Finds the ClassInfo of a polymorphic object's dynamic type, if one is registered.
const ClassInfo* FindClass(std::type_index type);
void RememberClass(ClassInfo* info);

template <class T>
ClassInfo& ClassOf() {
    static ClassInfo info(typeid(T));
    return info;
}

template <class Derived, class Base>
void* Upcast(void* object) {
    return static_cast<Base*>(static_cast<Derived*>(object));
}

template <class Derived, class Base>
void* Downcast(void* object) {
    if constexpr (std::is_polymorphic_v<Base>)
        return dynamic_cast<Derived*>(static_cast<Base*>(object));
    else
        return nullptr;
}

// The object box at `index`, or null for any other value (other libraries'
// userdata included).
ObjectBox* ToBox(lua_State* L, int index);

// Pushes a box for `object` of class `cls` (nil for an empty or dead object),
// reusing the userdata already made for the same identity while it lives.
// Raises InvalidOperationException when the class is not registered in this state.
// `cache` false (copies of values) makes a new userdata every time.
void PushObject(lua_State* L, const ClassInfo* cls, std::shared_ptr<void> object,
                const void* identity, bool cache);

// Pushes the userdata already made for `identity` when it was made for the
// object's own class `type` (nil when that object is dead) and returns true;
// pushes nothing and returns false otherwise, leaving the push to PushObject.
// Spares the common push of a known object the class lookups and the copy of
// its shared hold.
bool PushCachedObject(lua_State* L, const void* identity, std::type_index type);

// Called as a state closes: no later push may use what was remembered of it.
void ForgetPushCaches();

// Whether `cls` has a metatable in this state.
bool IsRegistered(lua_State* L, const ClassInfo* cls);

// The most derived class registered in this state that `object` (an instance
// of `cls`) is an instance of; moves `object` to point at it.
const ClassInfo* RefineClass(lua_State* L, const ClassInfo* cls, void*& object);

// Pushes the metatable of `cls` in this state, or nil.
void PushMetatable(lua_State* L, const ClassInfo* cls);

// The script-side name of the value at `index`, for error texts.
std::string TypeNameAt(lua_State* L, int index);

}  // namespace Vorn::Script::Binding
