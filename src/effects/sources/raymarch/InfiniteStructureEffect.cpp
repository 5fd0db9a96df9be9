// Render of the infinite structure (the per-frame set-up: record, step count, camera,
// nudge, inside fill, fade, step factor, worker choice, trace size, upscale) and the
// camera with its integrating state.
#include "effects/sources/raymarch/InfiniteStructureEffect.h"

#include <algorithm>
#include <cmath>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/raymarch/InfiniteStructureScene.h"
#include "effects/sources/raymarch/TraceSize.h"
#include "rendering/ImageScale.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;

namespace {
// A raymarch quality at or above this counts as full: StepsForQuality then returns the capped step
// count without scaling it.
constexpr float kFullQuality = 0.999f;
// Lowest step count a reduced quality may give, unless the record's own MaxSteps is lower still.
constexpr int kQualityFloorSteps = 24;
constexpr float kFrameStep = 1.0f / 60.0f;  // the float nearest 1/60
constexpr float kRateOn = 0.0001f;         // a Real… rate above this integrates
using ::Orvanti::Core::Num::kPi;
} // namespace

// Worked cases: MaxSteps 56 at quality 0.5 gives 28; at quality 0.2 it gives 11, raised to 24;
// MaxSteps 2000 at 0.5 gives 1000, held to the cap of 512.
int InfiniteStructureEffect::StepsForQuality(int maxSteps, float quality) {
    // Mended: with MaxSteps below the floor of 24 the clamp's bounds would cross; the floor
    // then drops to MaxSteps itself, so a reduced quality never raises a record's step count.
    const int capped = std::min(maxSteps, kMaxStepsCap);
    // Written as a negated less-than so that a NaN quality also takes the full, unscaled count.
    if (!(quality < kFullQuality)) return capped;
    // Scales the uncapped MaxSteps and rounds half to even; the clamp below then holds the result
    // within the cap.
    const int lowered = Num::RoundEvenToInt(static_cast<float>(maxSteps) * quality);
    const int lowest = std::min(kQualityFloorSteps, capped);
    return std::clamp(lowered, lowest, capped);
}

void InfiniteStructureEffect::TraceSize(int width, int height, float resolutionScale, int& traceWidth,
                                        int& traceHeight) {
    ReducedTraceSize(width, height, resolutionScale, traceWidth, traceHeight);
}

// Only a larger count reallocates, and assign then zero-fills the whole buffer, so earlier pixels
// are lost and earlier pointers go stale. An equal or smaller count reuses the buffer with its old
// contents.
uint32_t* InfiniteStructureEffect::EnsureScratch(int count) {
    if (scratch_.size() < static_cast<size_t>(count)) scratch_.assign(static_cast<size_t>(count), 0u);
    return scratch_.data();
}

