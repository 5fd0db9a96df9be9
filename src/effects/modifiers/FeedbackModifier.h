// Video feedback: the picture mixed with a zoomed, rotated, drifting and wiggling copy of
// an earlier output, so trails stream out of (or into) a centre over the frames. The history
// is the caller's previous frame, or, for an isolated modifier with an id, this instance's
// own last output for that id. Sampling and blending are integer with weights out of 256.
// It does not own the non-isolated history and never writes the source.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/RecentCache.h"
#include "effects/modifiers/FeedbackBoundaryMode.h"
#include "effects/modifiers/IModifierEffect.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Modifiers {

class FeedbackModifier final : public IModifierEffect {
public:
    using BoundaryMode = Core::Effects::Params::FeedbackBoundaryMode;

    FeedbackModifier() = default;

    // Off: the exact source positions (float steps per pixel). On: positions stepped along the
    // row in fixed point, within 1/4096 pixel of the exact ones, and cells inside the history
    // read with the vertical weight rounded to 1/128 (within 2 of the exact mix). Against the
    // exact path over 60 frames at 1280×720 with the history fed back (KernelAgreementBench):
    // worst channel difference 3, 1,260,298 differing pixels (2.3 %) at the defaults; 4 and
    // 3,836,930 (6.9 %) at the show's isolated setting; mean signed difference of the most
    // differing frame under 0.001 (no drift). Side by side and in 4× close-ups, no difference shows.
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    // Throws std::invalid_argument when source and destination differ in size. Without a
    // previous frame (and not isolated) the source stands in for the history.
    void Apply(const Rendering::EffectContext& context, const Rendering::FrameBuffer& source,
               Rendering::FrameBuffer& destination) override;

    // One pixel of `frame` at a fractional position; any position, finite or not, reads
    // inside the frame. An empty frame gives transparent black.
    static uint32_t SampleBilinearWithBoundary(const Rendering::FrameBuffer& frame, float x, float y,
                                               BoundaryMode mode);
    static uint32_t SampleBilinearClamped(const Rendering::FrameBuffer& frame, float x, float y);
    static uint32_t SampleBilinearWrap(const Rendering::FrameBuffer& frame, float x, float y);
    static uint32_t SampleBilinearMirror(const Rendering::FrameBuffer& frame, float x, float y);
    // Folds any index into 0..n−1 by reflection (the edge pixel repeated once); n ≥ 1.
    static int MirrorIndex(int64_t i, int n);

    // A scene may name thousands of ids and each history is a whole frame, so only the
    // most recently used ones are kept; a dropped id starts again from the picture.
    static constexpr size_t kMaxIsolatedHistories = 16;

    // Last output of each isolated modifier id (exact, case-sensitive). Entries are made on
    // first use and replaced when the picture size changes.
    Core::RecentCache<std::unique_ptr<Rendering::FrameBuffer>, kMaxIsolatedHistories> IsolatedHistories;

private:
    // An isolated run writes its result here beside the destination, then swaps it with the
    // id's history: one frame written instead of a whole-frame copy after the pass.
    std::unique_ptr<Rendering::FrameBuffer> spare_;
};

} // namespace Orvanti::Effects::Modifiers
