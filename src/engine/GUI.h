#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Rect.h"
#include "engine/TextAnchor.h"

namespace Engine {

struct GUIStyle {
    int fontSize = 12;
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color textColor = Color::white();
};

struct GUISkin {
    GUIStyle label;
    GUIStyle window;
    GUIStyle box;
};

enum class GUICommandKind { Window, Label, Box };

// One drawn element of the immediate-mode pass, as recorded.
struct GUICommand {
    GUICommandKind kind = GUICommandKind::Label;
    int id = 0;  // window id
    Rect rect;
    std::string text;
    GUIStyle style;
    Color color;  // GUI::color when the element was drawn
};

// Immediate-mode drawing for development overlays. Nothing reaches a screen:
// each frame's OnGUI pass records its commands, which tests and tools read.
// Main thread only, inside OnGUI.
class GUI {
public:
    static Color color() { return _color; }
    static void SetColor(Color color) { _color = color; }
    static GUISkin& skin() { return _skin; }

    // Draws a window and, inside it, whatever `contents` draws; returns the rect.
    static Rect Window(int id, const Rect& rect, const std::function<void(int)>& contents,
                       const std::string& title);
    static void Label(const Rect& rect, const std::string& text);
    static void Label(const Rect& rect, const std::string& text, const GUIStyle& style);
    static void Box(const Rect& rect, const std::string& text);

    // What the last finished pass drew.
    static const std::vector<GUICommand>& Commands() { return _lastPass; }

private:
    friend class Player;
    static void BeginPass();
    static void EndPass();

    static inline Color _color = Color::white();
    static inline GUISkin _skin;
    static inline std::vector<GUICommand> _pass;
    static inline std::vector<GUICommand> _lastPass;
};

}  // namespace Engine
