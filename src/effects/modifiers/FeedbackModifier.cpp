#include "effects/modifiers/FeedbackModifier.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "core/Float4.h"
#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/modifiers/BilinearSample.h"
#include "effects/modifiers/FeedbackBlend.h"
#include "effects/modifiers/FeedbackParams.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Modifiers {

using Core::Effects::Params::FeedbackParams;
using Core::Effects::Params::ParamsAs;
using Rendering::FrameBuffer;
namespace Num = Core::Num;

namespace {

constexpr float kMinAngleRadians = 0.00001f; // smaller per-frame turns rotate nothing
constexpr float kMinZoom = 0.01f;
constexpr int32_t kMaxGain = 65536;          // keeps the gain product inside 32 bits for hostile flash levels

struct Settings {
    float Amount, Scale, CenterX, CenterY, DriftX, DriftY, Rotation, ScaleX, ScaleY, Wiggle;
    FeedbackModifier::BoundaryMode Mode;
    bool Isolate;
};

Settings ReadSettings(const Rendering::EffectContext& context) {
    if (const FeedbackParams* p = ParamsAs<FeedbackParams>(context.Params))
        return {p->Amount, p->Scale,    p->CenterX, p->CenterY, p->DriftX,       p->DriftY,
                p->Rotation, p->ScaleX, p->ScaleY,  p->Wiggle,  p->BoundaryMode, p->IsolateFeedback};
    const auto& s = context.State;
    return {s.FeedbackAmount,   s.FeedbackScale,  s.FeedbackCenterX, s.FeedbackCenterY,
            s.FeedbackDriftX,   s.FeedbackDriftY, s.FeedbackRotation, s.FeedbackScaleX,
            s.FeedbackScaleY,   s.FeedbackWiggle, static_cast<FeedbackModifier::BoundaryMode>(s.FeedbackBoundaryMode),
            false};
}

// Everything the row loop reads, fixed once per call.
struct FeedbackFrame {
    float Cx, Cy, OffX, OffY;
    bool Rotate;
    float Cos, Sin;
    float InvZx, InvZy;
    uint32_t H, K; // history and source weights out of 256
    int32_t Gain;  // colour gain out of 256
};

int32_t ClampWeight(float mix) {
    const int32_t v = Num::ToInt(mix * 256.0f); // NaN mixes as 0
    return v < 0 ? 0 : (v > 256 ? 256 : v);
}

FeedbackFrame MakeConstants(const Settings& s, float flash, float t, float dt, int w, int h) {
    FeedbackFrame c{};
    const float unitX = static_cast<float>(w) / 320.0f, unitY = static_cast<float>(h) / 200.0f;
    c.Cx = s.CenterX * static_cast<float>(w);
    c.Cy = s.CenterY * static_cast<float>(h);
    c.OffX = s.DriftX * unitX * dt + unitX * 8.0f * std::sin(0.8f * t) * s.Wiggle;
    c.OffY = s.DriftY * unitY * dt + unitY * 6.0f * std::cos(0.6f * t) * s.Wiggle;
    const float angle = s.Rotation * ::Orvanti::Core::Num::kPi / 180.0f * dt;
    c.Rotate = std::fabs(angle) > kMinAngleRadians;
    c.Cos = c.Rotate ? std::cos(angle) : 1.0f;
    c.Sin = c.Rotate ? std::sin(angle) : 0.0f;
    const float z = Num::Max(kMinZoom, s.Scale + 0.04f * std::sin(0.9f * t));
    c.InvZx = 1.0f / Num::Max(kMinZoom, s.ScaleX * z);
    c.InvZy = 1.0f / Num::Max(kMinZoom, s.ScaleY * z);
    const float mix = Num::Clamp(s.Amount + 0.15f * flash, 0.0f, 1.0f);
    c.H = static_cast<uint32_t>(ClampWeight(mix));
    c.K = 256 - c.H;
    const float mixForGain = std::isnan(mix) ? 0.0f : mix;
    const int32_t gain = Num::ToInt((1.0f + 0.6f * mixForGain + 0.9f * flash) * 256.0f);
    c.Gain = gain < 0 ? 0 : (gain > kMaxGain ? kMaxGain : gain);
    return c;
}

template <FeedbackModifier::BoundaryMode kMode>
[[gnu::always_inline]] inline uint32_t SampleAt(const FrameBuffer& frame, Bilinear::Axis ax, Bilinear::Axis ay) {
    const int w = frame.Width, h = frame.Height;
    if (Bilinear::Interior(ax.Cell, w) && Bilinear::Interior(ay.Cell, h)) {
        const uint32_t* row0 = frame.Row(static_cast<int>(ay.Cell));
        return Bilinear::MixAdjacent(row0, row0 + w, static_cast<int>(ax.Cell), 256 - ax.Weight, ax.Weight,
                                     256 - ay.Weight, ay.Weight);
    }
    int x0, x1, y0, y1;
    if constexpr (kMode == FeedbackModifier::BoundaryMode::Wrap) {
        x0 = Bilinear::WrapIndex(ax.Cell, w);
        x1 = x0 + 1 == w ? 0 : x0 + 1;
        y0 = Bilinear::WrapIndex(ay.Cell, h);
        y1 = y0 + 1 == h ? 0 : y0 + 1;
    } else if constexpr (kMode == FeedbackModifier::BoundaryMode::Mirror) {
        x0 = Bilinear::MirrorIndex(ax.Cell, w);
        x1 = Bilinear::MirrorIndex(ax.Cell + 1, w);
        y0 = Bilinear::MirrorIndex(ay.Cell, h);
        y1 = Bilinear::MirrorIndex(ay.Cell + 1, h);
    } else {
        x0 = Bilinear::ClampIndex(ax.Cell, w);
        x1 = Bilinear::ClampIndex(ax.Cell + 1, w);
        y0 = Bilinear::ClampIndex(ay.Cell, h);
        y1 = Bilinear::ClampIndex(ay.Cell + 1, h);
    }
    const uint32_t* row0 = frame.Row(y0);
    const uint32_t* row1 = frame.Row(y1);
    return Bilinear::MixSimd(row0[x0], row0[x1], row1[x0], row1[x1], 256 - ax.Weight, ax.Weight, 256 - ay.Weight,
                             ay.Weight);
}

template <FeedbackModifier::BoundaryMode kMode>
uint32_t Sample(const FrameBuffer& frame, float x, float y) {
    if (frame.Width <= 0 || frame.Height <= 0) return 0;
    return SampleAt<kMode>(frame, Bilinear::Split(x), Bilinear::Split(y));
}

// The source positions of four columns, with the scalar operations per lane.
inline Core::Float4 OffsetX(const FeedbackFrame& c, int x) {
    const float fx = static_cast<float>(x);
    return Core::Float4(fx, fx + 1.0f, fx + 2.0f, fx + 3.0f) - Core::Float4(c.Cx);
}
inline Core::Float4 SourceX(const FeedbackFrame& c, int x, float dy) {
    using Core::Float4;
    const Float4 dx = OffsetX(c, x);
    const Float4 rx = c.Rotate ? dx * Float4(c.Cos) + Float4(dy) * Float4(c.Sin) : dx;
    return Float4(c.Cx) + rx * Float4(c.InvZx) - Float4(c.OffX);
}
inline Core::Float4 SourceY(const FeedbackFrame& c, int x, float dy) {
    using Core::Float4;
    const Float4 ry = c.Rotate ? -OffsetX(c, x) * Float4(c.Sin) + Float4(dy) * Float4(c.Cos) : Float4(dy);
    return Float4(c.Cy) + ry * Float4(c.InvZy) - Float4(c.OffY);
}

// One pixel through the scalar steps: the columns left over after the groups of four.
template <FeedbackModifier::BoundaryMode kMode>
uint32_t FeedbackPixel(const FeedbackFrame& c, uint32_t src, const FrameBuffer& history, int x, float dy) {
    const float dx = static_cast<float>(x) - c.Cx;
    float rx = dx, ry = dy;
    if (c.Rotate) {
        rx = dx * c.Cos + dy * c.Sin;
        ry = -dx * c.Sin + dy * c.Cos;
    }
    const float sx = c.Cx + rx * c.InvZx - c.OffX;
    const float sy = c.Cy + ry * c.InvZy - c.OffY;
    return FeedbackBlend::MixSimd(src, Sample<kMode>(history, sx, sy), c.K, c.H, static_cast<uint32_t>(c.Gain));
}

template <FeedbackModifier::BoundaryMode kMode>
void FeedbackRows(const FeedbackFrame& c, const FrameBuffer& source, const FrameBuffer& history,
                  FrameBuffer& destination, FrameBuffer* keep, int rowStart, int rowEnd) {
    const int w = source.Width;
    const uint32_t gain = static_cast<uint32_t>(c.Gain);
    const bool fourGain = gain <= FeedbackBlend::kFourMaxGain; // only a flash far beyond 1 reaches the cap
    // An empty history reads as transparent black, which only the scalar Sample knows.
    const int fourEnd = history.Width > 0 && history.Height > 0 ? w : 0;
    for (int y = rowStart; y < rowEnd; ++y) {
        const uint32_t* src = source.Row(y);
        uint32_t* dst = destination.Row(y);
        uint32_t* kept = keep != nullptr ? keep->Row(y) : nullptr;
        const float dy = static_cast<float>(y) - c.Cy;
        int x = 0;
        for (; x + 4 <= fourEnd; x += 4) {
            const Core::Float4 sx = SourceX(c, x, dy), sy = SourceY(c, x, dy);
            __m128i sampled;
            if (!Bilinear::MixFourInteriorPacked(history.Data(), history.Width, history.Height, sx, sy, sampled)) {
                Bilinear::Axis ax[4], ay[4];
                Bilinear::SplitFour(sx, sy, ax, ay);
                alignas(16) uint32_t folded[4];
                for (int l = 0; l < 4; ++l) folded[l] = SampleAt<kMode>(history, ax[l], ay[l]);
                sampled = _mm_load_si128(reinterpret_cast<const __m128i*>(folded));
            }
            if (fourGain) {
                const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
                const __m128i mixed = FeedbackBlend::MixFour(in, sampled, c.K, c.H, gain);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), mixed);
                if (kept != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(kept + x), mixed);
                continue;
            }
            alignas(16) uint32_t four[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(four), sampled);
            for (int l = 0; l < 4; ++l) dst[x + l] = FeedbackBlend::MixSimd(src[x + l], four[l], c.K, c.H, gain);
            if (kept != nullptr) std::memcpy(kept + x, dst + x, 4 * sizeof(uint32_t));
        }
        for (; x < w; ++x) {
            dst[x] = FeedbackPixel<kMode>(c, src[x], history, x, dy);
            if (kept != nullptr) kept[x] = dst[x];
        }
    }
}

