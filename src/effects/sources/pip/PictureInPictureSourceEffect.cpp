/*
 * Draws a rolled, bordered window of the input texture onto the target. Render first takes a
 * progress in [0, 1] from one of three drivers: a per-source show state (auto-show), clip-local
 * seconds over the roll-in, or the context's shared PiP state. From that progress it builds one
 * Window of per-frame constants: the eased position from an edge, the roll angle, the bounding
 * box, alphas, border and wobble. DrawWindow spreads the box's rows over the pool, and
 * DrawWindowRows maps each pixel into the window's own axes and overwrites it with border or
 * content. Pixels outside the window are left untouched.
 */
#include "effects/sources/pip/PictureInPictureSourceEffect.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/PixelMath.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::PictureInPictureParams;
using Core::Effects::Params::PipDirection;
using Core::Effects::Params::PipRotation;
using Rendering::EffectContext;
using Rendering::FrameBuffer;

namespace {

using ::Orvanti::Core::Num::kTwoPi;
using ::Orvanti::Core::Num::kPi;
// Matches the plug-in's fallback name.
constexpr std::string_view kDefaultSource = "pip";

} // namespace

// Per-frame constants of the window; the pixel loop reads nothing else.
struct PictureInPictureSourceEffect::Window {
    // Padded around the turned window and cut to the target, so X1 and Y1 never pass its width or
    // height.
    int X0, X1, Y0, Y1;             // bounding box, columns and rows, end exclusive
    float Cx, Cy, Cos, Sin;         // centre and turn
    float W, H, Hw, Hh;             // window size and half size
    // 64-bit, so 2 × Border cannot overflow an int when BorderWidth is huge.
    int64_t Border, InnerW, InnerH; // border width and content size
    float Wobble, WobblePhase, WobbleFrequency;
    uint32_t BorderRgb;
    int BorderAlpha, ContentAlpha;
};

// Rising transitions last RollInDuration and falling ones FadeOutDuration. Example: from 0 to 1
// with 1.2 s, 0.6 s after the phase start, k is 0.5 and the progress is 0.5.
float PictureInPictureSourceEffect::SampleAutoProgress(const PictureInPictureParams& params, PerSourceState& state,
                                                       float time) {
    const float duration = state.ToProgress > state.FromProgress ? params.RollInDuration : params.FadeOutDuration;
    if (duration <= 0.001f) return state.ToProgress;
    // The clamp keeps times before PhaseStartTime at FromProgress.
    const float k = Core::Num::Clamp((time - state.PhaseStartTime) / duration, 0.0f, 1.0f);
    if (k >= 1.0f) state.Phase = state.ToProgress >= 0.99f ? PipPhase::Shown : PipPhase::Hidden;
    return state.FromProgress + (state.ToProgress - state.FromProgress) * k;
}

void PictureInPictureSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const PictureInPictureParams& p = context.ParamsOrDefault<PictureInPictureParams>();
    float progress = 0.0f;
    bool exiting = false;
    if (p.AutoShowOnSource) {
        const std::string_view name = p.SourceTarget ? std::string_view(*p.SourceTarget) : kDefaultSource;
        auto it = States.find(name);
        // A new state starts Hidden and unseen, so a present source enters from 0 on its first
        // frame.
        if (it == States.end()) it = States.emplace(std::string(name), PerSourceState{}).first;
        PerSourceState& state = it->second;
        const bool present = p.AlwaysShow || (context.RenderedTargets != nullptr &&
                                              context.RenderedTargets->find(name) != context.RenderedTargets->end());
        // A presence change restarts from the current progress, so a reversal mid-roll does not
        // jump. Example: losing the source at 0.4 fades from 0.4 to 0 over the whole
        // FadeOutDuration.
        if (present != state.SourceSeen) {
            const float q = SampleAutoProgress(p, state, context.Time);
            state.FromProgress = q;
            state.ToProgress = present ? 1.0f : 0.0f;
            state.PhaseStartTime = context.Time;
            state.Phase = present ? PipPhase::Entering : PipPhase::Leaving;
            state.Exiting = !present;
            state.SourceSeen = present;
        }
        progress = SampleAutoProgress(p, state, context.Time);
        // An entry starts at progress 0, so only non-entering states are dropped to Hidden here.
        if (progress <= 0.001f && state.Phase != PipPhase::Entering) {
            state.Phase = PipPhase::Hidden;
            return;
        }
        exiting = state.Exiting;
    } else if (!std::isnan(context.ClipLocalSeconds)) {
        // A roll-in of no length shows the window at once (0 / 0 would leave it undefined).
        progress = p.RollInDuration > 0.0f
                       ? Core::Num::Clamp(context.ClipLocalSeconds / p.RollInDuration, 0.0f, 1.0f)
                       : 1.0f;
        exiting = context.State.PipClosing;
    } else {
        // With no clip time (NaN), the shared state drives both progress and direction.
        progress = context.State.PipProgress;
        exiting = context.State.PipClosing;
    }
    if (progress <= 0.0f || context.InputTexture == nullptr) return;

    const float W = static_cast<float>(target.Width), H = static_cast<float>(target.Height);
    const float pr = progress;
    Window win{};
    // Out-of-range sizes truncate to INT_MIN and so take the 4-pixel minimum.
    win.W = static_cast<float>(std::max(4, TruncOrMin(W * p.Width)));
    win.H = static_cast<float>(std::max(4, TruncOrMin(H * p.Height)));
    win.Hw = win.W * 0.5f;
    win.Hh = win.H * 0.5f;
    // The centre is the top-left corner plus half the size. Example: at 1280 wide, X 0.65 and
    // Width 0.3 give W 384 and a centre of 832 + 192 = 1024.
    const float settledX = W * p.X + win.Hw, settledY = H * p.Y + win.Hh;
    // The start is just off-frame: Bottom keeps the settled x and starts below the frame.
    float startX = settledX, startY = H + win.Hh;
    switch (p.Direction) {
    case PipDirection::Left: startX = -win.Hw; startY = settledY; break;
    case PipDirection::Right: startX = W + win.Hw; startY = settledY; break;
    case PipDirection::Top: startY = -win.Hh; break;
    default: break; // Bottom and every other number
    }
    // Smoothstep 3p² − 2p³: 0.25 gives 0.15625 and 0.5 gives 0.5.
    const float s = pr * pr * (3.0f - 2.0f * pr);
    win.Cx = startX + (settledX - startX) * s;
    win.Cy = startY + (settledY - startY) * s;
    const bool roll = exiting ? p.RollOnExit : p.RollOnEntry;
    const float sign = p.Rotation == PipRotation::Clockwise ? 1.0f : -1.0f;
    // The turn shrinks to zero as the window settles. The default 0.25 revolutions starts at π/2.
    const float theta = roll ? p.RollRevolutions * kTwoPi * sign * (1.0f - s) : 0.0f;
    win.Cos = std::cos(theta);
    win.Sin = std::sin(theta);
    // Half extents of the turned rectangle's axis-aligned bounding box.
    const float ex = std::fabs(win.Hw * win.Cos) + std::fabs(win.Hh * win.Sin);
    const float ey = std::fabs(win.Hw * win.Sin) + std::fabs(win.Hh * win.Cos);
    win.X0 = std::max(0, TruncOrMin(win.Cx - ex - 2.0f));
    win.X1 = std::min(target.Width, TruncOrMin(win.Cx + ex + 3.0f));
    win.Y0 = std::max(0, TruncOrMin(win.Cy - ey - 2.0f));
    win.Y1 = std::min(target.Height, TruncOrMin(win.Cy + ey + 3.0f));
    if (win.X0 >= win.X1 || win.Y0 >= win.Y1) return;

    const float fadeStart = p.ContentFadeInStart;
    // Content stays hidden until ContentFadeInStart, then ramps to full by progress 1. Example:
    // with a start of 0.7, progress 0.85 gives 0.5. The 0.001 floor avoids division by zero when
    // the start is 1 or more.
    const float fade = pr < fadeStart ? 0.0f
                                      : Core::Num::Clamp((pr - fadeStart) / Core::Num::Max(0.001f, 1.0f - fadeStart),
                                                         0.0f, 1.0f);
    // Both alphas reach full strength at progress 1/3.
    const float alpha = std::min(1.0f, 3.0f * pr);
    win.BorderAlpha = TruncClamp(alpha * 255.0f, 0, 255);
    win.ContentAlpha = TruncClamp(fade * alpha * 255.0f, 0, 255);
    win.Border = std::max(1, TruncOrMin(p.BorderWidth));
    // At least 1, so the content coordinates never divide by zero.
    win.InnerW = std::max<int64_t>(1, static_cast<int64_t>(win.W) - 2 * win.Border);
    win.InnerH = std::max<int64_t>(1, static_cast<int64_t>(win.H) - 2 * win.Border);
    // Full amplitude at progress 0, falling linearly to nothing at progress 1/1.3 ≈ 0.77.
    win.Wobble = (pr < 1.0f ? std::max(0.0f, 1.0f - 1.3f * pr) : 0.0f) * p.WobbleAmplitude;
    win.WobblePhase = context.Time * p.WobbleSpeed;
    win.WobbleFrequency = p.WobbleFrequency;
    // The mask drops the packed alpha so each pixel can OR in its own.
    win.BorderRgb = PackOpaque(ChannelByte(p.BorderR), ChannelByte(p.BorderG), ChannelByte(p.BorderB)) & 0xFFFFFFu;
    DrawWindow(win, *context.InputTexture, target);
}

