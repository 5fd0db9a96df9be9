// Settings of the glitcher modifier: which fault (Mode) and its strength, step rate,
// block edge, chroma shift, bit depth and seed.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct GlitcherParams {
    // 0 blink, 1 tear, 2 compression blocks, 3 chroma split, 4 data-mosh, 5 bit crush;
    // anything else copies. A plain integer in scene files.
    int32_t Mode = 0;
    float Strength = 0.5f;
    float Frequency = 4.0f;    // glitch steps per second
    float BlockSize = 12.0f;   // times the resolution factor
    float ChromaShift = 4.0f;  // pixels, times Strength and the resolution factor
    float BitDepth = 3.0f;     // bits kept, rounded half to even, 1..8
    float Seed = 0.0f;
};
ORVANTI_RECORD(GlitcherParams, Mode, Strength, Frequency, BlockSize, ChromaShift, BitDepth, Seed)

} // namespace Orvanti::Core::Effects::Params
