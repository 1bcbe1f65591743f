#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/input/Input.h"

namespace Engine::UI {
class Image;
class Text;
}  // namespace Engine::UI

namespace Vorn::Tools {

// The developer overlay of `vorn play`: F3 shows or hides, over the game, a
// graph of the last frames' times with the frames per second, the renderer's
// draw calls in the last frame, the time the per-frame scripts took and the
// interpreter's memory. It is an overlay canvas of its own that no raycast
// hits, so the game plays on under it. Main thread only.
class DevOverlay : public Engine::Behaviour {
public:
    static constexpr Engine::Input::KeyCode TOGGLE_KEY = Engine::Input::KeyCode::F3;
    static constexpr int BAR_COUNT = 60;

    // A new object (kept across scene loads) with the overlay, hidden.
    static std::shared_ptr<DevOverlay> Create();

    bool shown() const;
    // The figures line as shown, e.g. "60 fps  16.7 ms  draw calls 1  script 0.42 ms  Lua 812 KB".
    const std::string& figures() const { return _figures; }

    std::string TypeName() const override { return "DevOverlay"; }
    void Awake() override;
    void Update() override;
    void LateUpdate() override;

private:
    void Build();
    void Show(bool shown);

    std::shared_ptr<Engine::SceneObject> _panel;
    std::vector<std::shared_ptr<Engine::UI::Image>> _bars;
    std::shared_ptr<Engine::UI::Text> _text;
    std::vector<float> _frameSeconds;  // the last BAR_COUNT, oldest first
    std::chrono::steady_clock::time_point _lastFrame;
    bool _timing = false;
    double _lastScriptSeconds = 0;
    std::string _figures;
};

}  // namespace Vorn::Tools