// Four fixed-point positions read from the history, some of whose cells lie on a border or
// outside: folded by the rule, lane by lane unless clamped.
template <FeedbackModifier::BoundaryMode kMode>
__m128i SampleFourFolded(const FrameBuffer& history, __m128i u, __m128i v) {
    if constexpr (kMode == FeedbackModifier::BoundaryMode::Clamp) {
        if (history.Width >= 2 && history.Height >= 2)
            return Bilinear::MixFourClampedFixed(history.Data(), history.Width, history.Height, u, v);
    }
    alignas(16) int32_t px[4], py[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(px), u);
    _mm_store_si128(reinterpret_cast<__m128i*>(py), v);
    alignas(16) uint32_t folded[4];
    for (int l = 0; l < 4; ++l)
        folded[l] = SampleAt<kMode>(history, Bilinear::SplitFixed(px[l]), Bilinear::SplitFixed(py[l]));
    return _mm_load_si128(reinterpret_cast<const __m128i*>(folded));
}

// The source position is affine in the column: s(x) = a·x + b(y) on each axis. The 4-lane path
// steps it along the row in fixed point (16 fraction bits) from a start worked in double every
// kFixedRun columns, instead of rounding five float steps per pixel; it lands within 1/4096
// pixel of the exact value, so a weight moves by at most one step out of 256 where the float
// path's own rounding sits near a step. Groups inside the history, also in a run that crosses
// a border, mix their cells as bytes with the vertical weight rounded to 1/128, and a run
// without a turn reads one row of cells with its vertical weights worked out once; only the
// few groups at a row's ends fold by the mode's rule. Agreement with the exact path: beside
// UseSimd in FeedbackModifier.h.
struct FixedSteps {
    double Ax, Ay;     // per column
    double Bx0, By0;   // at row 0, column 0
    double BxY, ByY;   // per row
    int32_t StepX4, StepY4; // four columns in fixed point
    bool Usable;            // per-column steps finite and small enough to convert
};

