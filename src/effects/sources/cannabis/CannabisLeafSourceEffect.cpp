/*
 * Draws the leaf over whatever the target already holds: Render updates the leaflet count, then
 * paints a stem, a base disc and one rotated serrated polygon per leaflet. Every shape reaches
 * pixels only through FillSpan, which clips one horizontal run to the target. The count and next
 * tick are members that UpdateParts and ApplyManualCommands share across frames, and leaflet
 * outlines pass through the PolyX and PolyY arrays into the scanline fill.
 */
#include "effects/sources/cannabis/CannabisLeafSourceEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/sources/PixelMath.h"
#include "core/MathConstants.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::CannabisLeafParams;
using Rendering::EffectContext;
using Rendering::FrameBuffer;

namespace {
using ::Orvanti::Core::Num::kPi;

// Fills columns [x0, x1] of row y, clipped to the target.
void FillSpan(FrameBuffer& target, int64_t y, int64_t x0, int64_t x1, uint32_t color) {
    // A row off the frame is dropped; after clamping, a run lying wholly left or right of the
    // frame ends with x0 > x1 and writes nothing.
    if (y < 0 || y >= target.Height) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, target.Width - 1);
    if (x0 > x1) return;
    uint32_t* row = target.Row(static_cast<int>(y));
    std::fill(row + x0, row + x1 + 1, color);
}
} // namespace

CannabisLeafSourceEffect::CannabisLeafSourceEffect() = default;

// Schemes other than 0, 1 and 2, negatives included, take the grey default; StemColor follows the
// same rule.
uint32_t CannabisLeafSourceEffect::LeafColor(int scheme) {
    switch (scheme) {
    case 0: return 0xFF22AA33u;
    case 1: return 0xFF00FF44u;
    case 2: return 0xFFDDAA00u;
    default: return 0xFFAAAAAAu;
    }
}

uint32_t CannabisLeafSourceEffect::StemColor(int scheme) {
    switch (scheme) {
    case 0: return 0xFF157025u;
    case 1: return 0xFF00BB33u;
    case 2: return 0xFF997700u;
    default: return 0xFF777777u;
    }
}

// The record's manual count wins; otherwise a numeric clip-local time sets the count afresh each
// frame, and only without one does the persistent clock run. Example: ClipLocalSeconds 2.5 with
// TickInterval 1 gives 2 leaflets, and 30 s gives 7.
void CannabisLeafSourceEffect::UpdateParts(const CannabisLeafParams& p, const EffectContext& context) {
    if (p.ManualParts >= 0.0f) {
        Parts = TruncClamp(p.ManualParts, 0, kMaxParts);
        return;
    }
    if (!std::isnan(context.ClipLocalSeconds)) {
        // NaN, infinite or out-of-range quotients truncate to INT_MIN and clamp to 0.
        Parts = TruncClamp(context.ClipLocalSeconds / p.TickInterval, 0, kMaxParts);
        return;
    }
    // Clock: once frame time reaches NextTick, one leaflet is added and the next tick set an
    // interval later, so even a long gap adds at most one per frame. NextTick starts at 0, so the
    // first clocked frame adds one at once; after a reset kRearm is out of reach, and the else
    // branch schedules the next leaflet an interval after that frame.
    const float t = context.Time;
    if (t >= NextTick && Parts < kMaxParts) {
        ++Parts;
        NextTick = t + p.TickInterval;
    } else if (NextTick == kRearm) {
        NextTick = t + p.TickInterval;
    }
}

// Step is applied before reset, so a call carrying both leaves zero leaflets.
void CannabisLeafSourceEffect::ApplyManualCommands(const Sequencing::SequencerState& state) {
    if (state.CannabisLeafStep) Parts = std::min(Parts + 1, kMaxParts);
    if (state.CannabisLeafReset) {
        Parts = 0;
        NextTick = kRearm;
    }
}

