// Woven tube: a flight along the gap between two coaxial walls around the z axis, bridged
// by rings of tapered tentacles that sag in the middle and whose inner ends twist with
// depth and time. Every target pixel is sphere-traced at full size (neither raymarch
// quality nor resolution scale nor flashes act on it) and shaded with an up/down colour
// gradient, diffuse, specular and rim light, occlusion, a scrolling environment, glow,
// pulses running along the tentacles and fog. Each frame is a pure function of the
// effect time and the record.
//
// TubeWeaveScene.cpp holds the distance field, TubeWeaveEffect.cpp the frame, the rows,
// the march and the shading.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/Float4.h"
#include "effects/sources/ISourceEffect.h"
#include "effects/sources/raymarch/RefinedTrace.h"
#include "effects/sources/raymarch/TubeWeaveParams.h"
#include "effects/sources/sdf/SdfOps.h"
#include "effects/sources/sdf/SdfVec3.h"

namespace Orvanti::Effects::Sources {

class TubeWeaveEffect final : public ISourceEffect {
public:
    using Params = Core::Effects::Params::TubeWeaveParams;

    // Per-frame values of the tube, built once from the time and the record.
    struct FrameConstants {
        float PulseOffset = 0.0f;      // outer wall breathing
        float TwistPhase = 0.0f;
        float InvRingSpacing = 0.0f;   // ring index = floor(z × this)
        float SectorAngle = 0.0f;      // sector index = floor(angle / this)
        int SectorCount = 1;
        float MidRadius = 0.0f;
        float BandHalfWidth = 0.0f;    // tentacles only where |r − MidRadius| ≤ this
        float DensityThreshold = 0.0f; // a sector holds a tentacle when its hash is not below this
        float JitterZ = 0.0f;
        float MarchLimit = 0.0f;
        float InvGap = 0.0f;
        float EnvPhase = 0.0f;
        float EmissivePhase = 0.0f;
        float OuterPulsed = 0.0f;
        float Time = 0.0f;

        FrameConstants() = default;
        FrameConstants(float t, const Params& p);
    };

    // One tentacle of one ring sector, as the capsule distance reads it.
    // Laid out as three groups of four floats, so that four lanes' tentacles load as
    // three 4 × 4 blocks and transpose.
    struct alignas(16) Tentacle {
        float Ax = 0.0f, Ay = 0.0f, Z = 0.0f;  // inner end; both ends lie at Z
        float BaX = 0.0f, BaY = 0.0f;         // outer end − inner end
        float InvBaLengthSq = 0.0f;           // 0 when the ends (nearly) meet
        float RadiusA = 0.0f, RadiusB = 0.0f, MaxRadius = 0.0f;
        float PresentMask = 0.0f;             // all bits set when present (a lane mask)
        float CullRadius = 0.0f;              // MaxRadius widened by rounding room (see CullOffset)
        bool Present = false;
    };

    // The same tentacle with every value in all four lanes, for a group of rays that share
    // their ring and sector: plain aligned loads, no transpose. With a lower bound of its
    // distance that is cheaper than the capsule: max(|Δz| − ZReach, |x × LineX + y × LineY +
    // LineC| − LineReach), the second term the distance across its axis's line in the xy plane
    // (the unit normal of inner end → outer end, 0 when the ends meet) less the sag; both
    // reaches hold its largest radius and the frame's BoundSlack.
    struct alignas(16) TentacleLanes {
        Core::Float4 Ax, Ay, Z, BaX, BaY, InvBaLengthSq, RadiusA, RadiusSpan /* B − A */, MaxRadius, CullRadius;
        Core::Float4 LineX, LineY, LineC, ZReach, LineReach;
        bool Present = false;
    };

    // The tentacles a point of ring row r and sector s reads, present ones only, in the order
    // of the scalar search: sectors s − 1, s, s + 1 of row r, then of row r + 1.
    struct Neighbours {
        int32_t Count = 0;
        int32_t Index[6] = {};  // into SlotTable.Lanes
    };

    // The tentacles of a run of rings, worked out once per frame (memoised Tentacle values,
    // the same numbers as computing them per sample). Rings outside the run are computed.
    struct SlotTable {
        const Tentacle* Slots = nullptr;      // RingCount × SectorCount, ring-major
        const TentacleLanes* Lanes = nullptr; // the same, lane-wide
        const Neighbours* Around = nullptr;   // per row and sector, rows 0 … RingCount − 2
        // Per sector s, the unit directions of its edges at angles s × SectorAngle and
        // (s + 1) × SectorAngle: (cos, sin, cos, sin). Null when SectorCount < kMinEdgeSectors.
        const std::array<float, 4>* Edges = nullptr;
        int32_t FirstRing = 0;
        int32_t RingCount = 0;
        // Ring and sector indices of the table are exact floats (below 2^24), so lanes can
        // work them out in float.
        bool FloatIndices = false;
        Core::Float4 FirstRingLanes, LastRowLanes;  // FirstRing and RingCount − 1 in all lanes
    };