constexpr int kFixedRun = 64;                 // columns between restarts from double
constexpr double kFixedLimit = 16384.0;       // |position| kept well inside the 16.16 range
constexpr double kFixedOne = 65536.0;
constexpr double kMaxFixedStep = 1024.0;      // pixels per column; the zoom floor allows 100

FixedSteps MakeFixedSteps(const FeedbackFrame& c) {
    const double cosA = c.Rotate ? c.Cos : 1.0, sinA = c.Rotate ? c.Sin : 0.0;
    const double cx = c.Cx, cy = c.Cy, zx = c.InvZx, zy = c.InvZy;
    FixedSteps f{};
    // sx = cx + ((x − cx)·cos + (y − cy)·sin)·zx − offX; sy = cy + (−(x − cx)·sin + (y − cy)·cos)·zy − offY
    f.Ax = cosA * zx;
    f.Ay = -sinA * zy;
    f.BxY = sinA * zx;
    f.ByY = cosA * zy;
    f.Bx0 = cx - c.OffX + (-cx * cosA - cy * sinA) * zx;
    f.By0 = cy - c.OffY + (cx * sinA - cy * cosA) * zy;
    // A NaN or infinite zoom or turn leaves the rows to the float path, which folds any position.
    f.Usable = std::fabs(f.Ax) < kMaxFixedStep && std::fabs(f.Ay) < kMaxFixedStep; // false for NaN
    if (f.Usable) {
        f.StepX4 = static_cast<int32_t>(std::nearbyint(4.0 * f.Ax * kFixedOne));
        f.StepY4 = static_cast<int32_t>(std::nearbyint(4.0 * f.Ay * kFixedOne));
    }
    return f;
}

