#pragma once

#include <memory>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Screen.h"
#include "engine/Vector2.h"

namespace Engine::UI {
class RectTransform;
}

namespace Vorn::Framework::UI {

// Fits its rect to the safe area of a landscape phone: the notch side of the
// screen is left out by the anchors, for landscape left (notch on the left)
// or right. Listed excluded rects are moved and scaled back so that they keep
// covering the whole screen. Re-applied when the phone turns between the two
// landscape orientations; portrait changes nothing. Main thread only.
class SafeAreaPanel : public Engine::Behaviour {
public:
    Engine::ScreenOrientation curDeviceOrientation() const { return _orientation; }
    const std::vector<std::weak_ptr<Engine::UI::RectTransform>>& excludeTransform() const { return _exclude; }
    void SetExcludeTransform(std::vector<std::weak_ptr<Engine::UI::RectTransform>> rects) { _exclude = std::move(rects); }

    void ApplySafeArea(Engine::ScreenOrientation orientation);

    std::string TypeName() const override { return "SafeAreaPanel"; }
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    std::weak_ptr<Engine::UI::RectTransform> _target;
    Engine::ScreenOrientation _orientation = Engine::ScreenOrientation::LandscapeLeft;
    std::vector<std::weak_ptr<Engine::UI::RectTransform>> _exclude;
    bool _applied = false;
    // The panel offset the excluded rects were last moved against.
    Engine::Vector2 _appliedOffset;
};

}  // namespace Vorn::Framework::UI