// UpdateParts runs before the size check, so the count and clock advance even for an empty target.
void CannabisLeafSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const CannabisLeafParams& p = context.ParamsOrDefault<CannabisLeafParams>();
    UpdateParts(p, context);
    const int W = target.Width, H = target.Height;
    if (W <= 0 || H <= 0) return;

    // At 720 rows and Scale 1 the size is 126, and the base sits 302.4 rows down at the centre
    // column.
    const float size = static_cast<float>(H) * 0.175f * p.Scale;
    const float cx = static_cast<float>(W) * 0.5f;
    const float cy = static_cast<float>(H) * p.Y;
    const uint32_t leaf = LeafColor(p.ColorScheme);
    DrawStem(target, cx, cy, size, StemColor(p.ColorScheme));
    // The disc's radius is 30% of the size but never under 3 pixels.
    DrawFilledCircle(target, TruncOrMin(cx), TruncOrMin(cy), std::max(TruncOrMin(size * 0.3f), 3), leaf);
    // Leaflets come in table order, so the leftmost (−130°) appears first and growth sweeps
    // clockwise to the rightmost.
    for (int i = 0; i < Parts; ++i) DrawFinger(target, Fingers[static_cast<size_t>(i)], cx, cy, size, leaf);
}

// The stem is 18% of the size wide (at least 4) and hangs 1.4 sizes below the base; its rows are
// clamped to the frame before the loop.
void CannabisLeafSourceEffect::DrawStem(FrameBuffer& target, float cx, float cy, float size, uint32_t color) {
    const float w = static_cast<float>(std::max(TruncOrMin(size * 0.18f), 4));
    const int64_t x0 = TruncOrMin(cx - w * 0.5f), x1 = TruncOrMin(cx + w * 0.5f);
    const int64_t y0 = std::max<int64_t>(TruncOrMin(cy), 0);
    const int64_t y1 = std::min<int64_t>(target.Height - 1, TruncOrMin(cy + size * 1.4f));
    for (int64_t y = y0; y <= y1; ++y) FillSpan(target, y, x0, x1, color);
}

void CannabisLeafSourceEffect::DrawFilledCircle(FrameBuffer& target, int cx, int cy, int radius, uint32_t color) {
    const int64_t r = radius, r2 = r * r;
    // Only the rows of the disc that lie in the frame are visited.
    const int64_t yLo = std::max<int64_t>(-r, -int64_t{cy}), yHi = std::min<int64_t>(r, int64_t{target.Height} - 1 - cy);
    for (int64_t dy = yLo; dy <= yHi; ++dy) {
        // Widest dx with dx² + dy² ≤ r², by integer square root (no float rounding at the rim).
        const int64_t rest = r2 - dy * dy;
        int64_t dx = static_cast<int64_t>(std::sqrt(static_cast<double>(rest)));
        while (dx * dx > rest) --dx;
        while ((dx + 1) * (dx + 1) <= rest) ++dx;
        FillSpan(target, cy + dy, int64_t{cx} - dx, int64_t{cx} + dx, color);
    }
}

