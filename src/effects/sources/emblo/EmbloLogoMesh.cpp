/*
 * Builds a triangle mesh for a logo: a torus ring, and a letter made of one box and two slanted
 * prisms. Every corner is rotated, scaled and offset by a Placement before being stored. Positions
 * and normals live in six parallel per-axis arrays, sized to kCapacity once. AddTriangle appends
 * three corners at a time and latches full_ as soon as a triangle would overflow; from then on
 * every triangle is dropped until Clear resets the count and the flag. The arrays keep their size;
 * only count_ marks how many entries are valid.
 */
#include "effects/sources/emblo/EmbloLogoMesh.h"

#include <algorithm>
#include <cmath>
#include "core/MathConstants.h"

namespace Orvanti::Effects::Sources {

// Sizing all six arrays up front lets AddTriangle write by index without growing them.
EmbloLogoMesh::EmbloLogoMesh() {
    for (auto* a : {&X, &Y, &Z, &NX, &NY, &NZ}) a->assign(kCapacity, 0.0f);
}

// Row-major Rz·Ry·Rx applied to column vectors: X rotation first, then Y, then Z.
std::array<float, 9> EmbloLogoMesh::Rotation(float rotateX, float rotateY, float rotateZ) {
    const float cx = std::cos(rotateX), sx = std::sin(rotateX);
    const float cy = std::cos(rotateY), sy = std::sin(rotateY);
    const float cz = std::cos(rotateZ), sz = std::sin(rotateZ);
    return {cy * cz, sx * sy * cz - cx * sz, sx * sz + cx * sy * cz,
            cy * sz, sx * sy * sz + cx * cz, sz * cx * sy - cz * sx,
            -sy,     sx * cy,                cx * cy};
}

void EmbloLogoMesh::Clear() {
    count_ = 0;
    full_ = false;
}

// Positions are rotated, scaled by S and shifted in x and y only. Normals are only rotated, so
// unit normals stay unit length.
EmbloLogoMesh::Corner EmbloLogoMesh::Transform(V3 p, V3 n, const Placement& at) {
    const auto& r = at.R;
    return {{(r[0] * p.x + r[1] * p.y + r[2] * p.z) * at.S + at.OffsetX,
             (r[3] * p.x + r[4] * p.y + r[5] * p.z) * at.S + at.OffsetY,
             (r[6] * p.x + r[7] * p.y + r[8] * p.z) * at.S},
            {r[0] * n.x + r[1] * n.y + r[2] * n.z, r[3] * n.x + r[4] * n.y + r[5] * n.z,
             r[6] * n.x + r[7] * n.y + r[8] * n.z}};
}

void EmbloLogoMesh::AddTriangle(const Corner& a, const Corner& b, const Corner& c) {
    // Checking before writing keeps triangles whole. Once set, the flag drops every later
    // triangle, even if the count would allow it.
    if (full_ || count_ + 3 > kCapacity) {
        full_ = true;
        return;
    }
    for (const Corner* k : {&a, &b, &c}) {
        X[count_] = k->p.x;
        Y[count_] = k->p.y;
        Z[count_] = k->p.z;
        NX[count_] = k->n.x;
        NY[count_] = k->n.y;
        NZ[count_] = k->n.z;
        ++count_;
    }
}

void EmbloLogoMesh::BuildRing(const Core::Effects::Params::EmbloParams& p, float ringY, const Placement& at) {
    // At least 8 sectors and 3 tube steps. Each pair emits two triangles, so 32 × 12 gives 768
    // triangles and 2304 corners.
    const int sectors = std::max(8, p.RingSectors), tube = std::max(3, p.RingTubeSectors);
    const float rr = p.RingRadius, rt = p.RingThickness;
    const float stepA = Core::Num::kTwoPi / static_cast<float>(sectors), stepB = Core::Num::kTwoPi / static_cast<float>(tube);
    // The angle a runs around the ring in the x–y plane and b runs around the tube; the normal is
    // the tube direction (cb·ca, cb·sa, sb).
    auto vertex = [&](float ca, float sa, float cb, float sb) {
        const float q = rr + rt * cb;
        return Transform({q * ca, q * sa + ringY, rt * sb}, {cb * ca, cb * sa, sb}, at);
    };
    // Stops at the first triangle that no longer fits: the rest would be dropped anyway.
    for (int i = 0; i < sectors && !full_; ++i) {
        const float a0 = static_cast<float>(i) * stepA, a1 = static_cast<float>(i + 1) * stepA;
        const float ca0 = std::cos(a0), sa0 = std::sin(a0), ca1 = std::cos(a1), sa1 = std::sin(a1);
        for (int j = 0; j < tube && !full_; ++j) {
            const float b0 = static_cast<float>(j) * stepB, b1 = static_cast<float>(j + 1) * stepB;
            const float cb0 = std::cos(b0), sb0 = std::sin(b0), cb1 = std::cos(b1), sb1 = std::sin(b1);
            const Corner v00 = vertex(ca0, sa0, cb0, sb0), v10 = vertex(ca1, sa1, cb0, sb0);
            const Corner v01 = vertex(ca0, sa0, cb1, sb1), v11 = vertex(ca1, sa1, cb1, sb1);
            AddTriangle(v00, v01, v10);
            AddTriangle(v10, v01, v11);
        }
    }
}

// The letter is shifted in model space, before rotation and scale.
void EmbloLogoMesh::EmitFace(V3 a, V3 b, V3 c, V3 d, V3 normal, float letterY, const Placement& at) {
    a.y += letterY;
    b.y += letterY;
    c.y += letterY;
    d.y += letterY;
    const Corner ca = Transform(a, normal, at), cb = Transform(b, normal, at), cc = Transform(c, normal, at),
                 cd = Transform(d, normal, at);
    // The quad is split along the a–c diagonal, so corners must come in order around the face.
    AddTriangle(ca, cb, cc);
    AddTriangle(ca, cc, cd);
}

void EmbloLogoMesh::EmitBox(float x0, float y0, float x1, float y1, float hd, float letterY, const Placement& at) {
    EmitFace({x0, y0, hd}, {x1, y0, hd}, {x1, y1, hd}, {x0, y1, hd}, {0, 0, 1}, letterY, at);
    // The back face lists the front's corners in reverse, so it winds the opposite way to match
    // its −z normal.
    EmitFace({x0, y0, -hd}, {x0, y1, -hd}, {x1, y1, -hd}, {x1, y0, -hd}, {0, 0, -1}, letterY, at);
    EmitFace({x1, y0, hd}, {x1, y0, -hd}, {x1, y1, -hd}, {x1, y1, hd}, {1, 0, 0}, letterY, at);
    EmitFace({x0, y0, hd}, {x0, y1, hd}, {x0, y1, -hd}, {x0, y0, -hd}, {-1, 0, 0}, letterY, at);
    EmitFace({x0, y1, hd}, {x1, y1, hd}, {x1, y1, -hd}, {x0, y1, -hd}, {0, 1, 0}, letterY, at);
    EmitFace({x0, y0, hd}, {x0, y0, -hd}, {x1, y0, -hd}, {x1, y0, hd}, {0, -1, 0}, letterY, at);
}

void EmbloLogoMesh::EmitSideFace(V2 a, V2 b, float hd, float letterY, const Placement& at) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // A zero-length edge would divide by zero in the normal, so it emits nothing.
    if (len < 0.0001f) return;
    // (dy, −dx) points outward when the outline runs counterclockwise, as both parallelograms in
    // BuildLetter do. For example, edge (0, 0)→(1, 0) gets the normal (0, −1).
    EmitFace({a.x, a.y, hd}, {b.x, b.y, hd}, {b.x, b.y, -hd}, {a.x, a.y, -hd}, {dy / len, -dx / len, 0}, letterY, at);
}

