#pragma once

#include <memory>
#include <typeinfo>
#include <unordered_map>

namespace Engine {

// dynamic_cast for the hot paths that ask every component of an object whether
// it is of a kind (GetComponent, event delivery, layout, raycasts). Whether a
// class converts to T never changes, so the answer is kept per concrete class
// and the costly failing casts (most of them) happen once per class; a
// succeeding one still casts. Each thread keeps its own answers.
template <class T, class From>
T* ComponentCast(From* object) {
    if (!object) return nullptr;
    thread_local std::unordered_map<const std::type_info*, bool> converts;
    const std::type_info* type = &typeid(*object);
    auto found = converts.find(type);
    if (found == converts.end()) found = converts.emplace(type, dynamic_cast<T*>(object) != nullptr).first;
    return found->second ? dynamic_cast<T*>(object) : nullptr;
}

template <class T, class From>
std::shared_ptr<T> ComponentCast(const std::shared_ptr<From>& object) {
    T* cast = ComponentCast<T>(object.get());
    return cast ? std::shared_ptr<T>(object, cast) : nullptr;
}

}  // namespace Engine
