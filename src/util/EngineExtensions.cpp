/*
 * Implements the non-template helpers for components and transforms. The delayed calls are
 * coroutines started on the given behaviour, which test their remainder before each wait and so
 * call at once when nothing remains. The child sort relies on CompareNames for its order and then
 * writes that order back as sibling indices.
 */
#include "util/EngineExtensions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "engine/Application.h"
#include "engine/Coroutine.h"
#include "engine/Debug.h"
#include "engine/Screen.h"
#include "engine/Time.h"

namespace Vorn {

namespace {

// Parameters by value: the task's frame outlives the call that started it.
Engine::Coroutine WaitSecondsRoutine(float remaining, std::function<void()> del) {
    while (true) {
        if (remaining <= 0) {
            del();
            co_return;
        }
        // The starting frame's own time counts too: with 1 second to wait and frames of 0.5, the
        // remainder goes 1, 0.5, 0 and the call comes two frames after the start.
        remaining -= Engine::Time::deltaTime();
        co_await Engine::NextFrame{};
    }
}

Engine::Coroutine WaitFramesRoutine(int remaining, std::function<void()> del) {
    while (true) {
        if (remaining <= 0) {
            del();
            co_return;
        }
        // For 2 frames the count goes 2, 1, 0, with a wait after each step down, so the call comes
        // on the second frame after the start.
        --remaining;
        co_await Engine::NextFrame{};
    }
}

}  // namespace

void EngineExtensions::WaitForSecondsExt(const std::shared_ptr<Engine::Behaviour>& comp,
                                         float duration, std::function<void()> del) {
    comp->StartCoroutine(WaitSecondsRoutine(duration, std::move(del)));
}

void EngineExtensions::WaitForNextFramesExt(const std::shared_ptr<Engine::Behaviour>& comp,
                                            int frameCnt, std::function<void()> del) {
    comp->StartCoroutine(WaitFramesRoutine(frameCnt, std::move(del)));
}

void EngineExtensions::IdentityTransform(const std::shared_ptr<Engine::Transform>& parent,
                                         const std::shared_ptr<Engine::Transform>& target,
                                         bool /*checkParentChanged*/) {
    target->SetParent(parent);
    // Local values are relative to the parent, so they are set once the new parent is in place.
    target->SetLocalPosition(Engine::Vector3::zero());
    target->SetLocalRotation(Engine::Quaternion::identity());
    target->SetLocalScale(Engine::Vector3::one());
}

bool EngineExtensions::IsInScreen(const std::shared_ptr<Engine::Transform>& t) {
    return IsInScreen(t->position());
}

bool EngineExtensions::IsInScreen(Engine::Vector3 p) {
    // Integer halves: a width of 1281 gives 640. The comparison is strict, so a point at exactly
    // 640 is outside.
    int halfWidth = Engine::Screen::width() / 2;
    int halfHeight = Engine::Screen::height() / 2;
    return std::fabs(p.x) < static_cast<float>(halfWidth) &&
           std::fabs(p.y) < static_cast<float>(halfHeight);
}

void EngineExtensions::DestroyObject(const std::shared_ptr<Engine::Object>& obj, float delay) {
    if (!obj) {
        return;
    }
    if (Engine::Application::isPlaying()) {
        if (delay <= 0) {
            Engine::Object::Destroy(obj);
        } else {
            Engine::Object::Destroy(obj, delay);
        }
    } else {
        // The name must be read before the object is destroyed. `delay` has no effect on this
        // branch.
        Engine::Debug::Log(obj->name());
        Engine::Object::DestroyImmediate(obj);
    }
}

// Compares without case first, then by length, and looks at case only when both agree: "ab" comes
// before "ABC", and "abc" before "Abc".
int EngineExtensions::CompareNames(const std::string& a, const std::string& b) {
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    auto fold = [](unsigned char c) { return std::tolower(c); };
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        int left = fold(static_cast<unsigned char>(a[i]));
        int right = fold(static_cast<unsigned char>(b[i]));
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    // Equal but for case: the first letter that differs decides, lower case first.
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) {
            return std::islower(static_cast<unsigned char>(a[i])) ? -1 : 1;
        }
    }
    return 0;
}

void EngineExtensions::TransformSortChildsByName(const std::shared_ptr<Engine::Transform>& tf,
                                                 bool AscendingOrder) {
    // Works on its own list, since setting sibling indices reorders the children.
    std::vector<std::shared_ptr<Engine::Transform>> children = tf->children();
    std::stable_sort(children.begin(), children.end(),
                     [AscendingOrder](const auto& left, const auto& right) {
                         int order = CompareNames(left->name(), right->name());
                         // Both directions are strict, as stable_sort requires, so children with
                         // identical names keep their order. "b", "A", "a" becomes "a", "A", "b"
                         // ascending.
                         return AscendingOrder ? order < 0 : order > 0;
                     });
    // Going up from index 0 puts each child behind those already placed.
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->SetSiblingIndex(static_cast<int>(i));
    }
}

}  // namespace Vorn
