// Normal of a parametric surface from central differences of its own point function,
// for the shapes whose closed-form normal is not worth writing out. The cross-product
// order is the caller's: it decides which side is outward for that parametrisation.
// Where both differences vanish (a pole) the product is returned unnormalised, near zero.
#pragma once

#include <cmath>
#include <utility>

namespace Orvanti::Effects::Sources::Surfaces {

enum class NormalOrder { DuCrossDv, DvCrossDu };

template <class SampleFn>
void NumericNormal(const SampleFn& sample, float u, float v, NormalOrder order, float& nx, float& ny, float& nz) {
    constexpr float h = 0.0005f;
    constexpr float twoH = 2.0f * h;
    float ax, ay, az, bx, by, bz, cx, cy, cz, dx, dy, dz;
    sample(u + h, v, ax, ay, az);
    sample(u - h, v, bx, by, bz);
    sample(u, v + h, cx, cy, cz);
    sample(u, v - h, dx, dy, dz);
    float ux = (ax - bx) / twoH, uy = (ay - by) / twoH, uz = (az - bz) / twoH;
    float vx = (cx - dx) / twoH, vy = (cy - dy) / twoH, vz = (cz - dz) / twoH;
    if (order == NormalOrder::DvCrossDu) {
        std::swap(ux, vx), std::swap(uy, vy), std::swap(uz, vz);
    }
    nx = uy * vz - uz * vy;
    ny = uz * vx - ux * vz;
    nz = ux * vy - uy * vx;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 0.0001f) nx /= length, ny /= length, nz /= length;
}

} // namespace Orvanti::Effects::Sources::Surfaces
