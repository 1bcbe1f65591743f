/*
 * Keeps the transform tree and converts between local and world space. Only the local position,
 * rotation and scale are stored; world values are computed on each call by going up the parents,
 * and the world setters first turn their argument into the parent's space. A link lives in three
 * places: the parent's child list, the weak _parent and the raw _parentTransform. SetParent and
 * OnDestroyObject change them together and raise _hierarchyVersion, so that whoever caches a walk
 * can tell it is stale.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "engine/SceneObject.h"

namespace Engine {

Transform::~Transform() {
    if (!_children.empty())
        ++_hierarchyVersion;
    // A child can outlive its parent through another owner, and its raw pointer would then dangle;
    // the weak _parent expires by itself.
    for (const auto& child : _children)
        child->_parentTransform = nullptr;
}

void Transform::SetParent(const std::shared_ptr<Transform>& newParent, bool worldPositionStays) {
    auto oldParent = parent();
    if (oldParent == newParent)
        return;
    // Meeting this transform above the new parent means the link would close a loop, and walks up
    // the hierarchy would never end. The check comes before any change, so a throw leaves the tree
    // as it was.
    for (auto p = newParent; p; p = p->parent()) {
        if (p.get() == this)
            throw Vorn::InvalidOperationException("A transform cannot become a child of itself.");
    }
    // Holds a share for the whole call: the old parent's list may own the last other one, and
    // RemoveChild would then destroy this transform midway.
    auto self = std::static_pointer_cast<Transform>(shared_from_this());
    OnBeforeParentChanged(worldPositionStays);
    // World values depend on the old parents, so they are read before the link is changed.
    Vector3 worldPosition = position();
    Quaternion worldRotation = rotation();
    Vector3 worldScale = lossyScale();
    bool wasActive = sceneObject() && sceneObject()->activeInHierarchy();

    if (oldParent)
        oldParent->RemoveChild(this);
    _parent = newParent;
    _parentTransform = newParent.get();
    ++_hierarchyVersion;
    if (newParent)
        newParent->_children.push_back(self);
    if (auto owner = sceneObject())
        owner->RefreshActiveInHierarchy();
    if (oldParent)
        oldParent->OnChildrenChanged();

    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3::one();
        // A world scale of 6 under a parent scale of 2 gives a local scale of 3. An axis the
        // parent flattens to 0 gets 0 instead of an infinity.
        auto divide = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
        _localScale = {divide(worldScale.x, parentScale.x), divide(worldScale.y, parentScale.y),
                       divide(worldScale.z, parentScale.z)};
    }
    if (auto owner = sceneObject()) {
        bool isActive = owner->activeInHierarchy();
        // Compared with the state from before the move, so activation is propagated only when the
        // new parent really switched the object on or off.
        if (isActive != wasActive)
            owner->PropagateActivation(isActive);
    }
    OnParentChanged();
    if (newParent)
        newParent->OnChildrenChanged();
}

std::shared_ptr<Transform> Transform::root() const {
    auto current =
        std::static_pointer_cast<Transform>(std::const_pointer_cast<Object>(shared_from_this()));
    while (auto p = current->parent())
        current = p;
    return current;
}

std::shared_ptr<Transform> Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw Vorn::IndexOutOfRangeException("Transform child out of bounds");
    return _children[static_cast<std::size_t>(index)];
}

std::shared_ptr<Transform> Transform::Find(const std::string& path) const {
    auto slash = path.find('/');
    // Without a slash the count is npos and the whole path is the name. For "arm/hand" each child
    // named "arm" is searched for "hand" in turn, so a first "arm" without a "hand" does not end
    // the search.
    std::string first = path.substr(0, slash);
    for (const auto& child : _children) {
        if (child->sceneObject() && child->sceneObject()->name() == first) {
            if (slash == std::string::npos)
                return child;
            if (auto found = child->Find(path.substr(slash + 1)))
                return found;
        }
    }
    return nullptr;
}

bool Transform::IsChildOf(const std::shared_ptr<Transform>& ancestor) const {
    if (!ancestor)
        return false;
    if (ancestor.get() == this)
        return true;
    for (auto p = parent(); p; p = p->parent()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

int Transform::GetSiblingIndex() const {
    auto p = parent();
    if (!p)
        return 0;
    auto it = std::find_if(p->_children.begin(), p->_children.end(),
                           [this](const auto& child) { return child.get() == this; });
    return static_cast<int>(it - p->_children.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto p = parent();
    if (!p)
        return;
    auto& siblings = p->_children;
    int current = GetSiblingIndex();
    auto self = siblings[static_cast<std::size_t>(current)];
    siblings.erase(siblings.begin() + current);
    // The index counts places after the removal, so size() itself is valid and means the end. Of A
    // B C D, moving A to 2 gives B C A D, and moving it to 9 is clamped to 3, giving B C D A.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, self);
    if (index != current)
        p->OnChildrenChanged();
}

void Transform::SetAsLastSibling() {
    if (auto p = parent())
        SetSiblingIndex(p->childCount() - 1);
}

void Transform::DetachChildren() {
    // Works on a copy, because each SetParent(nullptr) erases an entry from _children.
    auto children = _children;
    for (const auto& child : children)
        child->SetParent(nullptr);
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    TransformPoints({&local, 1});
    return local;
}

void Transform::TransformPoints(std::span<Vector3> points) const {
    // Each level scales, then turns, then shifts, from this transform outwards. Unrotated, a local
    // x of 1 with scale 2 and position 3 becomes 5, and a parent of scale 10 at 0 makes it 50.
    for (const Transform* level = this; level; level = level->_parentTransform) {
        const Quaternion& rotation = level->_localRotation;
        if (rotation.x == 0 && rotation.y == 0 && rotation.z == 0 && rotation.w == 1) {
            // Unrotated (most of a UI): the turn only adds zeros, so it is left out.
            for (auto& point : points)
                point = level->_localPosition + Vector3::Scale(level->_localScale, point);
        } else {
            for (auto& point : points)
                point =
                    level->_localPosition + rotation * Vector3::Scale(level->_localScale, point);
        }
    }
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    auto p = parent();
    // The recursion undoes the outermost level first, and each level undoes its steps in reverse:
    // shift, turn, scale. With the numbers of TransformPoints, 50 goes back to 5 and then to 1. A
    // zero scale has no inverse, so that axis comes out as 0.
    Vector3 inParent = p ? p->InverseTransformPoint(world) : world;
    Vector3 unrotated = Quaternion::Inverse(_localRotation) * (inParent - _localPosition);
    auto divide = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {divide(unrotated.x, _localScale.x), divide(unrotated.y, _localScale.y),
            divide(unrotated.z, _localScale.z)};
}

Vector3 Transform::position() const {
    auto p = parent();
    return p ? p->TransformPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(Vector3 world) {
    auto p = parent();
    _localPosition = p ? p->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
    auto p = parent();
    return p ? p->rotation() * _localRotation : _localRotation;
}

void Transform::SetRotation(Quaternion world) {
    auto p = parent();
    // Solves world = parent * local for the local rotation; the order matters, since quaternion
    // products do not commute.
    _localRotation = p ? Quaternion::Inverse(p->rotation()) * world : world;
}

Vector3 Transform::lossyScale() const {
    auto p = parent();
    return p ? Vector3::Scale(p->lossyScale(), _localScale) : _localScale;
}

void Transform::Translate(Vector3 offset, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion turn = Quaternion::AngleAxis(degrees, axis);
    // Turns the arm from the point to this transform, then the transform itself by the same
    // rotation.
    SetPosition(point + turn * (position() - point));
    SetRotation(turn * rotation());
}

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    Quaternion delta = Quaternion::Euler(eulerDegrees);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (relativeTo == Space::Self) {
        _localRotation = _localRotation * delta;
    } else {
        SetRotation(delta * rotation());
    }
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    SetRotation(Quaternion::LookRotation(worldPosition - position(), worldUp));
}

void Transform::RemoveChild(const Transform* child) {
    // From the back: a destroyed tree goes last child first, so each is found at once.
    auto it = std::find_if(_children.rbegin(), _children.rend(),
                           [child](const auto& c) { return c.get() == child; });
    // The base of a reverse iterator lies one past its element, so it is advanced once to erase
    // the child that was found.
    if (it != _children.rend())
        _children.erase(std::next(it).base());
}

void Transform::OnDestroyObject() {
    // A transform goes with its scene object: the object's destruction runs this.
    auto p = parent();
    if (p)
        p->RemoveChild(this);
    _parent.reset();
    _parentTransform = nullptr;
    ++_hierarchyVersion;
    // A parent that is itself being destroyed is not told of the lost child.
    if (p && !p->IsDestroyed())
        p->OnChildrenChanged();
    Component::OnDestroyObject();
}

}  // namespace Engine