    // The table cell a march's previous step fell in, with its ring and the edges of its
    // sector in all four lanes (Cell −1: none). A point well inside the same wedge and ring
    // lies in that cell whatever the fast arctangent's error, so the cell is known without it.
    struct CellHint {
        int32_t Cell = -1;
        Core::Float4 Ring, FromX, FromY, ToX, ToY;
        int32_t Sector = 0;
    };
    // Within this angle of a sector's edge the arctangent decides (its worst error, sampled
    // over 40 million points, is 2.0e-4; the margin is five times that).
    static constexpr float kEdgeMargin = 1.0e-3f;
    // Fewer sectors make wedges of π or more, where the two edge tests no longer bound one.
    static constexpr int kMinEdgeSectors = 3;

    // What the scene reads per sample.
    struct Scene {
        const Params* Record;
        FrameConstants Frame;
        SlotTable Table;
        SdfOps::SmoothUnionWith Blend;  // SmoothUnionRadius
        int Steps = 0;                  // the record's steps within the frame's budget
        // Where every tentacle lies at least this far beyond the walls, the union with them
        // is the walls exactly (its blend term is zero): the 4-lane field skips them. NaN
        // (no skipping) when the blend radius is not finite.
        float CullOffset = 0.0f;
        SdfVec3 Light;                  // unit light direction (as given when shorter than 0.001)
        float MissFog = 0.0f;           // 1 − e^(−MarchLimit × FogDensity): how far misses are fogged
        // The values the 4-lane field reads per sample, already in all four lanes.
        struct LaneConstants {
            Core::Float4 InnerRadius, InnerThickness, OuterPulsed, OuterThickness, MidRadius, BandHalfWidth;
            Core::Float4 StepScale, StepScaleOuter, CullOffset, InvRingSpacing, SectorAngle, SectorCount, Sag4;
        } Lanes;

        // Without a table: every tentacle computed per sample.
        Scene(const Params& p, float t);
    };

    TubeWeaveEffect();

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // The eye at effect time t.
    static SdfVec3 EyePosition(const Params& p, float t);
    // Row y of a width × height target; rays through the pixels' top-left corners. With
    // `lanes`, groups of four pixels go through the 4-lane march, which draws exactly the
    // same pixels as the one-ray march.
    static void RenderRow(const Scene& scene, SdfVec3 eye, uint32_t* pixels, int width, int height, int y,
                          bool lanes = false);

    // The 4-lane path draws a frame through the refined trace: traced pixels go through
    // TraceLanes, the rest are blended from them (see RefinedTrace and the figures beside
    // kRefineTolerance in TubeWeaveRows.cpp).
    // Pixels (Xs[i], Ys[i]) of a width × height target, each exactly what RenderRow's 4-lane
    // groups draw there, with its tag: kTagMiss, a wall, or a tentacle with a few bits of the
    // point's ring and sector (the pulses' phase steps between cells); kTagNearMiss where the
    // march went below grazeSlope × t and rose again (it passed close by something).
    static void TraceLanes(const Scene& scene, SdfVec3 eye, int width, int height, float grazeSlope,
                           TraceBatch& batch);
    static constexpr uint8_t kTagMiss = 0, kTagInnerWall = 1, kTagOuterWall = 2, kTagTentacle = 0x40;
    // The largest channel spread blended (and where the refined trace starts from every
    // fourth pixel, between those), and the near-miss slope in units of two pixels'
    // angle at the centre of the view.
    static const int kRefineTolerance;
    static const int kRefineCoarseTolerance;
    static const float kGrazeSlopeInPixelPairs;
    // The near-miss slope for a target `height` rows high.
    static float GrazeSlope(int height);
    // How many pixels the last 4-lane frame traced (the rest were blended).
    int64_t TracedLastFrame() const { return refined_.TracedLastFrame(); }

