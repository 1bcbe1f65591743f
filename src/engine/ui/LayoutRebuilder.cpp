/*
 * Queues the rects whose layout is out of date and rebuilds them together. MarkLayoutForRebuild
 * climbs to the outermost rect that the change can affect and queues that one once; PerformUpdate
 * then rebuilds the queued roots, outer ones first. A rebuild walks the tree four times,
 * calculating and then setting widths before it does the same for heights. The queue is one shared
 * static without a lock, so marks and passes belong on a single thread.
 */
#include "engine/ui/LayoutRebuilder.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/SceneObject.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/RectTransform.h"

namespace Engine::UI {

namespace {

struct Queue {
    std::vector<std::weak_ptr<RectTransform>> roots;
    std::vector<std::weak_ptr<RectTransform>> later;  // rects to mark once the running pass is over
    bool performing = false;
};

Queue& Pending() {
    static Queue queue;
    return queue;
}

bool IsActiveComponent(const Component& component) {
    auto behaviour = ComponentCast<const Behaviour>(&component);
    // Components that aren't Behaviours can't be switched off, so they count as active.
    return behaviour ? behaviour->isActiveAndEnabled() : true;
}

template <class I>
std::vector<I*> ActiveOf(const RectTransform& rect) {
    // The pointers are borrowed from the object's components and are good only while those stay
    // attached.
    std::vector<I*> found;
    auto owner = rect.sceneObject();
    if (!owner) return found;
    for (const auto& component : owner->components()) {
        auto typed = ComponentCast<I>(component.get());
        if (typed && IsActiveComponent(*component)) found.push_back(typed);
    }
    return found;
}

template <class I>
bool HasActive(const RectTransform& rect) {
    auto owner = rect.sceneObject();
    if (!owner) return false;
    for (const auto& component : owner->components()) {
        if (ComponentCast<I>(component.get()) && IsActiveComponent(*component)) return true;
    }
    return false;
}

std::vector<std::shared_ptr<RectTransform>> RectChildren(const RectTransform& rect) {
    std::vector<std::shared_ptr<RectTransform>> children;
    for (const auto& child : rect.children()) {
        if (auto r = ComponentCast<RectTransform>(child)) children.push_back(std::move(r));
    }
    return children;
}

// Sizes are reported children first: a parent's size depends on its children's.
void Calculate(const RectTransform& rect, const std::function<void(ILayoutElement&)>& action) {
    auto elements = ActiveOf<ILayoutElement>(rect);
    // A rect with neither an element nor a group ends the walk, so elements further below it
    // aren't calculated from this root.
    if (elements.empty() && !HasActive<ILayoutGroup>(rect)) return;
    for (const auto& child : RectChildren(rect)) Calculate(*child, action);
    for (auto* element : elements) action(*element);
}

// Rects are set parents first: a child's rect depends on its parent's. A rect
// without controllers ends the walk; controllers below it form roots of their own.
void Control(const RectTransform& rect, const std::function<void(ILayoutController&)>& action) {
    auto controllers = ActiveOf<ILayoutController>(rect);
    if (controllers.empty()) return;
    // Controllers that size their own rect go first, so those that place the children find its new
    // size.
    for (auto* controller : controllers) {
        if (ComponentCast<ILayoutSelfController>(controller)) action(*controller);
    }
    for (auto* controller : controllers) {
        if (!ComponentCast<ILayoutSelfController>(controller)) action(*controller);
    }
    for (const auto& child : RectChildren(rect)) Control(*child, action);
}

void Rebuild(const RectTransform& root) {
    Calculate(root, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); });
    Control(root, [](ILayoutController& c) { c.SetLayoutHorizontal(); });
    // Heights wait until the widths are set, because a height may depend on the width, as with
    // wrapped text.
    Calculate(root, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); });
    Control(root, [](ILayoutController& c) { c.SetLayoutVertical(); });
}

int Depth(const Transform& transform) {
    int depth = 0;
    for (auto p = transform.parent(); p; p = p->parent()) ++depth;
    return depth;
}

}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild(const std::shared_ptr<RectTransform>& rect) {
    if (Object::IsNull(rect) || Object::IsNull(rect->sceneObject())) return;
    std::shared_ptr<RectTransform> root = rect;
    for (auto parent = ComponentCast<RectTransform>(rect->parent()); parent;
         parent = ComponentCast<RectTransform>(parent->parent())) {
        // The climb stops at the first parent without an active group. With groups on A and B in A
        // > B > C, a change in C queues A.
        if (!HasActive<ILayoutGroup>(*parent)) break;
        root = parent;
    }
    // No group above and no controller on the rect itself means that a rebuild would set nothing.
    if (root == rect && !HasActive<ILayoutController>(*rect)) return;
    auto& roots = Pending().roots;
    for (const auto& weak : roots) {
        // Roots stay listed until the pass ends, so marking one that was already rebuilt in this
        // pass has no effect; MarkLayoutForNextRebuild is there for that case.
        if (weak.lock() == root) return;
    }
    roots.push_back(root);
}

void LayoutRebuilder::MarkLayoutForNextRebuild(const std::shared_ptr<RectTransform>& rect) {
    if (!Pending().performing) {
        MarkLayoutForRebuild(rect);
        return;
    }
    if (!Object::IsNull(rect)) Pending().later.push_back(rect);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(const std::shared_ptr<RectTransform>& rect) {
    if (Object::IsNull(rect)) return;
    // Works at once and from this very rect, without climbing to a root. The queue isn't touched,
    // so a waiting entry is still rebuilt later.
    Rebuild(*rect);
}

void LayoutRebuilder::PerformUpdate() {
    Queue& queue = Pending();
    if (queue.performing || queue.roots.empty()) return;
    struct Performing {
        Queue& queue;
        explicit Performing(Queue& q) : queue(q) { queue.performing = true; }
        ~Performing() {
            // Being a destructor, this runs even when a rebuild throws, so the queue can't stay
            // locked. The delayed rects are marked last: marked before the clear, they would be
            // wiped out with the finished roots.
            queue.roots.clear();
            queue.performing = false;
            auto later = std::move(queue.later);
            queue.later.clear();
            for (const auto& weak : later) MarkLayoutForRebuild(weak.lock());
        }
    } performing(queue);
    // Has to come before the sort, whose comparison dereferences each locked root without a check.
    std::erase_if(queue.roots, [](const auto& weak) { return Object::IsNull(weak.lock()); });
    std::stable_sort(queue.roots.begin(), queue.roots.end(),
                     [](const auto& a, const auto& b) { return Depth(*a.lock()) < Depth(*b.lock()); });
    // Roots marked during the pass are appended and rebuilt in it too.
    for (std::size_t i = 0; i < queue.roots.size(); ++i) {
        auto root = queue.roots[i].lock();
        // An earlier rebuild in this pass may have destroyed or deactivated the root, so it is
        // checked again here.
        if (Object::IsNull(root) || Object::IsNull(root->sceneObject()) || !root->sceneObject()->activeInHierarchy()) {
            continue;
        }
        Rebuild(*root);
    }
}

bool LayoutRebuilder::IsRebuildingLayout() { return Pending().performing; }

bool LayoutRebuilder::HasPendingRebuilds() { return !Pending().roots.empty(); }

}  // namespace Engine::UI
