// Blob text 3-D: a word of glossy, wobbling metaballs. The text is drawn into a 512 × 192
// raster; its lit grid samples become balls in a thin slab (rebuilt only when the ball
// key changes). Every frame the balls vibrate and flow, the figure bobs and sways, the
// field is meshed and rasterised over a flat background, and a box-blurred bright pass can
// be added as glow. One instance renders from one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/blobs/BlobTextParams.h"
#include "effects/sources/blobs/BlobTextRaster.h"
#include "rendering/MetaballMesher.h"
#include "rendering/TriangleRasterizer.h"

namespace Orvanti::Effects::Sources {

class BlobTextSourceEffect final : public ISourceEffect {
public:
    using BlobTextParams = Core::Effects::Params::BlobTextParams;

    static constexpr int kRasterWidth = 512;
    static constexpr int kRasterHeight = 192;
    static constexpr float kFitWidth = 471.04f, kFitHeight = 176.64f; // 92 % of the raster
    static constexpr int kMaxStep = 32;
    static constexpr int kMinBalls = 8, kMaxBalls = 2343;
    static constexpr int kMeshCells = 96;
    static constexpr int kMeshVertices = 150000;

    BlobTextSourceEffect(int width, int height);

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }
    // Releases the font and the raster bitmap; keys and balls stay valid.
    void Dispose() { Raster.Dispose(); }

    void BuildBalls(const std::string& text, const BlobTextParams& p, int step, int maxBalls);
    static void BallKey(const BlobTextParams& p, std::string& out);
    static const std::string& TextOf(const BlobTextParams& p);
    // Box-blurred bright pass added onto the target (rows and columns on the pool).
    void ApplyGlow(Rendering::FrameBuffer& target, float strength, int radius, float threshold);
    static uint32_t Pack(float r, float g, float b);
    static int Clamp255(float v);

    Rendering::MetaballMesher Mesher;
    Rendering::TriangleRasterizer Rasterizer;
    BlobTextRaster Raster;
    std::vector<float> BaseX, BaseY, BaseZ, PhaseA, PhaseB; // per ball, from the raster
    std::vector<float> BallX, BallY, BallZ;                 // per ball, this frame (camera space)
    std::vector<float> ZeroUV;                              // texture coordinates of the env path
    std::vector<float> GlowR, GlowG, GlowB;                 // bright pass, one entry per pixel
    std::vector<float> GlowTempR, GlowTempG, GlowTempB;     // the bright pass blurred along rows
    std::vector<float> GlowSums;                            // running column sums, 3 per column
    std::vector<int> GlowRowMinX, GlowRowMaxX;              // bright columns per row (max −1: none)
    std::vector<int> GlowLitBefore;                         // rows with a bright pixel above each row
    int GlowWidth = 0, GlowHeight = 0;
    int BallCount = 0;
    float TextWidth = 1.0f; // largest minus smallest x of the lit samples, raster pixels
    int StepUsed = 4;
    std::string Key;        // ball key of the current balls; "" until the first build
    int Builds = 0;         // ball builds so far (a rebuild is costly; tests watch it)
    int LastVertexCount = 0;

private:
    void EnsureGlow(int width, int height);
    std::string keyScratch_;
};

} // namespace Orvanti::Effects::Sources
