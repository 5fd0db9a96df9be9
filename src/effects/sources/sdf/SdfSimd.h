// The 4-wide twins of the shapes in Sdf.h: the same formulas lane by lane over a lane type
// V (Float4, or a LaneBlock of several Float4s, see LaneMath.h). Differences from the
// scalar shapes, all within rounding or the sine approximation: sine and cosine come from
// the 4-lane polynomials, divisions by a size become multiplications by its reciprocal,
// and the octahedron computes all its cases and selects per lane.
#pragma once

#include "core/MathConstants.h"
#include "effects/sources/sdf/LaneMath.h"
#include "effects/sources/sdf/StructureShapeType.h"

namespace Orvanti::Effects::Sources {

// Gives the distances of four points per Float4 lane group, with x, y and z held in separate lane
// values instead of SdfVec3s. Shape, size, roundness and thickness are scalars shared by every
// lane of a call. Any clamping or derivation of those parameters happens once in float before the
// value is broadcast. The lanes then run the scalar formulas, and Length is the one helper the
// shapes share.
class SdfSimd {
public:
    using Shape = Core::Effects::Params::StructureShapeType;

    template <class V>
    ORVANTI_LANE_INLINE static V EvalShape(const V& x, const V& y, const V& z, Shape shape, float size, float roundness,
                       float thickness) {
        // The branch is taken once per call on the scalar shape, so all lanes evaluate the same
        // shape; a value outside the list falls to the sphere.
        switch (shape) {
        case Shape::Ellipsoid: return Ellipsoid(x, y, z, size, roundness);
        case Shape::Box: return Box(x, y, z, size);
        case Shape::RoundedBox: return RoundedBox(x, y, z, size, roundness);
        case Shape::Octahedron: return Octahedron(x, y, z, size);
        case Shape::Capsule: return Capsule(x, y, z, size, thickness);
        case Shape::Cylinder: return Lanes::Sqrt(x * x + z * z) - V(size);
        case Shape::Torus: return Torus(x, y, z, size, thickness);
        case Shape::Shell:
        case Shape::HollowSphere: return Shell(x, y, z, size, thickness);
        case Shape::Gyroid: return Gyroid(x, y, z, size, thickness);
        case Shape::Periodic: return Periodic(x, y, z, size);
        case Shape::TunnelBias: return Lanes::Sqrt(x * x + y * y) - V(size);
        case Shape::CenterVoid: return V(size) - Length(x, y, z);
        case Shape::Ribbed: return Ribbed(x, y, z, size, thickness);
        case Shape::StrutLattice: return StrutLattice(x, y, z, size);
        case Shape::Sphere:
        default: return Length(x, y, z) - V(size);
        }
    }

    template <class V>
    ORVANTI_LANE_INLINE static V Length(const V& x, const V& y, const V& z) { return Lanes::Sqrt(x * x + y * y + z * z); }

    template <class V>
    ORVANTI_LANE_INLINE static V Ellipsoid(const V& x, const V& y, const V& z, float s, float roundness) {
        const float rx = s, ry = s * (1.0f + 0.5f * roundness), rz = s * (1.0f - 0.3f * roundness);
        // The reciprocals are computed once and every lane multiplies. For example, s = 1 and
        // roundness = 1 give radii 1, 1.5 and 0.7.
        const V ix(1.0f / rx), iy(1.0f / ry), iz(1.0f / rz);
        const V ix2(1.0f / (rx * rx)), iy2(1.0f / (ry * ry)), iz2(1.0f / (rz * rz));
        const V k0 = Length(x * ix, y * iy, z * iz);
        const V k1 = Length(x * ix2, y * iy2, z * iz2);
        // This is a bound, not an exact distance. At (2, 0, 0) with s = 1 and roundness 0, k0 = 2
        // and k1 = 2, giving 1, which here equals the true distance.
        return k0 * (k0 - V(1.0f)) / k1;
    }

    template <class V>
    ORVANTI_LANE_INLINE static V Box(const V& x, const V& y, const V& z, float s) {
        const V sv(s), zero(0.0f);
        const V qx = Lanes::Abs(x) - sv, qy = Lanes::Abs(y) - sv, qz = Lanes::Abs(z) - sv;
        const V outside = Length(Lanes::Max(qx, zero), Lanes::Max(qy, zero), Lanes::Max(qz, zero));
        // The first term is the distance outside the box; the second is zero outside and the
        // negative depth inside. With s = 1 at (0.5, 0, 0), q = (-0.5, -1, -1), giving 0 + (-0.5).
        return outside + Lanes::Min(Lanes::Max(qx, Lanes::Max(qy, qz)), zero);
    }

    template <class V>
    ORVANTI_LANE_INLINE static V RoundedBox(const V& x, const V& y, const V& z, float s, float roundness) {
        // The corner radius is taken off the half-size and added back as an offset, so roundness
        // at or above s leaves a box of size zero or below.
        return Box(x, y, z, s - roundness) - V(roundness);
    }