void PictureInPictureSourceEffect::DrawWindow(const Window& win, const FrameBuffer& source, FrameBuffer& target) {
    // Pixels are independent, so bands of rows go to the pool.
    struct Job {
        const Window* Win;
        const FrameBuffer* Source;
        FrameBuffer* Target;
    } job{&win, &source, &target};
    Rendering::ParallelRender::RowRanges(win.Y1 - win.Y0, [&job](int start, int end) {
        // Bands are numbered from 0, so Y0 is added back.
        DrawWindowRows(*job.Win, *job.Source, *job.Target, job.Win->Y0 + start, job.Win->Y0 + end);
    });
}

void PictureInPictureSourceEffect::DrawWindowRows(const Window& win, const FrameBuffer& source, FrameBuffer& target,
                                                  int rowStart, int rowEnd) {
    // A settled window has no wobble; the four sines only matter while it moves (they are
    // kept whenever they could be NaN, which must still reach the edge tests).
    const bool wobble = win.Wobble != 0.0f || !std::isfinite(win.WobbleFrequency) || !std::isfinite(win.WobblePhase);
    const float border = static_cast<float>(win.Border);
    const float right = win.W - 1.0f, bottom = win.H - 1.0f;
    for (int y = rowStart; y < rowEnd; ++y) {
        uint32_t* row = target.Row(y);
        const float dy = static_cast<float>(y) - win.Cy;
        for (int x = win.X0; x < win.X1; ++x) {
            const float dx = static_cast<float>(x) - win.Cx;
            // Pixel turned back into the window's unturned axes, with the origin at its top-left
            // corner.
            const float u = dx * win.Cos + dy * win.Sin + win.Hw;
            const float v = -dx * win.Sin + dy * win.Cos + win.Hh;
            // Distances to each edge, positive inside the window.
            float top = v, bot = bottom - v, left = u, rgt = right - u;
            if (wobble) {
                // a runs along the top and bottom edges and b along the sides, with
                // WobbleFrequency periods per edge. The four phase offsets keep the edges from
                // moving together.
                const float a = u / win.W * win.WobbleFrequency * kPi * 2.0f;
                const float b = win.WobbleFrequency * (v / win.H) * kPi * 2.0f;
                top -= std::sin(a + win.WobblePhase) * win.Wobble;
                bot -= std::sin(a + win.WobblePhase + 1.7f) * win.Wobble;
                left -= std::sin(b + win.WobblePhase + 0.9f) * win.Wobble;
                rgt -= std::sin(b + win.WobblePhase + 2.3f) * win.Wobble;
            }
            const float d = Core::Num::Min(Core::Num::Min(top, bot), Core::Num::Min(left, rgt)); // NaN stays NaN
            // Pixels more than half a pixel outside the window are skipped.
            if (d < -0.5f) continue;
            if (d < border) {
                // Antialiased outer edge: coverage rises from 0 at d = −0.5 to 1 at d = 0.5, so d
                // = 0 gives half of BorderAlpha.
                const float coverage = d < 0.5f ? d + 0.5f : 1.0f;
                const int a = TruncOrMin(coverage * static_cast<float>(win.BorderAlpha));
                // The border overwrites the pixel; nothing is blended.
                if (a > 0) row[x] = static_cast<uint32_t>(a) << 24 | win.BorderRgb;
                continue;
            }
            if (win.ContentAlpha <= 0) continue;
            // Normalised content coordinates, sampled by truncation. Example: with a 1920-wide
            // source, cu 0.5 reads column 960.
            const float cu = (u - border) / static_cast<float>(win.InnerW);
            const float cv = (v - border) / static_cast<float>(win.InnerH);
            // Written negated so NaN coordinates are rejected too.
            if (!(cu >= 0.0f && cu < 1.0f && cv >= 0.0f && cv < 1.0f)) continue;
            const int sx = TruncOrMin(static_cast<float>(source.Width) * cu);
            const int sy = TruncOrMin(static_cast<float>(source.Height) * cv);
            // Guards against truncation landing outside the source.
            if (sx < 0 || sx >= source.Width || sy < 0 || sy >= source.Height) continue;
            // The source's own alpha is replaced by ContentAlpha.
            row[x] = static_cast<uint32_t>(win.ContentAlpha) << 24 | (source.Row(sy)[sx] & 0xFFFFFFu);
        }
    }
}

} // namespace Orvanti::Effects::Sources
