#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/Vector3.h"

// Helpers on components and transforms: delayed calls hosted by a behaviour,
// re-parenting, screen tests, destruction and child searches. Main thread only.
namespace Vorn {

class EngineExtensions {
public:
    // Calls `del` on the first frame at which the frames' scaled times add up to
    // `duration`; at once, inside the call, for a duration of 0 or less.
    static void WaitForSecondsExt(const std::shared_ptr<Engine::Behaviour>& comp, float duration,
                                  std::function<void()> del);
    // Calls `del` after `frameCnt` frames; at once, inside the call, for 0 or less.
    static void WaitForNextFramesExt(const std::shared_ptr<Engine::Behaviour>& comp, int frameCnt,
                                     std::function<void()> del);
    // Makes `target` a child of `parent` at the parent's origin, unrotated and
    // unscaled. `checkParentChanged` is accepted for callers and has no effect.
    static void IdentityTransform(const std::shared_ptr<Engine::Transform>& parent,
                                  const std::shared_ptr<Engine::Transform>& target,
                                  bool checkParentChanged = false);
    // Within half the screen's size of the origin in x and y (z ignored).
    static bool IsInScreen(const std::shared_ptr<Engine::Transform>& t);
    static bool IsInScreen(Engine::Vector3 p);
    // While the game runs: destroyed now (delay <= 0) or after `delay` seconds.
    // Outside it (tools) the name is logged and the object destroyed at once.
    static void DestroyObject(const std::shared_ptr<Engine::Object>& obj, float delay = 0);
    // Orders the children by name, case-insensitively first, lower case before
    // upper case on ties.
    static void TransformSortChildsByName(const std::shared_ptr<Engine::Transform>& tf,
                                          bool AscendingOrder = true);

    // Depth first, parent before children, children in order: the T of each
    // transform that has one (inactive ones included).
    template <class T>
    static std::vector<std::shared_ptr<T>> FindAllChild(
        const std::shared_ptr<Engine::Transform>& trans) {
        std::vector<std::shared_ptr<T>> result;
        FindChilds<T>(trans, result);
        return result;
    }

    template <class T>
    static void FindChilds(const std::shared_ptr<Engine::Transform>& trans,
                           std::vector<std::shared_ptr<T>>& result) {
        if (Engine::Object::IsNull(trans)) {
            return;
        }
        if (auto component = trans->GetComponent<T>()) {
            result.push_back(std::move(component));
        }
        for (const auto& child : trans->children()) {
            FindChilds<T>(child, result);
        }
    }

    // The object's T (enabled again when it is a disabled behaviour), or a new one.
    template <class T>
    static std::shared_ptr<T> UniqueAddComponent(const std::shared_ptr<Engine::SceneObject>& obj) {
        if (auto existing = obj->GetComponent<T>()) {
            if constexpr (std::is_base_of_v<Engine::Behaviour, T>) {
                if (!existing->enabled()) {
                    existing->SetEnabled(true);
                }
            }
            return existing;
        }
        return obj->AddComponent<T>();
    }

    // The ordering TransformSortChildsByName uses; negative, zero or positive.
    static int CompareNames(const std::string& a, const std::string& b);
};

}  // namespace Vorn