// Each of yaw, pitch, roll and travel chooses on its own between the closed form (rate × t) and
// the integrated value. A Real… rate on any one axis turns on the time bookkeeping for all of
// them.
InfiniteStructureEffect::Camera InfiniteStructureEffect::UpdateCamera(const Params& p, float t) {
    const bool yawIntegrates = std::fabs(p.RealCamYaw) > kRateOn;
    const bool pitchIntegrates = std::fabs(p.RealCamPitch) > kRateOn;
    const bool rollIntegrates = std::fabs(p.RealCamRoll) > kRateOn;
    const bool travelIntegrates = std::fabs(p.RealCamSpeed) > kRateOn;
    const bool integrates = yawIntegrates || pitchIntegrates || rollIntegrates || travelIntegrates;

    float dt = 0.0f;
    if (integrates) {
        // The reset starts each integral at (base rate + Real rate) × t; for example CamSpeed 2,
        // RealCamSpeed 1 and t = 3 give a distance of 9.
        if (std::isnan(lastTime_) || t < lastTime_ - 0.05f || t > lastTime_ + 0.5f || t < 0.001f) {
            integratedDistance_ = (p.CamSpeed + p.RealCamSpeed) * t;
            integratedYaw_ = (p.CamYaw + p.RealCamYaw) * t;
            integratedPitch_ = (p.CamPitch + p.RealCamPitch) * t;
            integratedRoll_ = (p.CamRoll + p.RealCamRoll) * t;
        } else {
            // Counts the 1/60 s frame boundaries crossed, not the elapsed time: last 0.46, t 0.51
            // gives 30 − 27 = 3 frames, so dt = 0.05. A step back of under 0.05 s gives a zero or
            // negative count, and dt stays 0.
            const int64_t frames =
                int64_t(Num::FloorToInt(t / kFrameStep)) - int64_t(Num::FloorToInt(lastTime_ / kFrameStep));
            dt = frames >= 1 ? static_cast<float>(frames) * kFrameStep : 0.0f;
        }
        lastTime_ = t;
    }

    // Between resets only the Real… rate advances the integral; the base CamYaw enters only
    // through the reset formula.
    const float yaw = yawIntegrates ? (integratedYaw_ += p.RealCamYaw * dt) : p.CamYaw * t;
    const float pitch = pitchIntegrates ? (integratedPitch_ += p.RealCamPitch * dt) : p.CamPitch * t;
    Camera cam;
    // Yaw 0 and pitch 0 give (0, 0, 1); a positive pitch makes y negative, so the view tilts down.
    cam.Forward = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const SdfVec3 across{-cam.Forward.z, 0.0f, cam.Forward.x};  // Forward × (0, 1, 0)
    const float acrossSq = across.x * across.x + across.z * across.z;
    // acrossSq equals cos² pitch, so it falls below 0.001 once the view is within about 1.8° of
    // straight up or down. Right then falls back to a fixed x axis instead of normalising a
    // near-zero vector.
    cam.Right = acrossSq < 0.001f ? SdfVec3{1.0f, 0.0f, 0.0f} : across * (1.0f / std::sqrt(acrossSq));
    // Right × Forward is perpendicular to both. With Forward (0, 0, 1) and Right (−1, 0, 0), Up is
    // (0, 1, 0), matching Camera's defaults.
    cam.Up = SdfVec3::Cross(cam.Right, cam.Forward);

    bool applyRoll = false;
    float roll = 0.0f;
    if (rollIntegrates) {
        roll = (integratedRoll_ += p.RealCamRoll * dt);
        applyRoll = std::fabs(roll) > 0.001f;
    } else if (std::fabs(p.CamRoll) > 0.001f) {
        roll = p.CamRoll * t;
        applyRoll = true;
    }
    if (applyRoll) {
        // Turns Right and Up about Forward by the roll angle; the pair stays at right angles and
        // of unit length.
        const float c = std::cos(roll), s = std::sin(roll);
        const SdfVec3 right = cam.Right * c + cam.Up * s;
        const SdfVec3 up = cam.Up * c - cam.Right * s;
        cam.Right = right;
        cam.Up = up;
    }

    const float travel = travelIntegrates ? (integratedDistance_ += p.RealCamSpeed * dt) : p.CamSpeed * t;
    // Keeping the distance and the time in step here lets a Real… rate that is switched on later
    // continue from the distance already reached, while time stays continuous.
    if (!integrates) {
        integratedDistance_ = travel;
        lastTime_ = t;
    }
    // The travel is laid out along the current Forward, so a turning closed-form camera swings its
    // whole path around the base point.
    cam.Position = SdfVec3{p.CamPosX, p.CamPosY, p.CamPosZ} + cam.Forward * travel;
    return cam;
}

void InfiniteStructureEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const int W = target.Width, H = target.Height;
    if (W <= 0 || H <= 0) return;
    uint32_t* const pixels = target.Data();

    const Params* given = Core::Effects::Params::ParamsAs<Params>(context.Params);
    const Params& base = given != nullptr ? *given : Params::Default();
    // Every worker reads this copy through rows.Record, so it sees the quality-lowered step count.
    Params record = base;  // a stack copy: the given record is never changed
    record.MaxSteps = StepsForQuality(base.MaxSteps, context.RaymarchQuality);

    if (!context.IsLayered) std::fill(pixels, pixels + target.PixelCount(), 0xFF000000u);

    const float t = context.LocalTime();
    Camera cam = UpdateCamera(record, t);
    // FovDegrees × π / 360 is half the angle in radians; 80° gives tan 40° ≈ 0.839.
    const float tanHalf = std::tan(record.FovDegrees * kPi / 360.0f);
    const FrameConstants frame(t, record);

    float d0 = EvalScene(cam.Position, t, record, frame);
    const float proximity = record.CameraProximityFade;
    // The nudge runs only when the eye lies within the fade distance on either side of a surface.
    // Example: proximity 1, d0 0.2, strength 0.5 gives min(0.4, 0.5) = 0.4 along the normal.
    if (record.CameraNudgeStrength > 0.001f && proximity > 0.001f && -proximity < d0 && d0 < proximity) {
        const SdfVec3 n = CalcNormalCheap(cam.Position, t, record, frame);
        const float push = std::min((proximity - d0) * record.CameraNudgeStrength, 0.5f * proximity);
        if (push > 0.0f) {
            cam.Position = cam.Position + n * push;
            d0 = EvalScene(cam.Position, t, record, frame);
        }
    }

    // Example: d0 = −0.25 gives k = 0.5, an even mix of accent and fog colour; from d0 ≤ −0.5 on,
    // the fill is pure fog.
    if (d0 < record.HitEpsilon) {
        const float k = std::min(1.0f, -2.0f * d0);
        const uint32_t inside = ToArgb(record.AccentColorR * (1.0f - k) + record.FogColorR * k,
                                       record.AccentColorG * (1.0f - k) + record.FogColorG * k,
                                       record.AccentColorB * (1.0f - k) + record.FogColorB * k);
        std::fill(pixels, pixels + target.PixelCount(), inside);
        return;
    }

    const bool near = proximity > 0.001f && d0 < proximity;
    // Example: proximity 2 and d0 0.5 give a fade of 0.75.
    const float fade = near ? Num::Clamp(1.0f - d0 / proximity, 0.0f, 1.0f) : 0.0f;
    float stepScale = record.StepScale;
    if (near && stepScale > 0.9f) stepScale = 0.9f;
    const float warp = record.WarpStrength * record.WarpFrequency;
    if (record.WarpStrength > 0.001f && record.WarpFrequency > 0.001f && warp > 0.1f) {
        // Example: strength 0.25 × frequency 0.7 = 0.175 gives a cap of 1/1.175 ≈ 0.851.
        const float cap = 1.0f / (1.0f + warp);
        if (stepScale > cap) stepScale = cap;
    }
    // Mended: a step factor of 0 or less (or NaN) never moves a ray, so only the first step
    // can decide anything; marching on would spend the whole step budget per pixel for the
    // same picture as a zero step.
    if (!(stepScale > 0.0f)) {
        stepScale = 0.0f;
        record.MaxSteps = std::min(record.MaxSteps, 1);
    }

    RowContext rows;
    rows.Record = &record;
    rows.TargetPixels = pixels;
    rows.TargetHeight = H;
    rows.InvTargetHeight = 1.0f / static_cast<float>(H);
    rows.TargetWidth = W;
    rows.TanHalfFov = tanHalf;
    rows.Time = t;
    rows.StepScale = stepScale;
    rows.Fade = fade;
    rows.Forward = cam.Forward;
    rows.Right = cam.Right;
    rows.Up = cam.Up;
    rows.CameraPosition = cam.Position;
    rows.Frame = frame;

    // The dot grid returns before the trace size is worked out, so resolution scale and the
    // four-ray path never touch it. Its row count rounds up: H 1080 with spacing 7 gives 155 rows.
    if (record.DotSpacing >= 1) {
        DotGridContext dots{&rows, record.DotSpacing, std::max(1, record.DotSize)};
        const int64_t dotRows = (int64_t(H) + dots.Spacing - 1) / dots.Spacing;
        Rendering::ParallelRender::For(static_cast<int>(dotRows), [&dots](int start, int end) {
            for (int r = start; r < end; ++r) RenderDotRow(dots, r);
        });
        return;
    }

    int Wr = W, Hr = H;
    TraceSize(W, H, context.ResolutionScale, Wr, Hr);
    // A reduced size makes the workers draw into the scratch buffer, which is upscaled into the
    // target at the end.
    const bool reduced = Wr != W || Hr != H;
    rows.RenderWidth = Wr;
    rows.RenderHeight = Hr;
    rows.InvRenderHeight = 1.0f / static_cast<float>(Hr);
    rows.OutputPixels = reduced ? EnsureScratch(Wr * Hr) : pixels;

    // Per-cell shape variation always takes the scalar rows, whatever the switch says.
    if (Rendering::UseSimdKernels.load(std::memory_order_relaxed) && !record.PerCellShapeVariation) {
        // Most of a frame is open space and smooth shading: a tenth of the rays and blends
        // between them (figures beside kRefineTolerance in InfiniteStructureRows.cpp).
        if (Refine) {
            const SimdRowContext lanes =
                MakeSimdRowContext(rows.OutputPixels, Wr, Hr, rows.InvRenderHeight, tanHalf, cam.Position, cam.Forward,
                                   cam.Right, cam.Up, t, record, frame, stepScale, fade);
            refined_.Render(Wr, Hr, rows.OutputPixels, RefineTolerance,
                            [&lanes](TraceBatch& batch) { TraceBatchOf(lanes, batch); }, RefineCoarseTolerance);
        } else {
            RenderRowsSimd(rows.OutputPixels, Wr, Hr, rows.InvRenderHeight, tanHalf, cam.Position, cam.Forward,
                           cam.Right, cam.Up, t, record, frame, stepScale, fade);
        }
    } else {
        // One RenderRow per traced row, with rows split among the pool's workers.
        Rendering::ParallelRender::For(Hr, [&rows](int start, int end) {
            for (int y = start; y < end; ++y) RenderRow(rows, y);
        });
    }
    if (reduced) Rendering::ImageScale::UpscaleBilinear(rows.OutputPixels, Wr, Hr, pixels, W, H);
}

} // namespace Orvanti::Effects::Sources
