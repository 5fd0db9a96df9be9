// The HSV hexcone sector pick behind every HSV→RGB conversion in the player. Callers keep
// their own hue wrapping, sector index and channel rounding (they differ on purpose); only
// the table of which mix goes to which channel lives here.
#pragma once

namespace Orvanti::Core {

struct HsvChannels {
    float R = 0.0f, G = 0.0f, B = 0.0f;
};

// Sector `i` of the hexcone with value v and the three mixes p (low), q (falling), t (rising):
// 0 (v, t, p), 1 (q, v, p), 2 (p, v, t), 3 (p, q, v), 4 (t, p, v), any other (v, p, q).
// Rgb is any aggregate of three floats R, G, B in that order.
template <class Rgb = HsvChannels>
constexpr Rgb HsvSector(int i, float v, float p, float q, float t) {
    switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

} // namespace Orvanti::Core
