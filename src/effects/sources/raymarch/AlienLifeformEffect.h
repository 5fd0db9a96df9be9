// Alien lifeform: up to 8 creatures, each a chain of up to 16 metaball blobs joined by a
// smooth minimum, walk (bounce, tumble end over end, or tumble and hop uphill) across a
// terrain of two crossed sine waves. Every pixel is sphere-traced against terrain and
// blobs (the 4-lane path traces part of them and blends the rest where smooth); blobs get
// a key light, an environment reflection and a highlight, the terrain a diffuse term and
// soft contact shadows, both a warm fog and a flash toward white; misses show a sky
// gradient. Raymarch quality lowers the step count and resolution scale the
// trace size (upscaled after).
//
// The creatures are placed from the time alone each frame; only the smoothed look-at
// height and the last time carry over between frames.
//
// AlienLifeformEffect.cpp holds the frame (camera, sizes, rows), AlienLifeformCreatures.cpp
// the gaits and AlienLifeformScene.cpp the terrain, blob field, march and shading.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/Float4.h"
#include "effects/sources/ISourceEffect.h"
#include "effects/sources/raymarch/AlienLifeformParams.h"
#include "effects/sources/raymarch/RefinedTrace.h"
#include "effects/sources/sdf/SdfOps.h"
#include "effects/sources/sdf/SdfVec3.h"

namespace Orvanti::Effects::Sources {

class AlienLifeformEffect final : public ISourceEffect {
public:
    using Params = Core::Effects::Params::AlienLifeformParams;

    static constexpr int kMaxClusters = 8;
    static constexpr int kMaxBlobs = 16;
    static constexpr int kBlobSlots = kMaxClusters * kMaxBlobs;  // blob j of creature i at 16 i + j

    enum Material : int { Miss = 0, Terrain = 1, Blob = 2 };
    struct MarchResult {
        float Distance = 0.0f;
        int Hit = Miss;
        int Steps = 0;  // field evaluations made
    };

    struct CameraPose {
        SdfVec3 Eye;
        SdfVec3 Target;
    };

    // The terrain height H(x, z) with the record's factors worked out once.
    struct TerrainField {
        float A1 = 0.0f, A2 = 0.0f;    // 0.62 and 0.38 × amplitude
        float Fx1 = 0.0f, Fx2 = 0.0f;  // 0.52 and 1.43 × frequency
        explicit TerrainField(const Params& p);
        float Height(float x, float z) const;
    };

    AlienLifeformEffect();

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // Places every active blob for time t (counts clamped, gait by WalkMode) and sets the
    // frame's smoothness.
    void UpdateAllClusters(float time, const Params& p);
    void UpdateAllClustersBounce(float time, const Params& p);
    void UpdateAllClustersTumble(float time, const Params& p);
    void UpdateAllClustersHybrid(float time, const Params& p);

    static float SampleTerrainHeight(float x, float z, const Params& p);
    float EvalBlobs(float x, float y, float z) const;
    // The blob field at 4 × N points (V is Float4 or LaneBlock<N>), lane for lane the
    // scalar EvalBlobs in the lanes set in `live` (elsewhere any value).
    template <class V>
    V EvalBlobsLanes(const V& x, const V& y, const V& z, const V& live) const;
    // The field the march follows: min(blob field, height above the terrain), and a large
    // value above the ceiling, so that one sphere-tracing step serves both surfaces.
    // `blobNearer` receives the lanes where the blob is below the terrain height (the surface
    // a hit there is on). `terrainTop` bounds |terrain height| for every point of the frame's
    // march (infinity when unknown); where all lanes' blobs lie below y − terrainTop the
    // terrain cannot be nearer and is not evaluated.
    // Only the lanes set in `live` are computed (and `blobNearer` set there); the others
    // may hold any value.
    template <class V>
    V EvalMarchLanes(const V& x, const V& y, const V& z, const V& live, const TerrainField& terrain,
                     float terrainTop, V& blobNearer) const;
    // The slot (16 × creature + blob) of the blob term nearest each lane's point (a far
    // creature's counts by its bound, as slot 16 × creature), plus 128 × the mask of the
    // creatures whose blobs the field evaluates there (not far). Lane for lane, whatever the
    // other lanes hold; the lanes not set in `live` may hold any value. `nearSwitch` receives
    // the lanes within `reach` of a creature's switch between bound and blobs, where the
    // field jumps.
    Core::Float4 NearestBlobSlot(Core::Float4 x, Core::Float4 y, Core::Float4 z, Core::Float4 live,
                                 Core::Float4 reach, Core::Float4& nearSwitch) const;
    MarchResult MarchRay(SdfVec3 origin, SdfVec3 direction, const Params& p, int maxSteps) const;
    SdfVec3 CalcBlobNormal(float x, float y, float z) const;
    static SdfVec3 CalcTerrainNormal(float x, float z, const Params& p);
    float ContactShadow(float x, float y, float z, const Params& p) const;
    static SdfVec3 SampleEnvMap(float rx, float ry);
    static SdfVec3 SkyColor(SdfVec3 direction);
    uint32_t ShadePixel(SdfVec3 origin, SdfVec3 direction, float distance, int material, const Params& p,
                        float flash) const;
    CameraPose ComputeCinematicCamera(float time, float laneExtent, const Params& p) const;
    // Eye and look-at point of the frame (orbiting or following, target height capped).
    CameraPose ComputeCamera(float time, const Params& p) const;
    // What the rows read; fixed before they start.
    struct RowJob {
        const Params* Record = nullptr;
        uint32_t* Pixels = nullptr;
        int Width = 0, Height = 0;
        float Aspect = 1.0f;
        SdfVec3 Eye, Forward, Right, Up;
        int MaxSteps = 24;
        float Flash = 0.0f;
        bool Lanes = true;  // the 4-lane march for groups of four pixels
        float TerrainTop = std::numeric_limits<float>::infinity();  // see EvalMarchLanes
        // The eye or the view direction is NaN: every ray's point is NaN, which never hits,
        // so every pixel is the miss of its direction and nothing is marched.
        bool Blind = false;
    };
    // A bound on |terrain height| with room for rounding, valid within the march's reach of
    // `eye`; infinity where the terrain's sine arguments grow too large to bound safely.
    static float TerrainTopNear(const Params& p, SdfVec3 eye);
    // Row y of the job's buffer; rays through pixel centres.
    void RenderRow(const RowJob& job, int y) const;
    // The batch's pixels of the job's frame, each the pixel RenderRow draws there (4-lane
    // rows), tagged with the surface its ray shows (see TraceTag).
    void TraceBatchOf(const RowJob& job, TraceBatch& batch) const;
    // A blob hit is TagBlob plus six bits mixed from its nearest blob and the creatures near
    // it (NearestBlobSlot), so that the crease where two blobs meet and the line where a
    // normal's samples cross another creature's bound, both thin and unlike their sides, are
    // traced; a hit near such a line is marked kTagNearMiss.
    enum TraceTag : uint8_t {
        TagSky = 1,
        TagTerrain = 2,
        // Out of steps before reaching anything: drawn as sky, yet often a ray skimming a
        // surface its neighbours hit.
        TagStepLimit = 3,
        TagBlob = 0x40,
    };

