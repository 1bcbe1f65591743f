#pragma once

#include <memory>
#include <string>

#include "engine/Behaviour.h"

namespace Engine {
class Animator;
class SceneObject;
}  // namespace Engine
namespace Engine::UI {
class Toggle;
}

namespace Vorn::Framework::UI {

// Shows a toggle's state through its animator (a state per side) and an
// object shown only while selected. Main thread only.
class UIToggleTransition : public Engine::Behaviour {
public:
    const std::string& selectedTrigger() const { return _selectedTrigger; }
    void SetSelectedTrigger(std::string name) { _selectedTrigger = std::move(name); }
    const std::string& unselectedTrigger() const { return _unselectedTrigger; }
    void SetUnselectedTrigger(std::string name) { _unselectedTrigger = std::move(name); }
    std::shared_ptr<Engine::SceneObject> selectedObj() const { return _selectedObj.lock(); }
    void SetSelectedObj(const std::shared_ptr<Engine::SceneObject>& object) { _selectedObj = object; }
    std::shared_ptr<Engine::Animator> animator() const { return _animator.lock(); }
    std::shared_ptr<Engine::UI::Toggle> toggle() const { return _toggle.lock(); }

    // Takes the own animator and toggle and follows the toggle's changes.
    void Init();
    void OnValueChanged(bool isSelected);

    std::string TypeName() const override { return "UIToggleTransition"; }
    void Awake() override { Init(); }
    void OnEnable() override;

private:
    std::string _selectedTrigger = "Pressed";
    std::string _unselectedTrigger = "Normal";
    std::weak_ptr<Engine::SceneObject> _selectedObj;
    std::weak_ptr<Engine::Animator> _animator;
    std::weak_ptr<Engine::UI::Toggle> _toggle;
};

}  // namespace Vorn::Framework::UI
