// The alien lifeform's frame: record, time and flash, the creatures, the smoothed look-at
// height, the camera, the step count and trace size, the rows on the pool and the upscale.
#include "effects/sources/raymarch/AlienLifeformEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Numeric.h"
#include "effects/sources/raymarch/TraceSize.h"
#include "rendering/ImageScale.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;

namespace {
constexpr float kHeightSmoothing = 2.5f;    // seconds

bool HasNaN(SdfVec3 v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

} // namespace

AlienLifeformEffect::AlienLifeformEffect() = default;

uint32_t* AlienLifeformEffect::EnsureScratch(int count) {
    if (scratch_.size() < static_cast<size_t>(count)) scratch_ = std::vector<uint32_t>(static_cast<size_t>(count), 0u);
    return scratch_.data();
}

void AlienLifeformEffect::PrepareLaneBlobs(SdfVec3 eye) {
    // Rounding room of the runs' bound: the offsets it and the blob terms take lie within the
    // march's reach (34) of the eye, where a few float ulps stay far below 1e-5 of that scale.
    float scale = std::fabs(eye.x) + std::fabs(eye.y) + std::fabs(eye.z) + 40.0f;
    for (int i = 0; i < ActiveClusterCount; ++i)
        for (int k = kMaxBlobs * i; k < kMaxBlobs * i + ActiveBlobCount; ++k)
            scale = std::max(scale, std::fabs(BlobX[k]) + std::fabs(BlobY[k]) + std::fabs(BlobZ[k]) +
                                        std::fabs(BlobRadius[k]));
    const float slack = 1.0e-4f + 1.0e-5f * scale;
    for (int i = 0; i < ActiveClusterCount; ++i) {
        laneBlobs_.ClusterX[i] = Core::Float4(ClusterCenterX[i]);
        laneBlobs_.ClusterY[i] = Core::Float4(ClusterCenterY[i]);
        laneBlobs_.ClusterZ[i] = Core::Float4(ClusterCenterZ[i]);
        laneBlobs_.ClusterBound[i] = Core::Float4(ClusterBound[i]);
        laneBlobs_.ClusterInvMaxSquash[i] = Core::Float4(clusterInvMaxSquash_[i]);
        for (int k = kMaxBlobs * i; k < kMaxBlobs * i + ActiveBlobCount; ++k) {
            laneBlobs_.X[k] = Core::Float4(BlobX[k]);
            laneBlobs_.Y[k] = Core::Float4(BlobY[k]);
            laneBlobs_.Z[k] = Core::Float4(BlobZ[k]);
            laneBlobs_.SqrtSquash[k] = Core::Float4(BlobSqrtSquash[k]);
            laneBlobs_.InvSquash[k] = Core::Float4(BlobInvSquash[k]);
            laneBlobs_.Radius[k] = Core::Float4(BlobRadius[k]);
        }
        for (int first = 0; first < ActiveBlobCount; first += kRunBlobs) {
            const int begin = kMaxBlobs * i + first, end = kMaxBlobs * i + std::min(first + kRunBlobs, ActiveBlobCount);
            float cx = 0.0f, cy = 0.0f, cz = 0.0f;
            for (int k = begin; k < end; ++k) cx += BlobX[k], cy += BlobY[k], cz += BlobZ[k];
            const float n = static_cast<float>(end - begin);
            cx /= n, cy /= n, cz /= n;
            // |q| ≥ σ |p − b| ≥ σ (|p − c| − |c − b|) with σ the smaller squash factor, so each
            // term is at least σmin |p − c| − (σ |c − b| + r); NaN anywhere leaves the run in.
            float sigma = std::numeric_limits<float>::infinity(), reach = -std::numeric_limits<float>::infinity();
            bool usable = true;
            for (int k = begin; k < end; ++k) {
                const float s = std::min(BlobSqrtSquash[k], BlobInvSquash[k]);
                const float dx = BlobX[k] - cx, dy = BlobY[k] - cy, dz = BlobZ[k] - cz;
                const float e = std::sqrt(dx * dx + dy * dy + dz * dz);
                usable = usable && s >= 0.0f && std::isfinite(s) && std::isfinite(e) && std::isfinite(BlobRadius[k]);
                sigma = std::min(sigma, s);
                reach = std::max(reach, s * e + BlobRadius[k]);
            }
            const int run = i * kRunsPerCreature + first / kRunBlobs;
            laneBlobs_.RunX[run] = Core::Float4(cx);
            laneBlobs_.RunY[run] = Core::Float4(cy);
            laneBlobs_.RunZ[run] = Core::Float4(cz);
            laneBlobs_.RunScale[run] = Core::Float4(usable ? sigma : 0.0f);
            laneBlobs_.RunReach[run] = Core::Float4(usable ? reach + slack : std::numeric_limits<float>::infinity());
        }
    }
}

AlienLifeformEffect::CameraPose AlienLifeformEffect::ComputeCinematicCamera(float time, float laneExtent,
                                                                             const Params& p) const {
    const float u = time * p.CameraAnimSpeed;
    const float E = laneExtent;
    const float angle = 0.1f * u + 0.2f * std::sin(0.4f * u);
    const float radius = std::max(0.4f * E + 5.5f + 3.2f * std::sin(0.08f * u) + std::sin(0.17f * u), 0.2f * E + 4.5f);
    CameraPose pose;
    pose.Eye.x = MeanClusterX + radius * std::sin(angle);
    pose.Eye.z = -radius * std::cos(angle);
    pose.Eye.y = std::max(4.2f + 2.2f * std::sin(0.07f * u) + 0.7f * std::sin(0.13f * u),
                          SampleTerrainHeight(pose.Eye.x, pose.Eye.z, p) + 2.2f);
    pose.Target = {MeanClusterX + 1.5f * std::sin(0.09f * u + 1.1f), SmoothedTargetY + 0.4f * std::sin(0.05f * u),
                   0.6f * std::sin(0.11f * u + 0.7f)};
    return pose;
}

AlienLifeformEffect::CameraPose AlienLifeformEffect::ComputeCamera(float time, const Params& p) const {
    const float E = static_cast<float>(ActiveClusterCount - 1) * p.ClusterZSpacing;
    CameraPose pose;
    if (p.CameraAnimSpeed > 0.001f) {
        pose = ComputeCinematicCamera(time, E, p);
    } else {
        pose.Eye = {MeanClusterX - 2.8f, 0.05f * E + 2.3f, -(0.52f * E + 5.2f)};
        pose.Target = {MeanClusterX + 0.5f, SmoothedTargetY - 0.05f, 0.0f};
    }
    pose.Target.y = std::min(pose.Target.y, pose.Eye.y - 1.2f);
    return pose;
}

void AlienLifeformEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const Params& p = context.ParamsOrDefault<Params>();
    const float t = context.LocalTime();
    const float flash = context.State.FlashIntensity;
    const int W = target.Width, H = target.Height;

