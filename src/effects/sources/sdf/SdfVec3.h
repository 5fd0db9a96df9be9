// The plain 3-float point of the distance-field code (y up), passed by value. Only the
// handful of operations the marcher and the shading need; no matrix or quaternion here.
#pragma once

#include <cmath>

namespace Orvanti::Effects::Sources {

struct SdfVec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    friend SdfVec3 operator+(SdfVec3 a, SdfVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend SdfVec3 operator-(SdfVec3 a, SdfVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend SdfVec3 operator*(SdfVec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend SdfVec3 operator-(SdfVec3 a) { return {-a.x, -a.y, -a.z}; }

    static float Dot(SdfVec3 a, SdfVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static SdfVec3 Cross(SdfVec3 a, SdfVec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

} // namespace Orvanti::Effects::Sources
