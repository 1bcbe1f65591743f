#pragma once

#include <cstdint>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Color.h"
#include "engine/Coroutine.h"
#include "engine/GUI.h"
#include "engine/Rect.h"

// Development overlay: a window showing the frame rate over the last
// m_UpdateInterval seconds of game time, green above 30. Main thread only.
namespace Vorn {

class FPS : public Engine::Behaviour {
public:
    Engine::Rect m_ShowRect;
    float m_UpdateInterval = 0.3f;

    void Start() override;
    void Update() override;
    void OnGUI() override;

    const std::string& FPSText() const { return _FPSText; }
    std::string TypeName() const override { return "FPS"; }

private:
    Engine::Coroutine Refresh();

    std::int32_t _frames = 0;
    float _totalTime = 0;
    std::string _FPSText;
    Engine::Color _textColor = Engine::Color::white();
    Engine::GUIStyle _style;
};

// Development overlay: frames per second of real time, measured every
// updateInterval seconds and drawn as plain text. Main thread only.
class ShowFPS : public Engine::Behaviour {
public:
    std::int32_t fpsTarget = 0;  // kept for scenes that set it; nothing reads it
    float updateInterval = 0.5f;
    float lastInterval = 0;
    std::int32_t frames = 0;
    float fps = 0;

    void Start() override;
    void Update() override;
    void OnGUI() override;

    std::string TypeName() const override { return "ShowFPS"; }
};

}  // namespace Vorn
