// Voxel landscape: a value-noise terrain with travelling waves, drawn per column at 200
// fixed distances from near to far against a per-column skyline, then a sky with a horizon
// glow above each column's highest run. The column buffer follows the target width; its
// contents matter only within one call, so one instance renders from one thread at a time.
// Columns are independent and spread over the pool, the sky pass over rows.
// The 4-lane path marches four neighbouring columns in step (the distances, the noise's z
// lattice and the z wave do not depend on the column) with the scalar float operations per
// lane but for the x wave's sine (a polynomial a few 1e-7 off libm) and the noise where a tile
// spans few lattice cells (blended along z first), so its frames differ from the scalar path's
// only in single pixels: a run's colour a step off or its edge a row. It stops a step's octaves early
// where the sums so far already keep the sample below every column's run (hidden), and
// writes each tile's columns whole, sky included, from the rows where its runs start.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/landscape/VoxelLandscapeParams.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Sources {

class VoxelLandscapeSourceEffect final : public ISourceEffect {
public:
    using VoxelLandscapeParams = Core::Effects::Params::VoxelLandscapeParams;

    static constexpr int kSteps = 200;
    static constexpr int kInitialColumns = 2048;

    // The pipeline's switch: four columns per march while on.
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    VoxelLandscapeSourceEffect();

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    static float SampleHeight(float x, float z, float t, float amp, float freq, float hs, float ts);
    // The same height with the eight noise octaves as 4-lane pairs; equal to SampleHeight bit
    // for bit (integer hash, same float operations in the same order).
    static float SampleHeightSimd(float x, float z, float t, float amp, float freq, float hs, float ts);
    static float SmoothNoise(float x, float y);
    static float Hash2(int32_t x, int32_t y);
    static void NaturalPalette(float h, float hs, float phase, float pulse, int& r, int& g, int& b);
    static void TerrainPalette(float h, float clearance, float dist, float phase, float pulse, int& r, int& g, int& b);
    static int ClampToByte(float v);

    int ColumnCapacity() const { return static_cast<int>(columnTop_.size()); }

private:
    struct FrameConstants;
    void MarchColumns(const FrameConstants& k, Rendering::FrameBuffer& target, int x0, int x1);
    // Columns [4 g0, 4 g1), four at a time; returns the work done (steps and octaves marched).
    int MarchColumnGroups(const FrameConstants& k, Rendering::FrameBuffer& target, int g0, int g1);
    uint32_t SampleColour(const FrameConstants& k, int step, float h) const;
    void RenderSky(const FrameConstants& k, float phase, float glow, float pulse);

    std::vector<int32_t> columnTop_;      // topmost row drawn per column; H = none. Grows with the width.
    std::vector<uint32_t> skyRows_;       // sky colour per row of the current call; grows with the height.
    // The 4-lane march's run starts (colour at a run's first row, 0 elsewhere), 4 columns × H per
    // group; grows with the frame, all 0 between calls for the layout of tileWidth_ × tileHeight_.
    std::vector<uint32_t> tiles_;
    int tileWidth_ = 0, tileHeight_ = 0;
    // Per tile the work its last frame took, and the tiles dearest first; the pool's threads
    // take tiles in that order from nextTile_.
    std::vector<int> tileWork_, tileOrder_;
    std::atomic<int> nextTile_{0};
    std::atomic<bool> skyReady_{false}; // skyRows_ worked out for the current call
    std::array<float, kSteps> distance_{}; // fixed march distances, far (index 0) to near
};

} // namespace Orvanti::Effects::Sources
