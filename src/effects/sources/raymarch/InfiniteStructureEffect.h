// Infinite structure: an endless grid of distance-field shapes (Sdf/SdfOps) that a camera
// flies through, every pixel sphere-traced and lit by one light with specular, fresnel,
// ambient occlusion, a distance glow and fog; or a dot grid that traces every n-th pixel.
// Render fixes the camera and the frame's constants on the calling thread, then hands the
// rows to one of three row workers on the pool. Raymarch quality lowers the step count,
// resolution scale the trace size (upscaled after). Flashes do not act on it.
//
// The implementation is spread over InfiniteStructureEffect.cpp (Render and the camera),
// InfiniteStructureScene.h/.cpp (the scene distance), InfiniteStructureShading.cpp (march
// and shading of one ray) and InfiniteStructureRows.cpp (the row workers).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "core/Float4.h"
#include "effects/sources/ISourceEffect.h"
#include "effects/sources/raymarch/InfiniteStructureParams.h"
#include "effects/sources/raymarch/RefinedTrace.h"
#include "effects/sources/sdf/SdfVec3.h"

namespace Orvanti::Effects::Sources {

class InfiniteStructureEffect final : public ISourceEffect {
public:
    using Params = Core::Effects::Params::InfiniteStructureParams;
    using Float4 = Core::Float4;

    // Per-frame values of the scene, with the exact sine and cosine.
    struct FrameConstants {
        float RotationSin = 0.0f;
        float RotationCos = 1.0f;
        float DistanceOffset = 0.0f;  // breathing and pulse, added to every distance last
        float WarpTime = 0.0f;
        float NoiseTime = 0.0f;
        float FlowTime = 0.0f;

        FrameConstants() = default;
        FrameConstants(float t, const Params& p);
    };

    struct Camera {
        SdfVec3 Position;
        SdfVec3 Forward{0.0f, 0.0f, 1.0f};
        SdfVec3 Right{-1.0f, 0.0f, 0.0f};
        SdfVec3 Up{0.0f, 1.0f, 0.0f};
    };

    // What the scalar and dot-grid workers read; fixed before the rows start.
    struct RowContext {
        const Params* Record = nullptr;
        uint32_t* TargetPixels = nullptr;
        uint32_t* OutputPixels = nullptr;
        int TargetHeight = 0;
        float InvTargetHeight = 0.0f;
        int TargetWidth = 0;
        float TanHalfFov = 0.0f;
        float Time = 0.0f;
        float StepScale = 0.0f;
        float Fade = 0.0f;
        int RenderWidth = 0;
        int RenderHeight = 0;
        float InvRenderHeight = 0.0f;
        SdfVec3 Forward, Right, Up, CameraPosition;
        FrameConstants Frame;
    };

    struct DotGridContext {
        const RowContext* Rows = nullptr;
        int Spacing = 1;
        int DotSize = 1;
    };

    // The four-ray worker's copy of the frame, with the per-frame values as lane vectors.
    struct SimdRowContext {
        const Params* Record = nullptr;
        uint32_t* OutputPixels = nullptr;
        int RenderWidth = 0;
        int RenderHeight = 0;
        float InvRenderHeight = 0.0f;
        float TanHalfFov = 0.0f;
        float Time = 0.0f;
        float Fade = 0.0f;
        float StepScale = 0.0f;
        int MaxSteps = 0;
        SdfVec3 CameraPosition, Forward, Right, Up;
        FrameConstants Frame;
        Float4 HalfWidth4, InvRenderHeight4, TanHalfFov4;
        Float4 ForwardX4, ForwardY4, ForwardZ4, RightX4, RightY4, RightZ4, UpX4, UpY4, UpZ4;
        Float4 LaneOffsets{0.0f, 1.0f, 2.0f, 3.0f};
    };

    InfiniteStructureEffect() = default;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // The scratch pixels for reduced-size frames, grown (zero-filled) when shorter.
    uint32_t* EnsureScratch(int count);

    // Camera for effect time t; advances the integrating camera's state (see members).
    Camera UpdateCamera(const Params& p, float t);

    static void RenderRowsSimd(uint32_t* outputPixels, int renderWidth, int renderHeight, float invRenderHeight,
                               float tanHalfFov, SdfVec3 cameraPosition, SdfVec3 forward, SdfVec3 right, SdfVec3 up,
                               float time, const Params& p, const FrameConstants& frame, float stepScale, float fade);
    // The four-ray worker's context for those values (what RenderRowsSimd hands its rows).
    static SimdRowContext MakeSimdRowContext(uint32_t* outputPixels, int renderWidth, int renderHeight,
                                             float invRenderHeight, float tanHalfFov, SdfVec3 cameraPosition,
                                             SdfVec3 forward, SdfVec3 right, SdfVec3 up, float time, const Params& p,
                                             const FrameConstants& frame, float stepScale, float fade);
    // The batch's pixels of the render buffer, each the pixel RenderRowSimd draws there, with
    // its tag (see TraceTag); for the refined trace.
    static void TraceBatchOf(const SimdRowContext& rows, TraceBatch& batch);

