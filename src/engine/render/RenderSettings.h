#pragma once

#include "engine/Color.h"

namespace Engine {

// The scene's lighting and fog settings, as data the town view and the scripts
// switch (the headless renderer draws no fog). Main thread only.
class RenderSettings {
public:
    static bool fog() { return _fog; }
    static void SetFog(bool fog) { _fog = fog; }
    static Color fogColor() { return _fogColor; }
    static void SetFogColor(Color color) { _fogColor = color; }
    static float fogDensity() { return _fogDensity; }
    static void SetFogDensity(float density) { _fogDensity = density; }
    static Color ambientLight() { return _ambientLight; }
    static void SetAmbientLight(Color color) { _ambientLight = color; }

private:
    static inline bool _fog = false;
    static inline Color _fogColor{0.5f, 0.5f, 0.5f, 1};
    static inline float _fogDensity = 0.01f;
    static inline Color _ambientLight{0.2f, 0.2f, 0.2f, 1};
};

}  // namespace Engine