    UpdateAllClusters(t, p);
    const float dt = std::isnan(LastTime) ? 0.0f : Num::Clamp(t - LastTime, 0.0f, 0.1f);
    LastTime = t;
    if (std::isnan(SmoothedTargetY))
        SmoothedTargetY = MeanClusterY;
    else
        SmoothedTargetY += (1.0f - std::exp(-dt / kHeightSmoothing)) * (MeanClusterY - SmoothedTargetY);
    if (W <= 0 || H <= 0) return;
    // Every pixel is written below, opaque, so a plain frame needs no clear first.

    const CameraPose pose = ComputeCamera(t, p);
    const SdfVec3 toTarget = pose.Target - pose.Eye;
    const SdfVec3 F = toTarget * (1.0f / toTarget.Length());
    const float flat = F.z * F.z + F.x * F.x;
    const SdfVec3 R = flat > 1e-8f ? SdfVec3{F.z, 0.0f, -F.x} * (1.0f / std::sqrt(flat)) : SdfVec3{1.0f, 0.0f, 0.0f};
    const SdfVec3 U{F.y * R.z, F.z * R.x - F.x * R.z, -F.y * R.x};

    int Wt = W, Ht = H;
    ReducedTraceSize(W, H, context.ResolutionScale, Wt, Ht);
    const bool reduced = Wt != W || Ht != H;
    uint32_t* out = reduced ? EnsureScratch(Wt * Ht) : target.Data();
    const RowJob job{&p, out, Wt, Ht, static_cast<float>(Wt) / static_cast<float>(Ht), pose.Eye, F, R, U,
                     StepsForQuality(context.RaymarchQuality), flash,
                     Rendering::UseSimdKernels.load(std::memory_order_relaxed), TerrainTopNear(p, pose.Eye),
                     HasNaN(pose.Eye) || HasNaN(F)};
    if (job.Lanes) PrepareLaneBlobs(pose.Eye);
    const struct {
        const AlienLifeformEffect* Effect;
        const RowJob* Job;
    } rows{this, &job};
    // The 4-lane path traces a few of the rays and blends the pixels between them where their
    // neighbours show one smooth surface (RefinedTrace with its coarse first pass; tags:
    // TraceBatchOf), at the trace size: most of the show's frame is smooth shading, and
    // 11.4 % of its pixels are traced. Against the exact path over the agreement
    // bench's 60 frames at 1280×720: the show's record worst channel 52, 31.8 % of the pixels
    // differing, 33 by more than 8 levels and 22 by more than 24; the eight tumbling creatures
    // worst 85, 25.8 %, 313 over 8 and 150 over 24; the scene's hybrid walkers worst 23,
    // 34.5 %, 34 over 8 and none over 24 — single pixels on silhouettes; side by side no
    // difference to the eye.
    if (job.Lanes && !job.Blind && Refine) {
        refined_.Render(Wt, Ht, out, RefineTolerance,
                        [&rows](TraceBatch& batch) { rows.Effect->TraceBatchOf(*rows.Job, batch); },
                        RefineCoarseTolerance);
    } else {
        Rendering::ParallelRender::For(Ht, [&rows](int start, int end) {
            for (int y = start; y < end; ++y) rows.Effect->RenderRow(*rows.Job, y);
        });
    }
    if (reduced) {
        Rendering::ImageScale::UpscaleBilinear(out, Wt, Ht, target.Data(), W, H);
        // The upscale truncates its weighted sums, so opaque alpha can come back as 254.
        uint32_t* pixels = target.Data();
        for (size_t i = 0, n = target.PixelCount(); i < n; ++i) pixels[i] |= 0xFF000000u;
    }
}

} // namespace Orvanti::Effects::Sources
