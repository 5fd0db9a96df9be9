/*
 * Holds the relief's vertex and triangle arrays, all allocated at the largest grid in the
 * constructor, so building never resizes them and only the first (gx + 1) × (gy + 1) vertices are
 * live. The calls run in the order BuildVertices, ComputeNormals, Place, ExpandToTriangles. Place
 * overwrites positions and normals in place, and ExpandToTriangles copies the placed vertices into
 * six corners per cell for the rasteriser.
 */
#include "effects/sources/facerelief/FaceReliefGrid.h"

#include <algorithm>
#include <cmath>

namespace Orvanti::Effects::Sources {

FaceReliefGrid::FaceReliefGrid() {
    for (auto* a : {&X, &Y, &Z, &NX, &NY, &NZ, &U, &V}) a->assign(kMaxVertices, 0.0f);
    for (auto* a : {&TX, &TY, &TZ, &TNX, &TNY, &TNZ, &TU, &TV}) a->assign(kMaxCorners, 0.0f);
}

// For example 2 gives 4, 200 gives 128 and 64 stays 64.
int FaceReliefGrid::ClampCells(int cells) { return std::clamp(cells, kMinCells, kMaxCells); }

float FaceReliefGrid::ParabolicDepth(float u, float v) {
    const float du = u - 0.5f, dv = v - 0.5f;
    // At the centre (0.5, 0.5) the depth is 1; at du = dv = 0.2 it is 1 − 5 × 0.08 = 0.6; from
    // radius √0.2 ≈ 0.447 outward it is 0.
    return std::max(0.0f, 1.0f - 5.0f * (du * du + dv * dv));
}

FaceReliefGrid::Rotation FaceReliefGrid::BuildRotationMatrix(float yaw, float pitch, float roll) {
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cr = std::cos(roll), sr = std::sin(roll);
    // Row-major; with all three angles zero this is the identity.
    return {cy * cr, cr * sp * sy - cp * sr, cr * cp * sy + sp * sr,
            cy * sr, sp * sy * sr + cr * cp, sr * cp * sy - cr * sp,
            -sy,     sp * cy,                cp * cy};
}

void FaceReliefGrid::ComputeNormals() {
    const int row = gx_ + 1;
    for (int i = 0; i <= gy_; ++i) {
        for (int j = 0; j <= gx_; ++j) {
            // Edge neighbours are clamped to the vertex itself, so border rows and columns use a
            // one-step difference instead of a two-step one.
            const int left = i * row + std::max(j - 1, 0), right = i * row + std::min(j + 1, gx_);
            const int up = std::max(i - 1, 0) * row + j, down = std::min(i + 1, gy_) * row + j;
            const float ax = X[right] - X[left], ay = Y[right] - Y[left], az = Z[right] - Z[left];
            const float bx = X[up] - X[down], by = Y[up] - Y[down], bz = Z[up] - Z[down];
            // The cross product of the rightward and upward differences; up means a smaller row
            // index, which has the larger Y, so a flat patch yields a normal along +z.
            const float cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
            const float len = std::sqrt(cx * cx + cy * cy + cz * cz);
            const int k = i * row + j;
            // The length test avoids dividing by a near-zero length where neighbours coincide.
            if (len > 0.0001f) {
                NX[k] = cx / len;
                NY[k] = cy / len;
                NZ[k] = cz / len;
            } else {
                NX[k] = 0.0f;
                NY[k] = 0.0f;
                NZ[k] = -1.0f;
            }
        }
    }
}

void FaceReliefGrid::Place(const Rotation& r, float offsetX, float offsetY, float offsetZ) {
    const int n = VertexCount();
    for (int k = 0; k < n; ++k) {
        // The old components are read into locals first, because each new component needs all
        // three of them.
        const float x = X[k], y = Y[k], z = Z[k];
        X[k] = r[0] * x + r[1] * y + r[2] * z + offsetX;
        Y[k] = r[3] * x + r[4] * y + r[5] * z + offsetY;
        Z[k] = r[6] * x + r[7] * y + r[8] * z + offsetZ;
        // Normals get the rotation only, with no offset.
        const float nx = NX[k], ny = NY[k], nz = NZ[k];
        NX[k] = r[0] * nx + r[1] * ny + r[2] * nz;
        NY[k] = r[3] * nx + r[4] * ny + r[5] * nz;
        NZ[k] = r[6] * nx + r[7] * ny + r[8] * nz;
    }
}

int FaceReliefGrid::ExpandToTriangles() {
    int corner = 0;
    auto write = [&](int k) {
        TX[corner] = X[k];
        TY[corner] = Y[k];
        TZ[corner] = Z[k];
        TNX[corner] = NX[k];
        TNY[corner] = NY[k];
        TNZ[corner] = NZ[k];
        TU[corner] = U[k];
        TV[corner] = V[k];
        ++corner;
    };
    const int row = gx_ + 1;
    for (int i = 0; i < gy_; ++i) {
        for (int j = 0; j < gx_; ++j) {
            // For cell corners a (top-left) and c (bottom-left), the triangles are (a, a+1, c+1)
            // and (a, c+1, c). A 4 × 4 grid gives 96 corners, and 128 × 128 fills kMaxCorners
            // exactly.
            const int a = i * row + j, c = (i + 1) * row + j;
            write(a);
            write(a + 1);
            write(c + 1);
            write(a);
            write(c + 1);
            write(c);
        }
    }
    return corner;
}

} // namespace Orvanti::Effects::Sources