    template <class V>
    ORVANTI_LANE_INLINE static V Octahedron(const V& x, const V& y, const V& z, float s) {
        const V ax = Lanes::Abs(x), ay = Lanes::Abs(y), az = Lanes::Abs(z);
        const V sv(s), three(3.0f);
        const V m = ax + ay + az - sv;
        auto caseDistance = [&](const V& qx, const V& qy, const V& qz) {
            // The max is applied before the min, matching the scalar clamp for sizes below zero.
            const V k = Lanes::Min(Lanes::Max(V(0.5f) * (qz - qy + sv), V(0.0f)), sv);
            return Length(qx, qy - sv + k, qz - k);
        };
        // The face-plane distance is the fallback. The selects run z, y, then x, so the x
        // condition, applied last, wins wherever several hold, as the scalar if/else chain tests x
        // first.
        V d = m * V(0.57735f);
        d = Lanes::Select(three * az < m, caseDistance(az, ax, ay), d);
        d = Lanes::Select(three * ay < m, caseDistance(ay, az, ax), d);
        d = Lanes::Select(three * ax < m, caseDistance(ax, ay, az), d);
        return d;
    }

    template <class V>
    ORVANTI_LANE_INLINE static V Capsule(const V& x, const V& y, const V& z, float s, float thickness) {
        // The radius is settled in float before broadcasting. For example, s = 1 with thickness 0
        // gives r = 0.22.
        float r = thickness > 0.001f ? thickness : 0.22f * s;
        r = r > 0.05f ? r : 0.05f;
        const V h(0.75f * s);
        // This clamps y to the segment from -h to h. With s = 1, h = 0.75, so y = 2 measures from
        // the top endpoint at 0.75.
        const V cy = Lanes::Min(h, Lanes::Max(-h, y));
        return Length(x, y - cy, z) - V(r);
    }

    template <class V>
    ORVANTI_LANE_INLINE static V Torus(const V& x, const V& y, const V& z, float s, float thickness) {
        float r = thickness > 0.001f ? thickness : 0.25f * s;
        r = r > 0.02f ? r : 0.02f;
        // This is the distance from the circle of radius s in the xz plane, before the tube radius
        // is taken off.
        const V ring = Lanes::Sqrt(x * x + z * z) - V(s);
        return Lanes::Sqrt(ring * ring + y * y) - V(r);
    }

    template <class V>
    ORVANTI_LANE_INLINE static V Shell(const V& x, const V& y, const V& z, float s, float thickness) {
        // A NaN thickness fails the test and gives 0.01, as std::max(0.01f, thickness) does in the
        // scalar shell.
        return Lanes::Abs(Length(x, y, z) - V(s)) - V(thickness > 0.01f ? thickness : 0.01f);
    }

    template <class V>
    ORVANTI_LANE_INLINE static V Gyroid(const V& x, const V& y, const V& z, float s, float thickness) {
        const V f(1.5f * s);
        const V qx = x * f, qy = y * f, qz = z * f;
        const V g = Lanes::Sin(qx) * Lanes::Cos(qy) + Lanes::Sin(qy) * Lanes::Cos(qz) + Lanes::Sin(qz) * Lanes::Cos(qx);
        const float wall = 1.5f * thickness;
        // The wall floor is 0.1; for example, thickness 0.5 gives a wall of 0.75.
        return Lanes::Abs(g) - V(wall > 0.1f ? wall : 0.1f);
    }

    template <class V>
    ORVANTI_LANE_INLINE static V Periodic(const V& x, const V& y, const V& z, float s) {
        const V f(1.8f * s);
        // The product of three sines lies in -1..1, so the surface sits where it reaches 0.25.
        return Lanes::Sin(f * x) * Lanes::Sin(f * y) * Lanes::Sin(f * z) - V(0.25f);
    }

    template <class V>
    ORVANTI_LANE_INLINE static V Ribbed(const V& x, const V& y, const V& z, float s, float thickness) {
        // The ripple runs at pi × thickness radians per unit of y, so thickness 2 gives one rib
        // per unit.
        return Length(x, y, z) - V(s) + V(0.08f) * Lanes::Sin(V(Core::Num::kPi * thickness) * y);
    }

    template <class V>
    ORVANTI_LANE_INLINE static V StrutLattice(const V& x, const V& y, const V& z, float s) {
        // The strut radius never drops below 0.02.
        const V r(s > 0.02f ? s : 0.02f);
        const V alongY = Lanes::Sqrt(x * x + z * z) - r;
        const V alongZ = Lanes::Sqrt(x * x + y * y) - r;
        const V alongX = Lanes::Sqrt(y * y + z * z) - r;
        return Lanes::Min(alongY, Lanes::Min(alongZ, alongX));
    }
};

} // namespace Orvanti::Effects::Sources
