// Digital picture faults on a layer: blink, row tearing, compression-block errors, red/blue
// split, data-mosh (blocks that keep the previous picture) and bit crush. Faults change in
// steps of 1/Frequency seconds and follow hashes of the step, so a frame time always gives
// the same picture. Stateless; the data-mosh history is the context's previous frame.
#pragma once

#include <cstdint>

#include "effects/modifiers/GlitcherParams.h"
#include "effects/modifiers/IModifierEffect.h"

namespace Orvanti::Effects::Modifiers {

class GlitcherModifier final : public IModifierEffect {
public:
    using Params = Core::Effects::Params::GlitcherParams;
    using FrameBuffer = Rendering::FrameBuffer;

    void Apply(const Rendering::EffectContext& context, const FrameBuffer& source, FrameBuffer& destination) override;

    // fract(sin(127.1 a + 311.7 b [+ 74.7 c]) × 43758.547), all in float.
    static float Hash2(float a, float b);
    static float Hash3(float a, float b, float c);

    // One operation per mode: t the context time, n the glitch step, s the resolution factor.
    static void ApplyBlink(const Params& p, float t, const FrameBuffer& source, FrameBuffer& destination);
    static void ApplyTear(const Params& p, int32_t n, float s, const FrameBuffer& source, FrameBuffer& destination);
    static void ApplyMpegBlocks(const Params& p, int32_t n, float s, const FrameBuffer& source,
                                FrameBuffer& destination);
    static void ApplyChromaSplit(const Params& p, float t, float s, const FrameBuffer& source,
                                 FrameBuffer& destination);
    // `history` is used only when it has the source's size.
    static void ApplyDataMosh(const Params& p, int32_t n, float s, const FrameBuffer* history,
                              const FrameBuffer& source, FrameBuffer& destination);
    static void ApplyBitCrush(const Params& p, const FrameBuffer& source, FrameBuffer& destination);

    // Block edge of modes 2 and 4: max(2, trunc(BlockSize × s)).
    static int BlockEdge(const Params& p, float s);
};

} // namespace Orvanti::Effects::Modifiers
