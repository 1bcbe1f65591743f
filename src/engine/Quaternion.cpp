/*
 * Builds, applies, compares and blends rotations held as unit quaternions. Euler composes three
 * AngleAxis turns and eulerAngles undoes that exact order, so the two must change together. Since
 * q and -q are the same rotation, Angle, Slerp and operator== all allow for a negative dot
 * product.
 */
#include "engine/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

namespace {

constexpr float DEG2RAD = std::numbers::pi_v<float> / 180.0f;
constexpr float RAD2DEG = 180.0f / std::numbers::pi_v<float>;

float Wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0)
        r += 360.0f;
    // Rounding can lift a tiny negative to 360 itself, as -0.000001 + 360 does in float; this
    // folds it back to 0.
    if (r >= 359.9999f)
        r = 0;
    return r;
}

}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    float half = degrees * DEG2RAD * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    return AngleAxis(y, Vector3::up()) * AngleAxis(x, Vector3::right()) *
           AngleAxis(z, Vector3::forward());
}

Vector3 Quaternion::eulerAngles() const {
    // Inverse of Euler(): R = Ry * Rx * Rz.
    float sinX = 2.0f * (w * x - y * z);
    // Rounding may push the sine just past 1, where asin gives NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex = std::asin(sinX);
    float ey, ez;
    if (std::fabs(sinX) < 0.9999f) {
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {
        // With x at about 90 or -90 degrees, y and z turn about the same line, so z is set to 0
        // and y carries the whole turn.
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        ez = 0;
    }
    return {Wrap360(ex * RAD2DEG), Wrap360(ey * RAD2DEG), Wrap360(ez * RAD2DEG)};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    Vector3 u{x, y, z};
    // The short form of q * v * Inverse(q), which holds for unit length only.
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0)
        return identity();
    Vector3 r = Vector3::Cross(up, f).normalized();
    if (r.sqrMagnitude() == 0)
        r = Vector3::right();
    Vector3 u = Vector3::Cross(f, r);
    float trace = r.x + u.y + f.z;
    Quaternion q;
    // Each branch solves first for a component well away from 0, because s, four times that
    // component, is the divisor for the others. A half turn about y has trace -1 and u.y = 1, so s
    // = 4 and q = (0, 1, 0, 0).
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
    } else if (r.x > u.y && r.x > f.z) {
        float s = std::sqrt(1.0f + r.x - u.y - f.z) * 2.0f;
        q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
    } else if (u.y > f.z) {
        float s = std::sqrt(1.0f + u.y - r.x - f.z) * 2.0f;
        q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
    } else {
        float s = std::sqrt(1.0f + f.z - r.x - u.y) * 2.0f;
        q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
    }
    return q;
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return std::acos(std::min(dot, 1.0f)) * 2.0f * RAD2DEG;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    Quaternion end = b;
    float cosine = Dot(a, b);
    if (cosine < 0) {
        end = {-b.x, -b.y, -b.z, -b.w};
        cosine = -cosine;
    }
    float from = 1.0f - t, to = t;
    // Nearly equal rotations: the arc is a line, and sin() would divide by ~0.
    if (cosine < 0.9995f) {
        float angle = std::acos(cosine);
        float sine = std::sin(angle);
        // Halfway through a 90 degree turn the arc is 45 degrees, so both weights are sin(22.5) /
        // sin(45) = 0.541.
        from = std::sin((1.0f - t) * angle) / sine;
        to = std::sin(t * angle) / sine;
    }
    Quaternion q{a.x * from + end.x * to, a.y * from + end.y * to, a.z * from + end.z * to,
                 a.w * from + end.w * to};
    float length = std::sqrt(Dot(q, q));
    return length > 0 ? Quaternion{q.x / length, q.y / length, q.z / length, q.w / length}
                      : identity();
}

bool Quaternion::operator==(const Quaternion& o) const {
    // For unit quaternions this tolerance makes rotations less than about 0.16 degrees apart
    // equal.
    return std::fabs(x * o.x + y * o.y + z * o.z + w * o.w) > 1.0f - 1e-6f;
}

}  // namespace Engine
