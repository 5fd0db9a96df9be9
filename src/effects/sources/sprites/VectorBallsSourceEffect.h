// Vector balls: up to 64 shaded balls orbiting on a shell, spaced by the golden angle,
// projected in perspective and painted far to near, each with an optional additive glow,
// a soft highlight and a size burst on flash. The ball array is scratch rewritten every
// frame, so the picture depends only on time, flash, layer flag and record. Placement and
// sorting run on the calling thread; the painting is split into bands of rows over the
// pool, each band painting every disc in the same far-to-near order, so the picture is the
// one a single pass gives. One instance renders from one thread at a time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/sprites/VectorBallsParams.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Sources {

class VectorBallsSourceEffect final : public ISourceEffect {
public:
    using VectorBallsParams = Core::Effects::Params::VectorBallsParams;

    static constexpr int kMaxBalls = 64;
    // Disc rows four pixels at a time; the result is the scalar one to the bit.
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    struct Ball3D {
        float X = 0.0f, Y = 0.0f, Z = 0.0f; // right, up, away from the viewer
        float ColorPhase = 0.0f;            // index / count, travels with the ball through the sort
    };

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // Places `count` balls at time t into Balls[0..count) and sorts them far to near.
    void PlaceAndSort(const VectorBallsParams& p, int count, float time);
    // Sorts Balls[0..count) by depth, farthest first; NaN depths go last.
    void SortFarToNear(int count);
    // The ball colour (0..1 each) for a phase, palette and depth rank (0 = nearest).
    static std::array<float, 3> GetBallColor(float phase, int palette, int rank, int count, float time);
    // One disc: a cone of cover 1 at the centre to 0 at the rim, shaded toward a highlight,
    // added (glow) or blended by its cover (body); every touched pixel becomes opaque.
    static void DrawSoftCircle(Rendering::FrameBuffer& target, float centreX, float centreY, float radius, float red,
                               float green, float blue, bool additive, float highlightX, float highlightY,
                               float highlightSize);

    std::array<Ball3D, kMaxBalls> Balls{};

private:
    // One disc to paint, with everything the row loop needs.
    struct Disc {
        float X, Y, Radius, R, G, B;
        bool Additive;
        float HighlightX, HighlightY, HighlightSize;
    };
    static void DrawDiscRows(Rendering::FrameBuffer& target, const Disc& d, int rowStart, int rowEnd);

    std::array<Disc, 2 * kMaxBalls> discs_{}; // this frame's glows and bodies, in painting order
};

} // namespace Orvanti::Effects::Sources
