// Signed-distance shapes over single points: negative inside, zero on the surface. Some
// (ellipsoid, gyroid, periodic, ribbed) are bounds, which the marcher's step factor covers.
// Sine and cosine come from the 256-entry tables; everything is inline because the scene
// evaluation calls these several times per march step. Sizes below zero are not guarded:
// the clamps of the octahedron and capsule then apply min and max in order, as the 4-lane
// twins do.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/MathConstants.h"
#include "effects/sources/TrigLut.h"
#include "effects/sources/sdf/SdfVec3.h"
#include "effects/sources/sdf/StructureShapeType.h"

namespace Orvanti::Effects::Sources {

class Sdf {
public:
    using Shape = Core::Effects::Params::StructureShapeType;

    static SdfVec3 Abs(SdfVec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

    static float EvalShape(SdfVec3 p, Shape shape, float size, float roundness, float thickness) {
        switch (shape) {
        case Shape::Ellipsoid: return Ellipsoid(p, size, roundness);
        case Shape::Box: return Box(p, size);
        case Shape::RoundedBox: return RoundedBox(p, size, roundness);
        case Shape::Octahedron: return Octahedron(p, size);
        case Shape::Capsule: return Capsule(p, size, thickness);
        case Shape::Cylinder: return std::sqrt(p.x * p.x + p.z * p.z) - size;
        case Shape::Torus: return Torus(p, size, thickness);
        case Shape::Shell:
        case Shape::HollowSphere: return Shell(p, size, thickness);
        case Shape::Gyroid: return Gyroid(p, size, thickness);
        case Shape::Periodic: return Periodic(p, size);
        case Shape::TunnelBias: return std::sqrt(p.x * p.x + p.y * p.y) - size;
        case Shape::CenterVoid: return size - p.Length();
        case Shape::Ribbed: return Ribbed(p, size, thickness);
        case Shape::StrutLattice: return StrutLattice(p, size);
        case Shape::Sphere:
        default: return p.Length() - size;
        }
    }

    static float Ellipsoid(SdfVec3 p, float s, float roundness) {
        const float rx = s, ry = s * (1.0f + 0.5f * roundness), rz = s * (1.0f - 0.3f * roundness);
        const float k0 = SdfVec3{p.x / rx, p.y / ry, p.z / rz}.Length();
        const float k1 = SdfVec3{p.x / (rx * rx), p.y / (ry * ry), p.z / (rz * rz)}.Length();
        return k0 * (k0 - 1.0f) / k1;
    }

    static float Box(SdfVec3 p, float s) {
        const SdfVec3 q = Abs(p) - SdfVec3{s, s, s};
        const SdfVec3 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f), std::max(q.z, 0.0f)};
        return outside.Length() + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
    }

    // roundness is an absolute corner radius.
    static float RoundedBox(SdfVec3 p, float s, float roundness) { return Box(p, s - roundness) - roundness; }

    static float Octahedron(SdfVec3 p, float s) {
        const SdfVec3 a = Abs(p);
        const float m = a.x + a.y + a.z - s;
        SdfVec3 q;
        if (3.0f * a.x < m) q = a;
        else if (3.0f * a.y < m) q = {a.y, a.z, a.x};
        else if (3.0f * a.z < m) q = {a.z, a.x, a.y};
        else return m * 0.57735f;
        const float k = std::min(std::max(0.5f * (q.z - q.y + s), 0.0f), s);
        return SdfVec3{q.x, q.y - s + k, q.z - k}.Length();
    }

    // Vertical capsule; a thickness of 0.001 or less derives the radius from the size.
    static float Capsule(SdfVec3 p, float s, float thickness) {
        float r = thickness > 0.001f ? thickness : 0.22f * s;
        r = r > 0.05f ? r : 0.05f;  // same NaN outcome as the 4-lane twin
        const float h = 0.75f * s;
        const float cy = std::min(std::max(p.y, -h), h);
        return SdfVec3{p.x, p.y - cy, p.z}.Length() - r;
    }

    // Ring in the xz plane.
    static float Torus(SdfVec3 p, float s, float thickness) {
        float r = thickness > 0.001f ? thickness : 0.25f * s;
        r = r > 0.02f ? r : 0.02f;
        const float ring = std::sqrt(p.x * p.x + p.z * p.z) - s;
        return std::sqrt(ring * ring + p.y * p.y) - r;
    }

    static float Shell(SdfVec3 p, float s, float thickness) {
        return std::fabs(p.Length() - s) - std::max(0.01f, thickness);
    }

    // The frequency grows with the size.
    static float Gyroid(SdfVec3 p, float s, float thickness) {
        const SdfVec3 q = p * (1.5f * s);
        const float g = TrigLut::Sin(q.x) * TrigLut::Cos(q.y) + TrigLut::Sin(q.y) * TrigLut::Cos(q.z) +
                        TrigLut::Sin(q.z) * TrigLut::Cos(q.x);
        return std::fabs(g) - std::max(0.1f, 1.5f * thickness);
    }

    static float Periodic(SdfVec3 p, float s) {
        const float f = 1.8f * s;
        return TrigLut::Sin(f * p.x) * TrigLut::Sin(f * p.y) * TrigLut::Sin(f * p.z) - 0.25f;
    }

    static float Ribbed(SdfVec3 p, float s, float thickness) {
        return p.Length() - s + 0.08f * TrigLut::Sin(Core::Num::kPi * thickness * p.y);
    }

    // Three infinite struts through the cell centre, along y, z and x.
    static float StrutLattice(SdfVec3 p, float s) {
        const float r = std::max(0.02f, s);
        const float alongY = std::sqrt(p.x * p.x + p.z * p.z) - r;
        const float alongZ = std::sqrt(p.x * p.x + p.y * p.y) - r;
        const float alongX = std::sqrt(p.y * p.y + p.z * p.z) - r;
        return std::min(alongY, std::min(alongZ, alongX));
    }
};

} // namespace Orvanti::Effects::Sources
