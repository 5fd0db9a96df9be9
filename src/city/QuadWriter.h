// Appends a quad (p0, p1, p2, p3) as the two triangles (p0, p1, p2), (p0, p2, p3) to
// parallel vertex arrays, one normal on all six vertices; optionally the texture
// coordinates p0 (0, 1), p1 (1, 1), p2 (1, 0), p3 (0, 0). Writes beyond the arrays are dropped.
#pragma once

#include <span>

namespace Orvanti::City {

struct QuadCorner {
    float X, Y, Z;
};

struct VertexArrays {
    std::span<float> X, Y, Z, NX, NY, NZ;
    std::span<float> U, V; // empty: no texture coordinates
};

inline void AppendQuad(const VertexArrays& a, int& count, QuadCorner p0, QuadCorner p1, QuadCorner p2, QuadCorner p3,
                       float nx, float ny, float nz) {
    if (count < 0 || static_cast<size_t>(count) + 6 > a.X.size()) return;
    const QuadCorner corners[6] = {p0, p1, p2, p0, p2, p3};
    static constexpr float kU[6] = {0, 1, 1, 0, 1, 0};
    static constexpr float kV[6] = {1, 1, 0, 1, 0, 0};
    const bool uv = a.U.size() >= static_cast<size_t>(count) + 6 && a.V.size() >= static_cast<size_t>(count) + 6;
    for (int k = 0; k < 6; ++k) {
        const size_t i = static_cast<size_t>(count + k);
        a.X[i] = corners[k].X;
        a.Y[i] = corners[k].Y;
        a.Z[i] = corners[k].Z;
        a.NX[i] = nx;
        a.NY[i] = ny;
        a.NZ[i] = nz;
        if (uv) {
            a.U[i] = kU[k];
            a.V[i] = kV[k];
        }
    }
    count += 6;
}

} // namespace Orvanti::City
