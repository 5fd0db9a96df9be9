/*
 * Samples a uniform Catmull-Rom spline stored as three parallel coordinate arrays. GetSegment maps
 * t to one control-point interval and its four surrounding indices, SamplePosition evaluates
 * CatmullRom per axis with them, and SampleForward turns two nearby samples into a unit direction.
 */
#include "city/CityRoute.h"

#include <algorithm>
#include <cmath>

#include "core/Numeric.h"

namespace Orvanti::Core::City {

CityRoute::Segment CityRoute::GetSegment(float t) const {
    const int n = Count;
    // With zero or one control point every index is 0 and F is 0, so SamplePosition returns point
    // 0 unchanged (or the origin when there are none).
    if (n <= 1) return {};
    // The upper bound below 1 keeps e at most n − 2; for example, with n = 5 and t = 0.99999, s =
    // 3.99996, e = 3 and F is about 0.99996.
    t = Num::Clamp(t, 0.0f, 0.99999f);
    // A NaN that comes through the clamp is sent to the start of the route.
    if (std::isnan(t)) t = 0.0f;
    const float s = t * static_cast<float>(n - 1);
    const int e = std::clamp(Num::ToInt(s), 0, n - 2);
    Segment seg;
    // Worked example: n = 5, t = 0.5 gives s = 2.0, e = 2, F = 0 and indices 1, 2, 3, 4; the end
    // clamps repeat the first or last point at either end.
    seg.F = s - static_cast<float>(e);
    seg.I0 = std::max(e - 1, 0);
    seg.I1 = e;
    seg.I2 = e + 1;
    seg.I3 = std::min(e + 2, n - 1);
    return seg;
}

// Uniform Catmull-Rom on one axis; f = 0 gives exactly p1 and f = 1 gives exactly p2, since the
// other coefficients cancel.
float CityRoute::CatmullRom(float p0, float p1, float p2, float p3, float f) {
    const float f2 = f * f;
    const float f3 = f2 * f;
    return 0.5f * (2.0f * p1 + (p2 - p0) * f + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * f2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * f3);
}

Vec3f CityRoute::SamplePosition(float t) const {
    // Count may disagree with the arrays in a hand-made route; never read past them.
    const size_t have = std::min({X.size(), Y.size(), Z.size()});
    if (Count <= 0 || have < static_cast<size_t>(Count)) return {};
    const Segment s = GetSegment(t);
    return {CatmullRom(X[s.I0], X[s.I1], X[s.I2], X[s.I3], s.F), CatmullRom(Y[s.I0], Y[s.I1], Y[s.I2], Y[s.I3], s.F),
            CatmullRom(Z[s.I0], Z[s.I1], Z[s.I2], Z[s.I3], s.F)};
}

Vec3f CityRoute::SampleForward(float t) const {
    // Central difference over ±0.002 in t; near either end the clamp makes the window one-sided.
    const float a = Num::Clamp(t - 0.002f, 0.0f, 1.0f);
    const float b = Num::Clamp(t + 0.002f, 0.0f, 1.0f);
    const Vec3f pa = SamplePosition(a);
    const Vec3f pb = SamplePosition(b);
    const float dx = pb.X - pa.X, dy = pb.Y - pa.Y, dz = pb.Z - pa.Z;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Points closer than 0.0001 count as a degenerate stretch.
    if (len > 0.0001f) return {dx / len, dy / len, dz / len};
    return {0.0f, 0.0f, 1.0f};
}

} // namespace Orvanti::Core::City
