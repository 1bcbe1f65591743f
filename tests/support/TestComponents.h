/*
 * Gives tests a component whose fields cover plain values, an enum, object references and a list,
 * together with the function that makes those fields known to the component registry. The registry
 * reaches the private members through the getter and setter pairs, so a new field needs a member,
 * both accessors and a line in the registration.
 */
#pragma once

// A component with one field of most kinds, registered as "Test.Mover", for
// prefab, scene and clone tests of several suites.

#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Transform.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Sprite.h"

namespace VornTest {

class Mover : public Engine::Behaviour {
public:
    // Registration repeats these names in the same order, so change both together.
    enum class Mode { Slow, Fast };

    float speed() const { return _speed; }
    void SetSpeed(float speed) { _speed = speed; }
    const std::string& label() const { return _label; }
    void SetLabel(const std::string& label) { _label = label; }
    Mode mode() const { return _mode; }
    void SetMode(Mode mode) { _mode = mode; }
    std::shared_ptr<Engine::Transform> target() const { return _target; }
    void SetTarget(std::shared_ptr<Engine::Transform> target) { _target = std::move(target); }
    std::shared_ptr<Engine::Sprite> icon() const { return _icon; }
    void SetIcon(std::shared_ptr<Engine::Sprite> icon) { _icon = std::move(icon); }
    std::shared_ptr<Engine::Sprite> badge() const { return _badge; }
    void SetBadge(std::shared_ptr<Engine::Sprite> badge) { _badge = std::move(badge); }
    std::vector<Engine::Vector3> points() const { return _points; }
    void SetPoints(std::vector<Engine::Vector3> points) { _points = std::move(points); }

    // Copies the speed as it stands when Awake runs, so a test can tell whether the field was
    // filled in before Awake or after it.
    void Awake() override { speedAtAwake = _speed; }
    std::string TypeName() const override { return "Test.Mover"; }

    // Stays at -1 until Awake runs, which tells a missing Awake from one that saw the default
    // speed of 0.
    float speedAtAwake = -1;

private:
    float _speed = 0;
    std::string _label;
    Mode _mode = Mode::Slow;
    std::shared_ptr<Engine::Transform> _target;
    std::shared_ptr<Engine::Sprite> _icon;
    std::shared_ptr<Engine::Sprite> _badge;
    std::vector<Engine::Vector3> _points;
};

inline void RegisterTestComponents() {
    // The name is the string TypeName returns, so a rename has to touch both.
    Engine::ComponentRegistry::Instance().TryRegister<Mover>(
        "Test.Mover", [](Engine::ComponentTypeBuilder<Mover>& type) {
            type.Inherit<Engine::Behaviour>()
                .Field("speed", &Mover::speed, &Mover::SetSpeed)
                .Field("label", &Mover::label, &Mover::SetLabel)
                .EnumField("mode", &Mover::mode, &Mover::SetMode, {"Slow", "Fast"})
                .Field("target", &Mover::target, &Mover::SetTarget)
                .Field("icon", &Mover::icon, &Mover::SetIcon)
                .Field("badge", &Mover::badge, &Mover::SetBadge)
                .Field("points", &Mover::points, &Mover::SetPoints);
        });
}

}  // namespace VornTest
