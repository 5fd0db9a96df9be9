// Texture coordinates from a surface direction: longitude to u, latitude to v, so a point
// facing a given view-space direction always shows the same texel. The seam fix keeps a
// triangle from spanning the whole texture where u wraps from 1 back to 0.
#pragma once

#include <span>

namespace Orvanti::Effects::Sources {

// u = atan2(n.z, n.x) / 2π + 0.5, v = acos(clamp(n.y, -1, 1)) / π.
void SphericalUv(float nx, float ny, float nz, float& u, float& v);

// For every whole triangle of u: when two of its u values lie more than 0.5 apart, each
// value below 0.5 gains 1 (the texture repeats with period 1).
void FixUvSeam(std::span<float> u, int vertexCount);

} // namespace Orvanti::Effects::Sources
