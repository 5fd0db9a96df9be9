/*
 * Draws one to kMaxBars upright twisting bars as one horizontal span per pixel row per bar, then
 * lets a Blob2DRenderer resolve those spans into the frame with a filled ramp style. Render sizes
 * everything from the frame height. The spanOf lambda builds each span: it tapers the bar's ends,
 * scales width and radius by the twist angle, and mixes in LumpField's travelling lumps. One pool
 * pass fills spans_ bar by bar while each band also clears its own target rows. Renderer.Begin,
 * the pool pass, AddSpanRows and Resolve run in that order.
 */
#include "effects/sources/blobs/TwisterBarSourceEffect.h"

#include <algorithm>
#include <cmath>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/blobs/BlobRampStyle.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Sources {

using Core::Num::Clamp;

namespace {
using ::Orvanti::Core::Num::kTwoPi;
constexpr float kGolden = 0.618034f;      // spreads the lumps' speed factors
constexpr float kLumpRadiusShare = 0.62f; // lump radius per lump section
constexpr float kMinStrength = 0.002f;    // rows weaker than this add nothing visible

using Core::Num::Fract;
} // namespace

float TwisterBarSourceEffect::LumpField(float y, float y0, float length, int lumps, float lumpRadius, float flow,
                                        float phase) {
    // With zero lumps the loop never runs and the field is 0; max(1, n) only guards the division.
    const int n = std::clamp(lumps, 0, kMaxLumps);
    const float section = length / static_cast<float>(std::max(1, n));
    const float invR2 = 1.0f / (lumpRadius * lumpRadius);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        // fract(kGolden·i) lies in 0..1, so speed factors span 0.6..1.4; for example, i = 1 gives
        // g ≈ 0.618 and a factor of about 1.094.
        const float g = Fract(kGolden * static_cast<float>(i));
        const float along = (0.6f + 0.8f * g) * flow + section * (static_cast<float>(i) + 0.5f) + section * phase;
        // Wraps into 0..length even for negative flow, then shifts to frame rows.
        const float row = along - std::floor(along / length) * length + y0;
        float d = std::fabs(y - row);
        // Distance is measured around the bar, so a lump near one end also reaches the other end.
        if (d > 0.5f * length) d = length - d;
        // For example, L = 100 with 4 lumps gives a radius of 15.5; at d = 7.75, q = 0.75 and the
        // row adds about 0.42.
        const float q = 1.0f - d * d * invR2;
        if (q > 0.0f) sum += q * q * q;
    }
    return sum;
}

Blob2DResolveStyle TwisterBarSourceEffect::StyleOf(const TwisterBarParams& p, float flash) {
    // The clamp keeps the depth factor within 0.05..1.
    return FilledRampStyle(p.Threshold, p.EdgeSoftness, {p.EdgeR, p.EdgeG, p.EdgeB}, {p.CoreR, p.CoreG, p.CoreB},
                           p.RimBoost, 1.0f - Clamp(p.DepthDimming, 0.0f, 0.95f), p.Additive, flash * p.FlashResponse);
}

void TwisterBarSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const TwisterBarParams& p = context.ParamsOrDefault<TwisterBarParams>();
    const float t = context.LocalTime();
    const float flash = context.State.FlashIntensity;
    const int W = target.Width, H = target.Height;
    const float w = static_cast<float>(W), h = static_cast<float>(H);
    const int bars = std::clamp(p.BarCount, 1, kMaxBars);
    // Length, width and radius all scale with the frame height, so a bar keeps its shape when the
    // frame gets wider; only cx uses w.
    const float L = std::max(0.01f, p.Height) * h;
    const float BW = std::max(0.001f, p.Width) * h;
    const float R = std::max(0.5f, p.BlobRadius * h);
    const float B = Clamp(p.Blobbiness, 0.0f, 1.0f);
    const int N = std::clamp(p.BlobCount, 1, kMaxLumps);
    const float lumpRadius = kLumpRadiusShare * L / static_cast<float>(N);
    const float flow = t * p.BlobFlowSpeed * L;
    const float y0 = p.CenterY * h - 0.5f * L;
    const float y1 = y0 + L;
    // Centres the bars on CenterX: three bars sit at −1, 0 and +1 times Spacing.
    const float middle = static_cast<float>(bars - 1) * 0.5f;
    // Rows are whole pixels of the frame; the saturating conversions keep NaN and far-off
    // bars to an empty or frame-sized range.
    const int firstRow = std::max(0, Core::Num::FloorToInt(y0));
    const int lastRow = std::min(Core::Num::CeilToInt(y1), H - 1);
    const int rows = std::max(0, lastRow - firstRow + 1);

    Renderer.Begin(W, H);
    const size_t needed = static_cast<size_t>(bars) * static_cast<size_t>(rows);
    // The scratch only grows and is reused across frames.
    if (spans_.size() < needed) spans_.resize(needed);
    // Each row's span of every bar; rows without one get strength 0, which adds nothing.
    auto spanOf = [&](int j, int y) -> Blob2DRenderer::SpanRow {
        const float phase = static_cast<float>(j) * p.PhaseOffset;
        const float cx = (p.CenterX + (static_cast<float>(j) - middle) * p.Spacing) * w;
        const float fy = static_cast<float>(y);
        const float ly = fy - y0;
        // TwistFrequency is the number of full turns along the bar's length.
        const float a = ly / L * p.TwistFrequency * kTwoPi + t * p.TwistSpeed + phase;
        const float ca = std::cos(a), sa = std::sin(a);
        // hw goes negative past edge-on, which swaps the span's ends; the lump step keeps that
        // sign.
        float hw = BW * ca;
        float rho = R * (0.4f + 0.6f * std::fabs(ca));
        const float d = std::min(ly, y1 - fy);
        // A row rho/2 from an end gives e = 0.5, and the smoothstep then gives s = 0.5.
        const float e = d >= rho ? 1.0f : std::max(0.0f, d) / rho;
        float s = e * e * (3.0f - 2.0f * e);
        // The negated test also drops NaN strengths.
        if (!(s > kMinStrength)) return {};
        float bias = 0.0f;
        if (B > 0.001f) {
            const float lump = LumpField(fy, y0, L, N, lumpRadius, flow, phase) * s;
            const float sign = hw < 0.0f ? -1.0f : 1.0f;
            // At B = 1 the width follows the lump field, and between lumps the strength falls to
            // 20%.
            hw = sign * (std::fabs(hw) * (1.0f - B + B * lump) + 0.22f * B * lump * BW);
            rho *= 1.0f + B * lump;
            s *= 1.0f - 0.8f * B * (1.0f - std::min(1.0f, lump));
            bias = 0.25f * B * std::min(1.0f, lump);
            if (!(s > kMinStrength)) return {};
        }
        // Before bias the two shade values sum to 1 and swap as sin(a) changes sign.
        return {cx - hw, cx + hw, rho, s, std::min(1.0f, 0.5f - 0.5f * sa + bias), std::min(1.0f, 0.5f + 0.5f * sa + bias)};
    };
    // One pass on the pool: each band clears its rows of the target and works out the spans
    // of the bar rows among them.
    struct Job {
        decltype(spanOf)& span;
        Blob2DRenderer::SpanRow* out;
        Rendering::FrameBuffer& target;
        uint32_t clear;
        int bars, rows, firstRow;
    } job{spanOf, spans_.data(), target, context.ClearColor(), bars, rows, firstRow};
    // These band bounds shadow the bar's y0 and y1; the lambda reaches everything through job.
    Rendering::ParallelRender::RowRanges(H, [&job](int y0, int y1) {
        uint32_t* band = job.target.Row(y0);
        // Clears the band as y1 − y0 rows of Width pixels, starting at its first row.
        std::fill(band, band + static_cast<size_t>(y1 - y0) * static_cast<size_t>(job.target.Width), job.clear);
        // Clips the band to the bar's rows; a band outside them gives i0 ≥ i1 and computes no
        // spans.
        const int i0 = std::max(y0 - job.firstRow, 0), i1 = std::min(y1 - job.firstRow, job.rows);
        for (int j = 0; j < job.bars; ++j)
            for (int i = i0; i < i1; ++i)
                job.out[static_cast<size_t>(j) * static_cast<size_t>(job.rows) + static_cast<size_t>(i)] =
                    job.span(j, job.firstRow + i);
    });
    // Runs only after the pool returns, when every span has been written.
    Renderer.AddSpanRows(firstRow, rows, bars, spans_.data());
    Renderer.Resolve(target, StyleOf(p, flash));
}

} // namespace Orvanti::Effects::Sources