bool InFixedRange(double v) { return std::fabs(v) < kFixedLimit; } // false for NaN

template <FeedbackModifier::BoundaryMode kMode>
void FeedbackRowsFixed(const FeedbackFrame& c, const FixedSteps& f, const FrameBuffer& source,
                       const FrameBuffer& history, FrameBuffer& destination, FrameBuffer* keep, int rowStart,
                       int rowEnd) {
    const int w = source.Width;
    // Copied out so the stores into the rows cannot make the compiler read them again per group.
    const uint32_t gain = static_cast<uint32_t>(c.Gain), k = c.K, h = c.H;
    const uint32_t* pixels = history.Data();
    const int hw = history.Width, hh = history.Height;
    const __m128i stepX = _mm_set1_epi32(f.StepX4), stepY = _mm_set1_epi32(f.StepY4);
    // No turn: the source row is the same for every column (all lanes start equal and never step).
    const bool oneRow = f.Ay == 0.0;
    enum { kBorder, kInterior, kInteriorOneRow };
    for (int y = rowStart; y < rowEnd; ++y) {
        const double bx = f.Bx0 + f.BxY * y, by = f.By0 + f.ByY * y;
        const double last = static_cast<double>(w - 1);
        if (!(InFixedRange(bx) && InFixedRange(by) && InFixedRange(bx + f.Ax * last) &&
              InFixedRange(by + f.Ay * last))) {
            FeedbackRows<kMode>(c, source, history, destination, keep, y, y + 1);
            continue;
        }
        const uint32_t* src = source.Row(y);
        uint32_t* dst = destination.Row(y);
        uint32_t* kept = keep != nullptr ? keep->Row(y) : nullptr;
        // The kept copy is not read before the next frame: on an aligned row it bypasses the
        // cache instead of being read in first and then evicting the rows still in use.
        const bool streamKept = kept != nullptr && (reinterpret_cast<uintptr_t>(kept) & 15u) == 0;
        int x = 0;
        while (x + 4 <= w) {
            alignas(16) int32_t startX[4], startY[4];
            for (int l = 0; l < 4; ++l) {
                startX[l] = static_cast<int32_t>(std::nearbyint((bx + f.Ax * (x + l)) * kFixedOne));
                startY[l] = static_cast<int32_t>(std::nearbyint((by + f.Ay * (x + l)) * kFixedOne));
            }
            __m128i u = _mm_load_si128(reinterpret_cast<const __m128i*>(startX));
            __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(startY));
            const int runEnd = std::min(w - 3, x + kFixedRun);
            // Each lane moves by the same step every group, so the run's positions lie between
            // its first and last group's: both inside, the whole run needs no border test.
            // (The row's ends are within ±2^14 pixels, so the run's span fits 32 bits.)
            const int64_t lastGroup = (runEnd - x - 1) / 4;
            const __m128i lastU = _mm_add_epi32(u, _mm_set1_epi32(static_cast<int32_t>(lastGroup * f.StepX4)));
            const __m128i lastV = _mm_add_epi32(v, _mm_set1_epi32(static_cast<int32_t>(lastGroup * f.StepY4)));
            const uint32_t* cellRow = nullptr;
            __m128i rowWy = _mm_setzero_si128();
            const auto groups = [&](auto kind) {
                for (; x < runEnd; x += 4) {
                    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
                    __m128i mixed;
                    __m128i lo, hi;
                    if constexpr (decltype(kind)::value == kInteriorOneRow) {
                        Bilinear::MixFourFixedApproxOnRow(cellRow, hw, u, rowWy, lo, hi);
                        mixed = FeedbackBlend::MixFourWords(in, lo, hi, k, h, gain);
                    } else if (decltype(kind)::value == kInterior || Bilinear::FourInteriorFixed(u, v, hw, hh)) {
                        // A run across a border still reads its groups inside the history
                        // the fast way: only a few at either end of a row fold.
                        Bilinear::MixFourFixedApproxWords(pixels, hw, u, v, lo, hi);
                        mixed = FeedbackBlend::MixFourWords(in, lo, hi, k, h, gain);
                    } else {
                        mixed = FeedbackBlend::MixFour(in, SampleFourFolded<kMode>(history, u, v), k, h, gain);
                    }
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), mixed);
                    if (streamKept) _mm_stream_si128(reinterpret_cast<__m128i*>(kept + x), mixed);
                    else if (kept != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(kept + x), mixed);
                    u = _mm_add_epi32(u, stepX);
                    v = _mm_add_epi32(v, stepY);
                }
            };
            if (!(Bilinear::FourInteriorFixed(u, v, hw, hh) && Bilinear::FourInteriorFixed(lastU, lastV, hw, hh)))
                groups(std::integral_constant<int, kBorder>{});
            else if (oneRow) {
                // Every position of the run lies on one row of cells: its row and vertical
                // weights are worked out once.
                cellRow = pixels + static_cast<ptrdiff_t>(_mm_cvtsi128_si32(v) >> Bilinear::kFixedShift) * hw;
                rowWy = Bilinear::ApproxWeightY(_mm_srli_epi32(v, Bilinear::kFixedShift - 8));
                groups(std::integral_constant<int, kInteriorOneRow>{});
            }
            else
                groups(std::integral_constant<int, kInterior>{});
        }
        const float dy = static_cast<float>(y) - c.Cy;
        for (; x < w; ++x) {
            dst[x] = FeedbackPixel<kMode>(c, src[x], history, x, dy);
            if (kept != nullptr) kept[x] = dst[x];
        }
    }
    // The streamed stores are weakly ordered: drained before the band is reported done.
    if (keep != nullptr) _mm_sfence();
}

} // namespace

