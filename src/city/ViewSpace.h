// World → view space for the city's camera: a point goes to (d·R, d·U, d·F) with
// d = p − camera, a normal to (n·R, n·U, n·F).
#pragma once

#include <span>

#include "city/CityRoute.h"

namespace Orvanti::City {

struct ViewBasis {
    Core::City::Vec3f Camera, Right, Up, Forward;

    Core::City::Vec3f Direction(float x, float y, float z) const {
        return {x * Right.X + y * Right.Y + z * Right.Z, x * Up.X + y * Up.Y + z * Up.Z,
                x * Forward.X + y * Forward.Y + z * Forward.Z};
    }
    Core::City::Vec3f Point(float x, float y, float z) const {
        return Direction(x - Camera.X, y - Camera.Y, z - Camera.Z);
    }
};

// Parallel position and normal arrays; the source and destination may be the same arrays.
struct VertexSpans {
    std::span<const float> X, Y, Z, NX, NY, NZ;
};
struct MutableVertexSpans {
    std::span<float> X, Y, Z, NX, NY, NZ;
};

// Transforms the first `count` vertices (callers keep count within both sides).
inline void ToViewSpace(const ViewBasis& basis, VertexSpans in, MutableVertexSpans out, int count) {
    for (int i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        const Core::City::Vec3f p = basis.Point(in.X[k], in.Y[k], in.Z[k]);
        const Core::City::Vec3f n = basis.Direction(in.NX[k], in.NY[k], in.NZ[k]);
        out.X[k] = p.X;
        out.Y[k] = p.Y;
        out.Z[k] = p.Z;
        out.NX[k] = n.X;
        out.NY[k] = n.Y;
        out.NZ[k] = n.Z;
    }
}

} // namespace Orvanti::City
