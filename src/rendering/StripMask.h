// Strip-mask geometry: which strips live at a time (born on the steps of a clock, living a
// few steps) and how strongly each row or column is covered. Pure functions of the record
// and the time; the caller supplies all storage. Applying a modifier through the strips
// is the render pipeline's masked-modifier path.
#pragma once

#include <cstdint>
#include <span>

#include "core/frame/StripMaskParams.h"

namespace Orvanti::Rendering {

class StripMask {
public:
    using Params = Core::Effects::Params::StripMaskParams;

    struct Strip {
        int32_t Slot = 0;
        float Curve = 0.0f; // life curve now, always above 0.001
        float Phase = 0.0f; // 0..1 through its lifetime
    };

    static int Evaluate(const Params& mask, float time, std::span<Strip> output);
    static float LifeCurve(float phase, float attack, float release);
    static int SlotFor(const Params& mask, int generation, int index, int slots, int count);
    static bool Collides(const Params& mask, int generation, int index, int slot, int slots);
    static float Hash01(int a, int b);
    static float AxisCoverage(const Strip& strip, const Params& mask, float position, float start, float end);
    static void BuildAxis(const Params& mask, std::span<const Strip> strips, int count, int length, float* weights,
                          int32_t* owners, float start, float end);
    static float LengthCoverage(const Strip& strip, const Params& mask, float position, float start, float end);

    // The clamped settings Evaluate works with.
    static int ClampedSlots(const Params& mask);
};

} // namespace Orvanti::Rendering
