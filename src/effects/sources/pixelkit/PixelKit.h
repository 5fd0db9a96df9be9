// Channel helpers shared by the tunnel, vortex tunnel, rotozoom, polar warp, the
// generators and PixelMath.h (its HSV conversion picks the sector here):
// the byte clamp, the exact remainder by one and the HSV hexcone sector pick.
// The effects keep their own named helpers (their hue wrapping differs) built from these.
#pragma once

#include <cmath>

#include "core/HsvSector.h"

namespace Orvanti::Effects::Sources::PixelKit {

struct Rgb {
    float R = 0.0f, G = 0.0f, B = 0.0f;
};

// Below 0 gives 0, above 255 gives 255, else truncation; NaN gives 0 so hostile records
// never reach an undefined conversion.
inline int ClampToByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value > 255.0f) return 255;
    return static_cast<int>(value);
}

// fmod(x, 1) with the sign of x: x − trunc(x) is exact for finite |x| < 2^23 and far
// cheaper than fmodf, which stays for the rest.
inline float Rem1(float x) { return std::fabs(x) < 8388608.0f ? x - std::trunc(x) : std::fmod(x, 1.0f); }

// Sector `i` of the hexcone with value v and the three mixes p, q, t:
// 0 (v, t, p), 1 (q, v, p), 2 (p, v, t), 3 (p, q, v), 4 (t, p, v), any other (v, p, q).
inline Rgb HsvSector(int i, float v, float p, float q, float t) { return Core::HsvSector<Rgb>(i, v, p, q, t); }

} // namespace Orvanti::Effects::Sources::PixelKit