    // The 4-lane path traces through the refined trace with this tolerance (below 0: every
    // pixel traced); with Refine off it draws the 4-lane rows.
    static constexpr int kRefineTolerance = 8;
    // The refined trace's coarse first pass (every fourth pixel of every fourth row) blends
    // within this (below 0: no coarse pass).
    static constexpr int kRefineCoarseTolerance = 2;
    bool Refine = true;
    int RefineTolerance = kRefineTolerance;
    int RefineCoarseTolerance = kRefineCoarseTolerance;
    int64_t TracedLastFrame() const { return refined_.TracedLastFrame(); }

    // The render buffer for reduced traces, replaced by one of exactly `count` pixels when shorter.
    uint32_t* EnsureScratch(int count);

    static int StepsForQuality(float quality);
    // Linear colour to an opaque pixel with the square-root gamma.
    static uint32_t ToArgb(SdfVec3 colour);

    static SdfVec3 LightDir();
    static constexpr std::array<float, kMaxClusters> kClusterScales = {1.0f, 0.88f, 1.06f, 0.92f,
                                                                       1.1f, 0.85f, 1.03f, 0.94f};

    // Frame state, readable for tests and the rows.
    std::array<float, kBlobSlots> BlobX{}, BlobY{}, BlobZ{}, BlobRadius{}, BlobInvSquash{}, BlobSqrtSquash{};
    std::array<float, kMaxClusters> ClusterCenterX{}, ClusterCenterY{}, ClusterCenterZ{}, ClusterBound{},
        ClusterMaxSquash{};
    int ActiveBlobCount = 1;
    int ActiveClusterCount = 1;
    float Smoothness = 0.0f;
    float MeanClusterX = 0.0f;
    float MeanClusterY = 0.0f;
    float SmoothedTargetY = std::numeric_limits<float>::quiet_NaN();
    float LastTime = std::numeric_limits<float>::quiet_NaN();
    size_t ScratchSize() const { return scratch_.size(); }

private:
    // The squash of blob `index` for the gait's lift value (0 resting, 1 fully lifted).
    void StoreSquash(int index, float lift, const Params& p);
    void FinishClusters(const Params& p);

    // The blob and creature arrays as 4-lane constants for the lane field, copied before the
    // rows (whose points lie within the march's reach of `eye`).
    void PrepareLaneBlobs(SdfVec3 eye);
    // Each creature's blobs in runs of kRunBlobs: a run's blob terms are all at least
    // RunScale × |point − run centre| − RunReach (each blob's term |q| − r shrinks the offset
    // by at most its smaller squash factor; the reach holds the farthest centre, the largest
    // radius and rounding room), so where that lies the blend radius beyond the running
    // field, the whole run leaves it as it is.
    static constexpr int kRunBlobs = 4;
    static constexpr int kRunsPerCreature = (kMaxBlobs + kRunBlobs - 1) / kRunBlobs;
    static constexpr int kRunSlots = kMaxClusters * kRunsPerCreature;  // run g of creature i at i × kRunsPerCreature + g
    struct LaneBlobs {
        std::array<Core::Float4, kBlobSlots> X, Y, Z, SqrtSquash, InvSquash, Radius;
        std::array<Core::Float4, kMaxClusters> ClusterX, ClusterY, ClusterZ, ClusterBound, ClusterInvMaxSquash;
        std::array<Core::Float4, kRunSlots> RunX, RunY, RunZ, RunScale, RunReach;
    };

    SdfOps::SmoothUnionWith blend_{0.0f};  // the frame's Smoothness
    LaneBlobs laneBlobs_;
    std::array<float, kMaxClusters> clusterInvMaxSquash_{};
    std::vector<uint32_t> scratch_;
    RefinedTrace refined_;
};

} // namespace Orvanti::Effects::Sources
