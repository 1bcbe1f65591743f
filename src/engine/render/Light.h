/*
 * Holds the settings of a light as plain values and gives the names of its two enums as text. The
 * setters store what they get without checks or side effects, so limits are up to the caller. The
 * name tables at the end are written by hand and have to follow the enums.
 */
#pragma once

#include <utility>

#include "base/EnumNames.h"
#include "engine/Behaviour.h"
#include "engine/Color.h"

namespace Engine {

// The numbers are written out, so reordering the enumerators does not change their values.
enum class LightType { Spot = 0, Directional = 1, Point = 2 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

// A light as data: what a renderer would need, and what game code switches.
class Light : public Behaviour {
public:
    LightType type() const { return _type; }
    void SetType(LightType type) { _type = type; }
    Color color() const { return _color; }
    void SetColor(Color color) { _color = color; }
    float intensity() const { return _intensity; }
    void SetIntensity(float intensity) { _intensity = intensity; }
    float range() const { return _range; }
    void SetRange(float range) { _range = range; }
    LightShadows shadows() const { return _shadows; }
    void SetShadows(LightShadows shadows) { _shadows = shadows; }
    int cullingMask() const { return _cullingMask; }
    void SetCullingMask(int mask) { _cullingMask = mask; }

    std::string TypeName() const override { return "Light"; }

private:
    LightType _type = LightType::Directional;
    Color _color = Color::white();
    float _intensity = 1;
    float _range = 10;
    LightShadows _shadows = LightShadows::Soft;
    // -1 has every bit set, so by default the mask leaves nothing out.
    int _cullingMask = -1;
};

}  // namespace Engine

// Stands outside Engine because a specialisation has to be declared in a namespace that encloses
// its template. A new enumerator needs a pair here as well.
template <>
struct Vorn::EnumNames<Engine::LightType> {
    using T = Engine::LightType;
    static constexpr std::pair<T, const char*> Members[] = {
        {T::Spot, "Spot"}, {T::Directional, "Directional"}, {T::Point, "Point"}};
};

template <>
struct Vorn::EnumNames<Engine::LightShadows> {
    using T = Engine::LightShadows;
    static constexpr std::pair<T, const char*> Members[] = {
        {T::None, "None"}, {T::Hard, "Hard"}, {T::Soft, "Soft"}};
};