int FeedbackModifier::MirrorIndex(int64_t i, int n) { return Bilinear::MirrorIndex(i, n); }

uint32_t FeedbackModifier::SampleBilinearClamped(const FrameBuffer& frame, float x, float y) {
    return Sample<BoundaryMode::Clamp>(frame, x, y);
}
uint32_t FeedbackModifier::SampleBilinearWrap(const FrameBuffer& frame, float x, float y) {
    return Sample<BoundaryMode::Wrap>(frame, x, y);
}
uint32_t FeedbackModifier::SampleBilinearMirror(const FrameBuffer& frame, float x, float y) {
    return Sample<BoundaryMode::Mirror>(frame, x, y);
}

uint32_t FeedbackModifier::SampleBilinearWithBoundary(const FrameBuffer& frame, float x, float y, BoundaryMode mode) {
    switch (mode) {
    case BoundaryMode::Wrap: return SampleBilinearWrap(frame, x, y);
    case BoundaryMode::Mirror: return SampleBilinearMirror(frame, x, y);
    default: return SampleBilinearClamped(frame, x, y);
    }
}

void FeedbackModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                             FrameBuffer& destination) {
    if (source.Width != destination.Width || source.Height != destination.Height)
        throw std::invalid_argument("FeedbackModifier: source and destination sizes must match.");
    const int w = source.Width, h = source.Height;
    if (w == 0 || h == 0) return;

    const Settings settings = ReadSettings(context);
    const float flash = context.State.FlashIntensity;
    const FeedbackFrame c = MakeConstants(settings, flash, context.Time, context.DeltaTime, w, h);

    const FrameBuffer* history = context.PreviousFrame != nullptr ? context.PreviousFrame : &source;
    std::unique_ptr<FrameBuffer>* isolated = nullptr;
    if (settings.Isolate && context.ModifierId && !context.ModifierId->empty()) {
        bool added = false;
        std::unique_ptr<FrameBuffer>& slot = IsolatedHistories.Acquire(*context.ModifierId, added);
        // A reused slot holds a dropped id's pixels; they are overwritten before being read.
        if (!slot || slot->Width != w || slot->Height != h) {
            slot = std::make_unique<FrameBuffer>(w, h);
            added = true;
        }
        // First sight of the id (or a new size): blend with the picture itself this once.
        history = added ? &source : slot.get();
        isolated = &slot;
        if (!spare_ || spare_->Width != w || spare_->Height != h) spare_ = std::make_unique<FrameBuffer>(w, h);
    }
    FrameBuffer* keep = isolated != nullptr ? spare_.get() : nullptr;
    // The stepped positions need the 16-bit mix (any gain short of a huge flash) and a history to read.
    const FixedSteps steps = MakeFixedSteps(c);
    const bool fixed = UseSimd.load(std::memory_order_relaxed) && steps.Usable &&
                       static_cast<uint32_t>(c.Gain) <= FeedbackBlend::kFourMaxGain && history->Width > 0 &&
                       history->Height > 0;

    const auto run = [&](auto modeTag) {
        constexpr BoundaryMode kMode = decltype(modeTag)::value;
        if (fixed) {
            Rendering::ParallelRender::For(h, [&](int start, int end) {
                FeedbackRowsFixed<kMode>(c, steps, source, *history, destination, keep, start, end);
            });
            return;
        }
        Rendering::ParallelRender::For(h, [&](int start, int end) {
            FeedbackRows<kMode>(c, source, *history, destination, keep, start, end);
        });
    };
    switch (settings.Mode) {
    case BoundaryMode::Wrap: run(std::integral_constant<BoundaryMode, BoundaryMode::Wrap>{}); break;
    case BoundaryMode::Mirror: run(std::integral_constant<BoundaryMode, BoundaryMode::Mirror>{}); break;
    default: run(std::integral_constant<BoundaryMode, BoundaryMode::Clamp>{}); break;
    }

    // The rows wrote the result into the spare as well, since any row may read the old history
    // anywhere in it; now the spare is the id's history and the old one the next spare.
    if (isolated != nullptr) std::swap(*isolated, spare_);
}

} // namespace Orvanti::Effects::Modifiers
