// Small helpers shared by the source-effect tests: the shared context maker, channel access
// and frame comparison.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include "core/IEffectParams.h"
#include "rendering/EffectContext.h"
#include "rendering/FrameBuffer.h"
#include "support/SourceEffectTestContext.h"
#include "support/TestNumbers.h"

namespace SourceTest {

using Orvanti::Core::Effects::Params::ParamsPtr;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;

using Orvanti::Tests::SourceContext;
using Orvanti::Tests::SourceSpec;
using Orvanti::Tests::UnsetFrameParams;

// These channel readers assume ARGB packing, with red in bits 16–23, green in 8–15 and blue in
// 0–7. For example, 0xFF102030 gives red 0x10, green 0x20 and blue 0x30.
inline int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
// Alpha is always 0xFF. Callers pass values from 0 to 255, because a larger value shifted left
// overlaps the next channel's bits.
inline uint32_t Argb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Largest per-channel difference between two frames of one size.
inline int MaxChannelDiff(const FrameBuffer& a, const FrameBuffer& b) {
    // Only a.Pixels.size() entries are read, so b must be at least as long. Any alpha difference
    // counts as 255, so two frames that differ only in opacity fail every smaller tolerance.
    int worst = 0;
    for (size_t i = 0; i < a.Pixels.size(); ++i) {
        const uint32_t x = a.Pixels[i], y = b.Pixels[i];
        worst = std::max({worst, std::abs(Red(x) - Red(y)), std::abs(Green(x) - Green(y)), std::abs(Blue(x) - Blue(y)),
                          static_cast<int>(x >> 24) == static_cast<int>(y >> 24) ? 0 : 255});
    }
    return worst;
}

// This is true for an empty frame. Otherwise every pixel's top byte must be 0xFF.
inline bool AllOpaque(const FrameBuffer& fb) {
    for (uint32_t c : fb.Pixels)
        if ((c >> 24) != 0xFF) return false;
    return true;
}

using TestNumbers::kNaN;
using TestNumbers::kInf;

} // namespace SourceTest
