#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

namespace Engine {

enum class Space { World, Self };

// Position, rotation and scale of a scene object, and its place in the
// hierarchy. A parent holds its children; a child only points back.
class Transform : public Component {
public:
    ~Transform() override;

    std::shared_ptr<Transform> parent() const { return _parent.lock(); }
    // The parent without taking a share of it, for walks up the hierarchy.
    Transform* parentTransform() const { return _parentTransform; }
    // Counts every change of any transform's parent (main thread only): what
    // is cached from a hierarchy is stale once it moves on.
    static std::uint64_t hierarchyVersion() { return _hierarchyVersion; }
    // Keeps the world position, rotation and scale unless worldPositionStays is false.
    void SetParent(const std::shared_ptr<Transform>& parent, bool worldPositionStays = true);
    std::shared_ptr<Transform> root() const;

    int childCount() const { return static_cast<int>(_children.size()); }
    // Raises IndexOutOfRangeException outside 0..childCount-1.
    std::shared_ptr<Transform> GetChild(int index) const;
    const std::vector<std::shared_ptr<Transform>>& children() const { return _children; }
    // A child by name, or a path of names separated by '/'.
    std::shared_ptr<Transform> Find(const std::string& path) const;
    bool IsChildOf(const std::shared_ptr<Transform>& ancestor) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

    Vector3 localPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 position) { _localPosition = position; }
    Quaternion localRotation() const { return _localRotation; }
    void SetLocalRotation(Quaternion rotation) { _localRotation = rotation; }
    Vector3 localScale() const { return _localScale; }
    void SetLocalScale(Vector3 scale) { _localScale = scale; }
    Vector3 localEulerAngles() const { return _localRotation.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { _localRotation = Quaternion::Euler(degrees); }

    Vector3 position() const;
    void SetPosition(Vector3 position);
    Quaternion rotation() const;
    void SetRotation(Quaternion rotation);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    // The product of the scales up the hierarchy (exact without rotated, skewed parents).
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Vector3 TransformPoint(Vector3 local) const;
    // Each of `points` from local to world in place, with one walk up the parents for all.
    void TransformPoints(std::span<Vector3> points) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const {
        return Quaternion::Inverse(rotation()) * world;
    }

    void Translate(Vector3 offset, Space relativeTo = Space::Self);
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    // Turns position and rotation by `degrees` about the world axis through `point`.
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());

    std::string TypeName() const override { return "Transform"; }

protected:
    void OnDestroyObject() override;
    // Called before and after the parent changes (layout-driven transforms keep
    // their layout values across it).
    virtual void OnBeforeParentChanged(bool /*worldPositionStays*/) {}
    virtual void OnParentChanged() {}
    // Called after a child joined, left or moved among its siblings.
    virtual void OnChildrenChanged() {}
    // Called after the object's own active flag changed.
    virtual void OnActiveSelfChanged() {}

private:
    friend class SceneObject;
    void RemoveChild(const Transform* child);

    std::weak_ptr<Transform> _parent;
    // The same parent, for the walks up the hierarchy that drawing makes for
    // every point; a parent clears it in its children when it goes.
    Transform* _parentTransform = nullptr;
    static inline std::uint64_t _hierarchyVersion = 0;
    std::vector<std::shared_ptr<Transform>> _children;
    Vector3 _localPosition;
    Quaternion _localRotation;
    Vector3 _localScale = Vector3::one();
};

}  // namespace Engine
