// The HSV hexcone sector pick behind every HSV→RGB conversion in the player. Callers keep
// their own hue wrapping, sector index and channel rounding (they differ on purpose); only
// the table of which mix goes to which channel lives here.
#pragma once

#include "core/Float4.h"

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

struct HsvChannels4 {
    Float4 R, G, B;
};

// The same pick four lanes at a time; `sector` holds whole numbers, 0..4 as above and any
// other value (NaN included) the last mix.
inline HsvChannels4 HsvSector4(Float4 sector, Float4 v, Float4 p, Float4 q, Float4 t) {
    const Float4 s0 = Float4::Equal(sector, Float4(0.0f)), s1 = Float4::Equal(sector, Float4(1.0f));
    const Float4 s2 = Float4::Equal(sector, Float4(2.0f)), s3 = Float4::Equal(sector, Float4(3.0f));
    const Float4 s4 = Float4::Equal(sector, Float4(4.0f));
    return {Float4::Select(s1, q, Float4::Select(s2 | s3, p, Float4::Select(s4, t, v))),
            Float4::Select(s0, t, Float4::Select(s1 | s2, v, Float4::Select(s3, q, p))),
            Float4::Select(s0 | s1, p, Float4::Select(s2, t, Float4::Select(s3 | s4, v, q)))};
}

} // namespace Orvanti::Core
