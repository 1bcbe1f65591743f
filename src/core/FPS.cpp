/*
 * Draws two frame-rate readouts. FPS counts frames and adds up deltaTime times timeScale in
 * Update, while the coroutine begun in Start turns both totals into text and colour and then
 * zeroes them for the next interval. ShowFPS needs no coroutine: its Update divides the frame
 * count by real elapsed time once updateInterval has passed.
 */
#include "core/FPS.h"

#include <cmath>
#include <cstdio>

#include "engine/TextAnchor.h"
#include "engine/Time.h"
#include "util/FloatText.h"

namespace Vorn {

namespace {

// One decimal, as the overlay has always shown it; 0/0 before the first frame reads "NaN".
std::string OneDecimal(float value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

}  // namespace

void FPS::Start() {
    _style = Engine::GUI::skin().label;
    _style.textColor = Engine::Color::white();
    _style.fontSize = 20;
    _style.alignment = Engine::TextAnchor::MiddleCenter;
    StartCoroutine(Refresh());
}

Engine::Coroutine FPS::Refresh() {
    while (true) {
        float fps = static_cast<float>(_frames) / _totalTime;
        // The comparison is strict, so exactly 30 stays white, and so does the NaN of a pass with
        // no frames counted.
        _textColor = fps > 30 ? Engine::Color::green() : Engine::Color::white();
        _FPSText = OneDecimal(fps);
        _frames = 0;
        _totalTime = 0;
        co_await Engine::WaitForSeconds{m_UpdateInterval};
    }
}

void FPS::Update() {
    ++_frames;
    _totalTime += Engine::Time::deltaTime() * Engine::Time::timeScale();
}

void FPS::OnGUI() {
    Engine::GUI::SetColor(_textColor);
    Engine::GUI::Window(
        0, m_ShowRect, [this](int) { Engine::GUI::Label(m_ShowRect, _FPSText, _style); }, "");
}

void ShowFPS::Start() {
    lastInterval = Engine::Time::realtimeSinceStartup();
    frames = 0;
}

void ShowFPS::Update() {
    ++frames;
    float now = Engine::Time::realtimeSinceStartup();
    if (now >= lastInterval + updateInterval) {
        // Divides by the time that really elapsed, not by updateInterval: 33 frames over 0.55 s
        // give 60.
        fps = static_cast<float>(frames) / (now - lastInterval);
        frames = 0;
        lastInterval = now;
    }
}

void ShowFPS::OnGUI() {
    Engine::GUI::Label(Engine::Rect{200, 0, 300, 60}, FloatText(fps));
}

}  // namespace Vorn
