/*
 * A start point and a direction; GetPoint measures true distance only while the direction has unit
 * length.
 */
#pragma once

#include "engine/Vector3.h"

namespace Engine {

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace Engine
