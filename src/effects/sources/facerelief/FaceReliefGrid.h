// The relief's geometry: a regular grid of up to 129 x 129 vertices pushed toward the
// camera by depth, its normals, its placement (turn, then shift) and the flat triangle
// corner lists the rasteriser draws. All arrays are sized once, at the largest grid.
#pragma once

#include <array>
#include <vector>

namespace Orvanti::Effects::Sources {

class FaceReliefGrid {
public:
    static constexpr int kMinCells = 4;
    static constexpr int kMaxCells = 128;
    static constexpr int kMaxVertices = (kMaxCells + 1) * (kMaxCells + 1);
    static constexpr int kMaxCorners = kMaxCells * kMaxCells * 6;

    using Rotation = std::array<float, 9>; // row-major 3 x 3

    FaceReliefGrid();

    // Cells per axis as drawn: below 4 gives 4, above 128 gives 128.
    static int ClampCells(int cells);
    // The built-in dome: 1 at the centre, 0 from a distance sqrt(0.2) outward.
    static float ParabolicDepth(float u, float v);
    // Rz(roll) Ry(yaw) Rx(pitch), angles in radians: pitch applied first, roll last.
    static Rotation BuildRotationMatrix(float yaw, float pitch, float roll);

    // Vertex (i, j) at ((u - 0.5) scale, (0.5 - v) scale, -depth(u, v) depthAmount), u = j / gx, v = i / gy.
    // depth is any callable float(float u, float v).
    template <class DepthAt>
    void BuildVertices(int gx, int gy, float faceScale, float depthAmount, const DepthAt& depth) {
        gx_ = ClampCells(gx);
        gy_ = ClampCells(gy);
        const float du = 1.0f / static_cast<float>(gx_), dv = 1.0f / static_cast<float>(gy_);
        for (int i = 0; i <= gy_; ++i) {
            const float v = static_cast<float>(i) * dv;
            for (int j = 0; j <= gx_; ++j) {
                const float u = static_cast<float>(j) * du;
                const int k = i * (gx_ + 1) + j;
                X[k] = (u - 0.5f) * faceScale;
                Y[k] = (0.5f - v) * faceScale;
                Z[k] = -depth(u, v) * depthAmount;
                U[k] = u;
                V[k] = v;
            }
        }
    }
    // Central differences of the unturned grid, clamped at the edges; (0, 0, -1) where degenerate.
    void ComputeNormals();
    // p -> R p + offset, n -> R n (not renormalised).
    void Place(const Rotation& r, float offsetX, float offsetY, float offsetZ);
    // Six corners per cell, row by row; returns the corner count 6 gx gy.
    int ExpandToTriangles();

    int Gx() const { return gx_; }
    int Gy() const { return gy_; }
    int VertexCount() const { return (gx_ + 1) * (gy_ + 1); }

    // Vertices: position, normal, texture coordinates.
    std::vector<float> X, Y, Z, NX, NY, NZ, U, V;
    // Triangle corners: the same eight values per corner.
    std::vector<float> TX, TY, TZ, TNX, TNY, TNZ, TU, TV;

private:
    int gx_ = kMinCells;
    int gy_ = kMinCells;
};

} // namespace Orvanti::Effects::Sources