    // What a traced ray shows, for the refined trace: a miss beyond MaxDistance, a miss that ran
    // out of steps first (the same sky, yet often a ray skimming a surface its neighbours hit),
    // or a hit: TagHit, which of the three shapes is nearest there (two bits: the crease where
    // two meet is thin and unlike its sides) and four bits mixed from the point's cell, so that
    // neighbouring copies of a shape do not pass for one surface. kTagNearMiss marks rays that
    // passed close by a surface they did not stop on, and the last RenderWidth mod 4 columns,
    // which the scalar march draws.
    enum TraceTag : uint8_t {
        TagSky = 1,
        TagStepLimit = 2,
        TagHit = 0x40,
    };
    // The four-ray path traces through the refined trace with this tolerance (below 0: every
    // pixel traced), its coarse first pass blending within kRefineCoarseTolerance (below 0: no
    // coarse pass); with Refine off it draws the four-ray rows. Figures in InfiniteStructureRows.cpp.
    static const int kRefineTolerance;
    static const int kRefineCoarseTolerance;
    bool Refine = true;
    int RefineTolerance = kRefineTolerance;
    int RefineCoarseTolerance = kRefineCoarseTolerance;
    int64_t TracedLastFrame() const { return refined_.TracedLastFrame(); }

    static void RenderRow(const RowContext& rows, int y);
    static void RenderDotRow(const DotGridContext& dots, int row);
    static void RenderRowSimd(const SimdRowContext& rows, int y);

    static uint32_t TraceAndShade(SdfVec3 origin, SdfVec3 direction, float time, const Params& p,
                                  const FrameConstants& frame, float stepScale, float fade);
    static uint32_t ShadeFromMarchResult(SdfVec3 origin, SdfVec3 direction, float distance, bool hit, float time,
                                         const Params& p, const FrameConstants& frame, float fade);
    static float EvalScene(SdfVec3 point, float time, const Params& p, const FrameConstants& frame);
    // Overwrites the three lane vectors it is given.
    static Float4 EvalSceneSimd(Float4& x, Float4& y, Float4& z, float time, const Params& p,
                                const FrameConstants& frame);
    static int HashCellToVariant(int32_t ix, int32_t iy, int32_t iz);
    static SdfVec3 CalcNormal(SdfVec3 point, float time, const Params& p, const FrameConstants& frame);
    static SdfVec3 CalcNormalCheap(SdfVec3 point, float time, const Params& p, const FrameConstants& frame);
    // RGB, not clamped.
    static SdfVec3 Shade(SdfVec3 point, SdfVec3 direction, SdfVec3 normal, float distance, float time,
                         const Params& p, const FrameConstants& frame, bool cheap);
    // Shade's lighting, fog included, for an occlusion factor worked out already (1: none).
    static SdfVec3 ShadeLit(SdfVec3 direction, SdfVec3 normal, float distance, const Params& p, float ao);
    // ShadeFromMarchResult's pixel for a hit whose normal and occlusion are known.
    static uint32_t HitPixel(SdfVec3 direction, float distance, SdfVec3 normal, float ao, const Params& p, float fade);
    // A plus sign with arms of size − 1 pixels; pixels outside the frame are skipped. Stores
    // are atomic, so dots of neighbouring rows may overlap while rows run in parallel.
    static void PlotDot(uint32_t* pixels, int width, int height, int x, int y, uint32_t pixel, int size);
    static uint32_t ToArgb(float r, float g, float b);

    // The march step count under a raymarch quality (see the .cpp for the limits).
    static int StepsForQuality(int maxSteps, float quality);
    // The traced size for a target size and resolution scale (equal to the target's at full size).
    static void TraceSize(int width, int height, float resolutionScale, int& traceWidth, int& traceHeight);

    // Integrating-camera state: reset whenever time restarts, jumps ahead more than 0.5 s,
    // goes back more than 0.05 s or is below 0.001; otherwise advanced per whole 1/60 s frame.
    // Without an integrating rate, distance and last time just follow CamSpeed × t and t.
    float IntegratedDistance() const { return integratedDistance_; }
    float IntegratedYaw() const { return integratedYaw_; }
    float IntegratedPitch() const { return integratedPitch_; }
    float IntegratedRoll() const { return integratedRoll_; }
    float LastTime() const { return lastTime_; }

    static constexpr float kStartDistance = 0.01f;
    // Steps beyond this change no picture a scene would ask for, but would let a scene file
    // stall a frame for seconds.
    static constexpr int kMaxStepsCap = 512;

private:
    std::vector<uint32_t> scratch_;  // reduced-size render buffer; grows, never shrinks
    RefinedTrace refined_;
    float integratedDistance_ = 0.0f;
    float integratedYaw_ = 0.0f;
    float integratedPitch_ = 0.0f;
    float integratedRoll_ = 0.0f;
    float lastTime_ = std::numeric_limits<float>::quiet_NaN();
};

} // namespace Orvanti::Effects::Sources
