// Frame parameters the metaball-family tests render with; contexts come from
// support/SourceEffectTestContext.h.
#pragma once

#include "core/frame/GlobalFrameParams.h"
#include "support/SourceEffectTestContext.h"

namespace MetaballsTest {

inline Orvanti::Core::GlobalFrameParams RipplePulse(float level) {
    Orvanti::Core::GlobalFrameParams p;
    p.RipplePulse = level;
    return p;
}

} // namespace MetaballsTest
