/*
 * Fills the 256-entry sine and cosine tables once, entry i holding the angle i × Step.
 */
#include "effects/sources/TrigLut.h"

namespace Orvanti::Effects::Sources {

TrigLut::Tables::Tables() {
    for (int i = 0; i < 256; ++i) {
        // With Step as 2π/256, entry 64 is a quarter turn (about 1.5708 radians).
        const float a = static_cast<float>(i) * TrigLut::Step;
        Sin[i] = std::sin(a);
        Cos[i] = std::cos(a);
    }
}

} // namespace Orvanti::Effects::Sources