// Forty outline points: the base, ten tooth tips up the left side (at 0.07 … 0.97 of the reach,
// half-width sin(gπ)·hw) alternating with nine notches at 0.42 of that width, the tip, then the
// mirror down the right. The longest leaflet at size 126 has hw 48.5 and its tip 453.6 above the
// base.
void CannabisLeafSourceEffect::DrawFinger(FrameBuffer& target, const FingerDef& finger, float cx, float cy, float size,
                                          uint32_t color) {
    const float L = size * finger.Length;
    const float hw = L * 0.385f;
    const float reach = -3.6f * L; // negative = upwards
    std::array<float, kOutlinePoints> px{}, py{};
    int n = 0;
    px[n] = 0.0f; py[n] = 0.0f; ++n;
    for (int k = 1; k <= 10; ++k) {
        const float g = (static_cast<float>(k - 1) + 0.7f) * 0.1f;
        px[n] = -std::sin(g * kPi) * hw; py[n] = g * reach; ++n;
        if (k < 10) {
            const float nn = static_cast<float>(k) * 0.1f;
            px[n] = -std::sin(nn * kPi) * hw * 0.42f; py[n] = nn * reach; ++n;
        }
    }
    px[n] = 0.0f; py[n] = reach; ++n;
    for (int k = 10; k >= 1; --k) {
        const float g = (static_cast<float>(k - 1) + 0.7f) * 0.1f;
        px[n] = std::sin(g * kPi) * hw; py[n] = g * reach; ++n;
        if (k > 1) {
            const float nn = static_cast<float>(k - 1) * 0.1f;
            px[n] = std::sin(nn * kPi) * hw * 0.42f; py[n] = nn * reach; ++n;
        }
    }
    // Points turn about (cx, baseY) with y pointing down the screen; at 0° a point maps to (cx +
    // px, baseY + py), the negative reach putting the tip above.
    const float theta = kPi * finger.AngleDegrees / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    const float baseY = cy + size * finger.Offset;
    for (int i = 0; i < n; ++i) {
        PolyX[static_cast<size_t>(i)] = TruncOrMin((c * px[i] + cx) - s * py[i]);
        PolyY[static_cast<size_t>(i)] = TruncOrMin((s * px[i] + baseY) + c * py[i]);
    }
    FillPolygon(target, PolyX.data(), PolyY.data(), n, color);
}

void CannabisLeafSourceEffect::FillPolygon(FrameBuffer& target, const int32_t* xs, const int32_t* ys, int count,
                                           uint32_t color) {
    if (count <= 0) return;
    int32_t yMin = ys[0], yMax = ys[0];
    for (int i = 1; i < count; ++i) {
        yMin = std::min(yMin, ys[i]);
        yMax = std::max(yMax, ys[i]);
    }
    // Rows outside the frame are skipped without being visited: a huge leaf spans billions.
    const int64_t first = std::max<int64_t>(yMin, 0), last = std::min<int64_t>(yMax, target.Height - 1);
    std::array<int64_t, kMaxCrossings> crossings{};
    for (int64_t y = first; y <= last; ++y) {
        int found = 0;
        for (int j = 0; j < count && found < kMaxCrossings; ++j) {
            const int next = (j + 1) % count;
            const int64_t y0 = ys[j], y1 = ys[next];
            // Half-open test: a vertex the outline passes through counts once, and a horizontal
            // edge never matches, which keeps y1 − y0 nonzero in the division below.
            if (!((y0 <= y && y < y1) || (y1 <= y && y < y0))) continue;
            // 64-bit product: corner distances of a huge leaf overflow 32 bits.
            const int64_t x0 = xs[j], x1 = xs[next];
            // Example: edge (0, 0) to (10, 4) at row 1 crosses at 0 + 10·1/4 = 2, the division
            // truncating toward zero.
            crossings[static_cast<size_t>(found++)] = x0 + ((x1 - x0) * (y - y0)) / (y1 - y0);
        }
        for (int i = 1; i < found; ++i) {
            const int64_t v = crossings[static_cast<size_t>(i)];
            int k = i - 1;
            while (k >= 0 && crossings[static_cast<size_t>(k)] > v) {
                crossings[static_cast<size_t>(k + 1)] = crossings[static_cast<size_t>(k)];
                --k;
            }
            crossings[static_cast<size_t>(k + 1)] = v;
        }
        // Sorted crossings are filled in pairs as inclusive runs; an odd last crossing is left
        // unfilled.
        for (int i = 0; i + 1 < found; i += 2) FillSpan(target, y, crossings[static_cast<size_t>(i)], crossings[static_cast<size_t>(i + 1)], color);
    }
}

} // namespace Orvanti::Effects::Sources
