/*
 * Records immediate-mode drawing: Player::Step brackets the OnGUI calls with BeginPass and
 * EndPass, drawing calls append to _pass, and EndPass publishes it for Commands.
 */
#include "engine/GUI.h"

namespace Engine {

Rect GUI::Window(int id, const Rect& rect, const std::function<void(int)>& contents,
                 const std::string& title) {
    // Recorded before its contents run, so a window precedes its children in the list.
    _pass.push_back({GUICommandKind::Window, id, rect, title, _skin.window, _color});
    if (contents)
        contents(id);
    return rect;
}

void GUI::Label(const Rect& rect, const std::string& text) {
    Label(rect, text, _skin.label);
}

void GUI::Label(const Rect& rect, const std::string& text, const GUIStyle& style) {
    _pass.push_back({GUICommandKind::Label, 0, rect, text, style, _color});
}

void GUI::Box(const Rect& rect, const std::string& text) {
    _pass.push_back({GUICommandKind::Box, 0, rect, text, _skin.box, _color});
}

void GUI::BeginPass() {
    _pass.clear();
    _color = Color::white();
}

void GUI::EndPass() {
    _lastPass.swap(_pass);
}

}  // namespace Engine