    struct MarchResult {
        float Distance = 0.0f;  // along the ray where the march stopped
        bool Hit = false;
        int Steps = 0;          // scene evaluations made
    };
    // Sphere-traces from 0.01 for at most MaxSteps (capped) steps, stopping past MarchLimit.
    static MarchResult March(SdfVec3 origin, SdfVec3 direction, const Scene& scene);
    static uint32_t TraceAndShade(SdfVec3 origin, SdfVec3 direction, const Scene& scene);
    static uint32_t ShadeMarch(SdfVec3 origin, SdfVec3 direction, const MarchResult& m, const Scene& scene);
    // The scene distance at four points, lane for lane the same as EvalScene; the second
    // form also gives the march's step factor there (from the same radius).
    static Core::Float4 EvalSceneLanes(Core::Float4 x, Core::Float4 y, Core::Float4 z, const Scene& scene);
    static Core::Float4 EvalSceneLanes(Core::Float4 x, Core::Float4 y, Core::Float4 z, const Scene& scene,
                                       Core::Float4& stepScale);
    // The same for a run of nearby points (a march, a normal's samples): `hint` carries the
    // cell from one call to the next.
    static Core::Float4 EvalSceneLanes(Core::Float4 x, Core::Float4 y, Core::Float4 z, const Scene& scene,
                                       Core::Float4& stepScale, CellHint& hint);
    static float EvalScene(SdfVec3 point, const Scene& scene);
    // Distance to the nearest tentacle of the point's ring and the next, three sectors each
    // (1000 when all six are empty).
    static float EvalTentacles(SdfVec3 point, const Scene& scene);
    // The sector of an angle θ in 0..2π, 0..SectorCount − 1.
    static int32_t SectorOf(float theta, const FrameConstants& f);
    static Tentacle MakeTentacle(int32_t ring, int32_t sector, const Params& p, const FrameConstants& f);
    // Distance to a tentacle: a capsule tapering from RadiusA to RadiusB whose axis droops
    // toward −y by up to `sag` at its middle.
    static float TentacleSdf(const Tentacle& c, SdfVec3 point, float sag);
    static float SegHash(int32_t a, int32_t b);
    // n divided by its length, or (0, 1, 0) when that is below 0.0001 (or NaN).
    static SdfVec3 UnitNormal(SdfVec3 n);
    static SdfVec3 CalcNormal(SdfVec3 point, const Scene& scene);
    static SdfVec3 CalcNormalCheap(SdfVec3 point, const Scene& scene);
    // Linear RGB, not clamped.
    static SdfVec3 Shade(SdfVec3 point, SdfVec3 direction, SdfVec3 normal, float distance, const Scene& scene,
                         bool cheap);
    // Shade with the occlusion factor and the on-a-tentacle test of the pulses already known.
    static SdfVec3 ShadeLit(SdfVec3 point, SdfVec3 direction, SdfVec3 normal, float distance, const Scene& scene,
                            float occlusion, bool onTentacle);
    // What the pulses running along the tentacles add, times the glow colour, at a point on one.
    static float PulseGlow(SdfVec3 point, const Scene& scene);
    // The occlusion factor from the scene distances at 0.12, 0.24 and 0.36 along the normal.
    static float Occlusion(float d1, float d2, float d3, const Params& p);
    static uint32_t MissPixel(SdfVec3 direction, const Scene& scene);
    static SdfVec3 SampleEnv(SdfVec3 reflection, float scroll);

    // Steps beyond this change nothing a scene would show but could stall a frame.
    static constexpr int kMaxStepsCap = 512;
    // Rays × steps a frame may take: a 1080p frame at 128 steps. A larger target marches
    // fewer steps (never fewer than the default 56), so no step count in a scene can stall it.
    static constexpr double kStepBudget = 1920.0 * 1080.0 * 128.0;
    static int StepsFor(int maxSteps, int width, int height);
    // Largest tentacle table kept per frame; beyond it the tentacles are computed per sample.
    static constexpr int kMaxTableSlots = 16384;
    // Rounding room of the 4-lane field's skip against the walls: a tentacle is left out only
    // where |Δz| × (1 − this) − CullRadius reaches the walls + CullOffset, widened by
    // kCullAbsolute + this × (|walls| + CullOffset). A few float ulps of every term at most
    // separate the computed capsule distance from these bounds; 1e-5 is ~80 of them.
    static constexpr float kCullRelative = 1.0e-5f;
    static constexpr float kCullAbsolute = 1.0e-4f;
    // Rounding room of the tentacles' cheap lower bound (TentacleLanes) for a frame: every
    // term it compares lies within the walls' outer reach of the axis or within two ring
    // spacings of a tentacle's plane, where float ulps stay far below kCullRelative of that
    // reach; kCullAbsolute plus kCullRelative of it. Infinite or NaN (no skipping) when
    // the record's sizes are.
    static float BoundSlack(const Params& p, const FrameConstants& f);

    // Fills the effect's table with the tentacles of every ring a ray from eyeZ can reach
    // (an empty table when they would not fit); valid until the next call.
    SlotTable BuildTable(const Params& p, const FrameConstants& f, float eyeZ);

private:
    RefinedTrace refined_;
    std::vector<Tentacle> slots_;
    std::vector<TentacleLanes> laneSlots_;
    std::vector<Neighbours> around_;
    std::vector<std::array<float, 4>> edges_;
};

} // namespace Orvanti::Effects::Sources