void EmbloLogoMesh::EmitParallelogramBox(V2 p0, V2 p1, V2 p2, V2 p3, float hd, float letterY, const Placement& at) {
    EmitFace({p0.x, p0.y, hd}, {p1.x, p1.y, hd}, {p2.x, p2.y, hd}, {p3.x, p3.y, hd}, {0, 0, 1}, letterY, at);
    EmitFace({p0.x, p0.y, -hd}, {p3.x, p3.y, -hd}, {p2.x, p2.y, -hd}, {p1.x, p1.y, -hd}, {0, 0, -1}, letterY, at);
    EmitSideFace(p0, p1, hd, letterY, at);
    EmitSideFace(p1, p2, hd, letterY, at);
    EmitSideFace(p2, p3, hd, letterY, at);
    EmitSideFace(p3, p0, hd, letterY, at);
}

// In LetterScale units: a bar from x −0.5 to −0.3 spanning y ±0.7, with two slanted arms leaving
// its right edge. Depth is LetterDepth × u, centred on z = 0.
void EmbloLogoMesh::BuildLetter(const Core::Effects::Params::EmbloParams& p, float letterY, const Placement& at) {
    const float u = p.LetterScale;
    const float hd = p.LetterDepth * 0.5f * u;
    auto P = [u](float x, float y) { return V2{x * u, y * u}; };
    EmitBox(-0.5f * u, -0.7f * u, -0.3f * u, 0.7f * u, hd, letterY, at);
    EmitParallelogramBox(P(-0.3f, -0.05f), P(0.45f, 0.55f), P(0.55f, 0.7f), P(-0.3f, 0.1f), hd, letterY, at);
    EmitParallelogramBox(P(-0.3f, 0.05f), P(-0.3f, -0.1f), P(0.55f, -0.7f), P(0.45f, -0.55f), hd, letterY, at);
}

} // namespace Orvanti::Effects::Sources
