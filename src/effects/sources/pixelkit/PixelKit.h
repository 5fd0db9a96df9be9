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

// HSV to RGB with the hue wrapped twice by Rem1 into [0, 1) (any sign) and the sector taken by
// truncation of 6h (NaN gives sector 0): the rotozoom's and the polar warp's variant.
inline Rgb HsvToRgbWrappedTruncated(float hue, float s, float v) {
    const float h6 = Rem1(Rem1(hue) + 1.0f) * 6.0f;
    const int i = std::isnan(h6) ? 0 : static_cast<int>(h6);  // h6 lies in [0, 6)
    const float f = h6 - static_cast<float>(i);
    return HsvSector(i % 6, v, v * (1.0f - s), v * (1.0f - s * f), v * (1.0f - (1.0f - f) * s));
}

} // namespace Orvanti::Effects::Sources::PixelKit
