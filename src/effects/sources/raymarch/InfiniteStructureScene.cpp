// The effect's named entry points into the scene distance of InfiniteStructureScene.h.
#include "effects/sources/raymarch/InfiniteStructureScene.h"

namespace Orvanti::Effects::Sources {

// Scalar distance at one point, passed straight to the inline scene so the effect's callers share
// the march's table-sine evaluation.
float InfiniteStructureEffect::EvalScene(SdfVec3 point, float time, const Params& p, const FrameConstants& frame) {
    return InfiniteStructureScene::Eval(point, time, p, frame);
}

// Lane distance. The inline EvalLanes works in place, so x, y and z come back as the deformed,
// cell-folded point. It never varies the shape per cell.
Core::Float4 InfiniteStructureEffect::EvalSceneSimd(Float4& x, Float4& y, Float4& z, float time, const Params& p,
                                                    const FrameConstants& frame) {
    return InfiniteStructureScene::EvalLanes(x, y, z, time, p, frame);
}

// Yields 0, 1 or 2, picking the primary, secondary or tertiary shape for a cell.
int InfiniteStructureEffect::HashCellToVariant(int32_t ix, int32_t iy, int32_t iz) {
    return InfiniteStructureScene::HashCellToVariant(ix, iy, iz);
}

// Worked out once per frame. DistanceOffset adds a pulse sine at 5.2 rad per unit time and a
// breathing sine at 1.4. FlowTime is 2t.
InfiniteStructureEffect::FrameConstants::FrameConstants(float t, const Params& p)
    : RotationSin(std::sin(t * p.RotationRate)),
      RotationCos(std::cos(t * p.RotationRate)),
      DistanceOffset(p.PulseAmount * std::sin(5.2f * t) + p.BreathingAmount * std::sin(1.4f * t)),
      WarpTime(t * p.WarpSpeed),
      NoiseTime(0.4f * t),
      FlowTime(t + t) {}

} // namespace Orvanti::Effects::Sources
