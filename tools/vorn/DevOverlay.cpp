/*
 * Draws a small panel over the game with a frame time graph and a line of figures on frame rate,
 * draw calls and script use. Awake builds the canvas, the bars and the text once and leaves the
 * panel hidden; Update toggles it with a key. LateUpdate measures the time since its previous
 * call, keeps the last BAR_COUNT times, and redraws bars and text from them while the panel is
 * shown.
 */
#include "DevOverlay.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/render/IRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "script/LuaScriptMgr.h"

namespace Vorn::Tools {

namespace {

using Engine::Color;
using Engine::Vector2;
using Engine::UI::RectTransform;

// The panel's place and size in screen pixels, from the top-left corner.
constexpr float PANEL_WIDTH = 440, PANEL_HEIGHT = 110, MARGIN = 8;
constexpr float GRAPH_HEIGHT = 70;
// A bar reaches the top of the graph at this frame time.
constexpr float GRAPH_SECONDS = 0.05f;
// Above every canvas a game is likely to make.
constexpr int OVERLAY_SORTING_ORDER = 30000;

// Anchors and pivot sit at the top-left corner, so x counts to the right and y has to be negative
// to go down. As both anchors are the same point, the size delta is the size itself.
std::shared_ptr<Engine::SceneObject> Child(const std::string& name,
                                           const std::shared_ptr<Engine::SceneObject>& parent,
                                           Vector2 position, Vector2 size) {
    auto object = Engine::SceneObject::Create<RectTransform>(name);
    object->transform()->SetParent(parent->transform(), false);
    auto rect = std::static_pointer_cast<RectTransform>(object->transform());
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({0, 1});
    rect->SetPivot({0, 1});
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(position);
    return object;
}

// The limits are slightly longer than a frame at 60 and 30 fps, so small jitter around those rates
// does not change the colour.
Color BarColor(float seconds) {
    if (seconds <= 1.0f / 59)
        return {0.3f, 0.85f, 0.4f, 1};
    if (seconds <= 1.0f / 29)
        return {0.95f, 0.8f, 0.2f, 1};
    return {0.95f, 0.3f, 0.25f, 1};
}

}  // namespace

std::shared_ptr<DevOverlay> DevOverlay::Create() {
    auto object = Engine::SceneObject::Create<RectTransform>("DevOverlay");
    Engine::SceneObject::DontDestroyOnLoad(object);
    return object->AddComponent<DevOverlay>();
}

void DevOverlay::Awake() {
    Build();
}

void DevOverlay::Build() {
    auto canvas = sceneObject()->AddComponent<Engine::UI::Canvas>();
    canvas->SetSortingOrder(OVERLAY_SORTING_ORDER);
    _panel = Child("Panel", sceneObject(), {MARGIN, -MARGIN}, {PANEL_WIDTH, PANEL_HEIGHT});
    auto background = _panel->AddComponent<Engine::UI::Image>();
    background->SetColor({0, 0, 0, 0.7f});
    background->SetRaycastTarget(false);
    float barWidth = (PANEL_WIDTH - 2 * MARGIN) / BAR_COUNT;
    for (int i = 0; i < BAR_COUNT; ++i) {
        auto bar = Child("Bar" + std::to_string(i), _panel,
                         {MARGIN + static_cast<float>(i) * barWidth, 0}, {barWidth - 1, 0});
        auto rect = std::static_pointer_cast<RectTransform>(bar->transform());
        // Bars stand on the panel's bottom edge.
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({0, 0});
        rect->SetPivot({0, 0});
        rect->SetAnchoredPosition({MARGIN + static_cast<float>(i) * barWidth, MARGIN});
        auto image = bar->AddComponent<Engine::UI::Image>();
        image->SetRaycastTarget(false);
        _bars.push_back(image);
    }
    auto label = Child("Figures", _panel, {MARGIN, -4}, {PANEL_WIDTH - 2 * MARGIN, 20});
    _text = label->AddComponent<Engine::UI::Text>();
    _text->SetFontSize(12);
    _text->SetColor(Color::white());
    _text->SetRaycastTarget(false);
    Show(false);
}

bool DevOverlay::shown() const {
    return _panel && _panel->activeSelf();
}

void DevOverlay::Show(bool shown) {
    // Hides the panel and not the overlay's own object, so that Update keeps running and can see
    // the key that shows it again.
    _panel->SetActive(shown);
    if (shown)
        Engine::Debug::Log("[vorn] developer overlay shown (" + std::string("F3 hides it") + ")");
}

void DevOverlay::Update() {
    if (Engine::Input::Input::GetKeyDown(TOGGLE_KEY))
        Show(!shown());
}

void DevOverlay::LateUpdate() {
    auto now = std::chrono::steady_clock::now();
    // The first call has no earlier time to measure from, so it just sets the start.
    if (_timing) {
        _frameSeconds.push_back(std::chrono::duration<float>(now - _lastFrame).count());
        if (static_cast<int>(_frameSeconds.size()) > BAR_COUNT)
            _frameSeconds.erase(_frameSeconds.begin());
    }
    _timing = true;
    _lastFrame = now;
    auto& scripts = Framework::Lua::LuaScriptMgr::Instance();
    // scriptSeconds is a running total. The difference is taken before the hidden check, so the
    // first figure after showing covers one frame and not the whole hidden time.
    double scriptSeconds = scripts.scriptSeconds() - _lastScriptSeconds;
    _lastScriptSeconds = scripts.scriptSeconds();
    if (!shown())
        return;

    float average = _frameSeconds.empty()
                        ? 0
                        : std::accumulate(_frameSeconds.begin(), _frameSeconds.end(), 0.0f) /
                              static_cast<float>(_frameSeconds.size());
    char line[160];
    // The frame rate is averaged over the kept times, while the milliseconds are those of the
    // latest frame: an average of 0.02 s shows as 50.0 fps.
    std::snprintf(line, sizeof line, "%.0f fps  %.1f ms  draw calls %d  script %.2f ms  Lua %zu KB",
                  average > 0 ? 1 / average : 0.0f,
                  _frameSeconds.empty() ? 0.0f : _frameSeconds.back() * 1000,
                  Engine::IRenderer::Current().drawCalls(), scriptSeconds * 1000,
                  scripts.scriptMemoryBytes() / 1024);
    _figures = line;
    _text->SetText(_figures);
    // Aligns the history to the right: with 10 times kept, first is BAR_COUNT - 10, the bars
    // before it get height 0 and the newest time is in the last bar.
    std::size_t first = static_cast<std::size_t>(BAR_COUNT) -
                        std::min<std::size_t>(BAR_COUNT, _frameSeconds.size());
    for (std::size_t i = 0; i < _bars.size(); ++i) {
        float seconds = i >= first ? _frameSeconds[i - first] : 0;
        auto rect = std::static_pointer_cast<RectTransform>(_bars[i]->sceneObject()->transform());
        float width = rect->sizeDelta().x;
        // A time of 0.025 s gives half of the graph, 35 pixels; from 0.05 s on the bar stays at
        // 70.
        rect->SetSizeDelta({width, std::min(seconds / GRAPH_SECONDS, 1.0f) * GRAPH_HEIGHT});
        _bars[i]->SetColor(BarColor(seconds));
    }
}

}  // namespace Vorn::Tools
