/*
 * Checks FeedbackModifier against a slow reference that writes out its blend per channel in
 * 64-bit. The reference first folds each bilinear read by the boundary mode (RefIndex, RefSample),
 * then maps every output pixel back into the history through zoom, rotation, drift and wiggle
 * (RefFeedback). The scalar path must match the reference byte for byte; the path behind
 * FeedbackModifier::UseSimd is checked to within a few levels. Other tests cover the settings
 * taken from SequencerState when no FeedbackParams record is given, and the histories an isolating
 * modifier keeps per ModifierId, with their cap and least-recently-used eviction. The rest cover
 * edge folding, clamps and hostile input.
 */
#include "effects/modifiers/FeedbackModifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "effects/modifiers/FeedbackParams.h"
#include "support/ModifierTestFrames.h"
#include "support/TestFrames.h"
#include "effects/modifiers/WarpParams.h"

namespace FeedbackModifierTestFile {

namespace {

using namespace Orvanti;
using Core::Effects::Params::FeedbackBoundaryMode;
using Core::Effects::Params::FeedbackParams;
using Core::Effects::Params::MakeParams;
using Effects::Modifiers::FeedbackModifier;
using Rendering::FrameBuffer;
using Tests::ContextSpec;
using Tests::MakeContext;

// Slow reference: the blend written out per channel in 64-bit, indices folded by the
// rules as stated, positions through double where the formula allows.
int RefIndex(long long i, int n, FeedbackBoundaryMode mode) {
    // Wrap is a plain modulo. Mirror folds over a period of 2n, repeating each edge pixel, so with
    // n = 3, -1 maps to 0 and 3 maps to 2. Every other mode value, including 7 below, clamps.
    if (mode == FeedbackBoundaryMode::Wrap) return static_cast<int>(((i % n) + n) % n);
    if (mode == FeedbackBoundaryMode::Mirror) {
        const long long m = 2LL * n, r = ((i % m) + m) % m;
        return static_cast<int>(r < n ? r : m - r - 1);
    }
    return static_cast<int>(i < 0 ? 0 : (i > n - 1 ? n - 1 : i));
}

// The integer corner is the floor of the position, and the weights are the fraction in truncated
// 1/256 steps. With fx = 128 and fy = 0, two horizontal neighbours average. The weights multiply
// to a scale of 65536, hence the shift by 16.
uint32_t RefSample(const FrameBuffer& f, float x, float y, FeedbackBoundaryMode mode) {
    const long long x0 = static_cast<long long>(std::floor(x)), y0 = static_cast<long long>(std::floor(y));
    const long long fx = static_cast<long long>((x - std::floor(x)) * 256.0f);
    const long long fy = static_cast<long long>((y - std::floor(y)) * 256.0f);
    int xa, xb, ya, yb;
    if (mode == FeedbackBoundaryMode::Wrap) {
        xa = RefIndex(x0, f.Width, mode);
        // Wrap takes the neighbour of the already folded index. The other modes fold x0 + 1
        // themselves, so clamp and mirror can repeat the edge pixel.
        xb = (xa + 1) % f.Width;
        ya = RefIndex(y0, f.Height, mode);
        yb = (ya + 1) % f.Height;
    } else {
        xa = RefIndex(x0, f.Width, mode), xb = RefIndex(x0 + 1, f.Width, mode);
        ya = RefIndex(y0, f.Height, mode), yb = RefIndex(y0 + 1, f.Height, mode);
    }
    const auto px = [&](int xx, int yy) { return f.Pixels[static_cast<size_t>(yy) * f.Width + xx]; };
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const auto c = [&](uint32_t p) { return static_cast<long long>((p >> sh) & 0xFF); };
        const long long v = ((256 - fy) * ((256 - fx) * c(px(xa, ya)) + fx * c(px(xb, ya))) +
                             fy * ((256 - fx) * c(px(xa, yb)) + fx * c(px(xb, yb)))) >> 16;
        out |= static_cast<uint32_t>(v) << sh;
    }
    return out;
}

// Positions scale with the frame against a 320 × 200 base. Drift moves by rate × dt, and wiggle
// swings with time.
FrameBuffer RefFeedback(const FeedbackParams& p, float flash, float t, float dt, const FrameBuffer& src,
                        const FrameBuffer& hist) {
    const int w = src.Width, h = src.Height;
    const float ux = w / 320.0f, uy = h / 200.0f;
    const float cx = p.CenterX * w, cy = p.CenterY * h;
    const float offX = p.DriftX * ux * dt + ux * 8.0f * std::sin(0.8f * t) * p.Wiggle;
    const float offY = p.DriftY * uy * dt + uy * 6.0f * std::cos(0.6f * t) * p.Wiggle;
    // The rotation is a rate in degrees per second, turned into radians for this step. Below 1e-5
    // rad it is skipped entirely.
    const float a = p.Rotation * 3.14159265f / 180.0f * dt;
    const bool rot = std::fabs(a) > 0.00001f;
    // Zoom wobbles with time and is floored at 0.01, so a zero or negative scale never divides by
    // zero.
    const float z = std::max(0.01f, p.Scale + 0.04f * std::sin(0.9f * t));
    const float zx = std::max(0.01f, p.ScaleX * z), zy = std::max(0.01f, p.ScaleY * z);
    const float mix = std::clamp(p.Amount + 0.15f * flash, 0.0f, 1.0f);
    // H is the history's weight out of 256 and K the source's. G is a colour gain in 1/256 steps
    // that grows with mix and flash.
    const long long H = static_cast<long long>(mix * 256.0f), K = 256 - H;
    const long long G = static_cast<long long>((1.0f + 0.6f * mix + 0.9f * flash) * 256.0f);
    FrameBuffer out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = x - cx, dy = y - cy;
            const float rx = rot ? dx * std::cos(a) + dy * std::sin(a) : dx;
            const float ry = rot ? -dx * std::sin(a) + dy * std::cos(a) : dy;
            // Maps the output pixel back into the history: rotate around the centre, divide by the
            // zoom, then subtract the drift and wiggle offset.
            const uint32_t P = RefSample(hist, cx + rx * (1.0f / zx) - offX, cy + ry * (1.0f / zy) - offY, p.BoundaryMode);
            const uint32_t S = src.Pixels[static_cast<size_t>(y) * w + x];
            // Alpha is blended but never gained.
            uint32_t o = static_cast<uint32_t>((K * (S >> 24) + H * (P >> 24)) >> 8) << 24;
            for (int sh = 0; sh < 24; sh += 8) {
                // Colour is blended, gained, and then capped at 255.
                const long long v = (((K * ((S >> sh) & 0xFF) + H * ((P >> sh) & 0xFF)) >> 8) * G) >> 8;
                o |= static_cast<uint32_t>(std::min<long long>(255, v)) << sh;
            }
            out.Pixels[static_cast<size_t>(y) * w + x] = o;
        }
    return out;
}

// The output is prefilled with a fixed pattern, so pixels left unwritten are caught.
FrameBuffer Apply(FeedbackModifier& m, const ContextSpec& spec, const FrameBuffer& src) {
    FrameBuffer dst = Tests::FilledFrame(src.Width, src.Height, 0xDEADBEEFu);
    m.Apply(MakeContext(spec), src, dst);
    return dst;
}

// Small frames whose every read is near a border, and wide ones where the 4-lane path takes
// whole runs of columns inside the history without a border test.
TEST(FeedbackModifierTest, MatchesTheSlowReferenceInEveryBoundaryMode) {
    struct Frames {
        FrameBuffer Src, Hist;
    };
    // Histories differ in size from their sources, so reads are folded against the history's own
    // width and height.
    const Frames sizes[] = {{Tests::RandomFrame(23, 17, 1), Tests::RandomFrame(19, 13, 2)},
                            {Tests::RandomFrame(301, 40, 3), Tests::RandomFrame(290, 44, 4)}};
    struct Case {
        FeedbackBoundaryMode Mode;
        float Scale, Rotation, DriftX, DriftY, Amount, Flash, Time;
    };
    const Case cases[] = {
        {FeedbackBoundaryMode::Clamp, 0.97f, 0.0f, 0.0f, 0.0f, 0.35f, 0.0f, 0.3f},
        {FeedbackBoundaryMode::Wrap, 1.4f, 90.0f, 30.0f, -20.0f, 0.6f, 0.2f, 1.7f},
        {FeedbackBoundaryMode::Mirror, 0.5f, -45.0f, -50.0f, 40.0f, 0.8f, 0.5f, 4.2f},
        {static_cast<FeedbackBoundaryMode>(7), 1.1f, 10.0f, 5.0f, 5.0f, 0.5f, 0.0f, 2.0f},
    };
    for (const auto& [src, hist] : sizes) {
        for (const Case& c : cases) {
            FeedbackParams p;
            p.BoundaryMode = c.Mode;
            p.Scale = c.Scale;
            p.Rotation = c.Rotation;
            p.DriftX = c.DriftX;
            p.DriftY = c.DriftY;
            p.Amount = c.Amount;
            p.CenterX = 0.3f;
            p.ScaleX = 1.2f;
            ContextSpec spec{.Time = c.Time, .DeltaTime = 0.5f, .Previous = &hist, .State = Tests::Flash(c.Flash),
                             .Params = MakeParams(p)};
            const FrameBuffer ref = RefFeedback(p, c.Flash, c.Time, 0.5f, src, hist);
            for (const bool simd : {false, true}) {
                const TestFrames::ScopedValue<std::atomic<bool>> kernels(FeedbackModifier::UseSimd, simd);
                FeedbackModifier m;
                const FrameBuffer out = Apply(m, spec, src);
                // The scalar path must equal the reference exactly. Only the 4-lane path gets the
                // tolerance below.
                if (!simd) {
                    EXPECT_EQ(out.Pixels, ref.Pixels) << src.Width << " mode " << static_cast<int>(c.Mode);
                    continue;
                }
                // Stepped positions move a weight by at most one step out of 256 on each axis, and the
                // interior read rounds the vertical weight to 1/128 (within 2 of the exact mix); the
                // sample's error is scaled by the history share and the gain (below 2.1 here).
                // Measured worst on these frames: 2.
                int worst = 0;
                for (size_t i = 0; i < ref.Pixels.size(); ++i)
                    for (int shift = 0; shift < 32; shift += 8)
                        worst = std::max(worst, std::abs(TestFrames::Channel(out.Pixels[i], shift) -
                                                         TestFrames::Channel(ref.Pixels[i], shift)));
                EXPECT_LE(worst, 4) << src.Width << " mode " << static_cast<int>(c.Mode);
            }
        }
    }
}

TEST(FeedbackModifierTest, GainAndMixAtTheStatedLevels) {
    // A uniform history makes every sample that pixel, whatever the zoom.
    const FrameBuffer src = Tests::FilledFrame(8, 6, 0xFF204060u), hist = Tests::FilledFrame(8, 6, 0x80646464u);
    struct Case {
        float Amount;
        uint32_t Expected;
    };
    const Case cases[] = {
        {0.0f, 0xFF204060u}, // H = 0, G = 256: the source itself
        // H = 256, G = 409: 100 × 409 >> 8 = 159; alpha stays the history's
        {1.0f, 0x809F9F9Fu},
        {3.0f, 0x809F9F9Fu},
        // H = 89, K = 167, G = 309: red (167×32 + 89×100) >> 8 = 55 → 55×309 >> 8 = 66;
        // green (167×64 + 89×100) >> 8 = 76 → 91; blue (167×96 + 89×100) >> 8 = 97 → 117;
        // alpha (167×255 + 89×128) >> 8 = 210
        {0.35f, 0xD2425B75u},
    };
    for (const Case& c : cases) {
        FeedbackParams p;
        p.Amount = c.Amount;
        FeedbackModifier m;
        // Without a flash, G is (1 + 0.6 × mix) × 256. An amount of 3 clamps to 1 and gives the
        // same pixels as 1.
        const FrameBuffer out = Apply(m, {.Previous = &hist, .Params = MakeParams(p)}, src);
        for (uint32_t px : out.Pixels) ASSERT_EQ(px, c.Expected) << "amount " << c.Amount;
    }
}

// With no FeedbackParams record, the modifier takes every setting from the SequencerState fields,
// and its flash comes from FlashIntensity. Boundary mode 2 there corresponds to Mirror in the
// record.
TEST(FeedbackModifierTest, WithoutItsRecordItReadsTheSequencerState) {
    const FrameBuffer src = Tests::RandomFrame(16, 12, 3), hist = Tests::RandomFrame(16, 12, 4);
    Sequencing::SequencerState s;
    s.FeedbackAmount = 0.7f, s.FeedbackScale = 1.2f, s.FeedbackCenterX = 0.2f, s.FeedbackCenterY = 0.7f;
    s.FeedbackDriftX = 12.0f, s.FeedbackDriftY = -7.0f, s.FeedbackRotation = 33.0f, s.FeedbackScaleX = 0.8f;
    s.FeedbackScaleY = 1.3f, s.FeedbackWiggle = 2.0f, s.FeedbackBoundaryMode = 2, s.FlashIntensity = 0.25f;
    // The positional order follows the state fields set above, with the isolation flag third.
    FeedbackParams p{0.7f, 1.2f, true, 0.2f, 0.7f, 12.0f, -7.0f, 33.0f, 0.8f, 1.3f, 2.0f, FeedbackBoundaryMode::Mirror};
    FeedbackModifier a, b, c;
    const FrameBuffer fromState = Apply(a, {.Time = 0.8f, .Previous = &hist, .State = s, .ModifierId = "x"}, src);
    // A record of another type counts as none; the state's settings never isolate.
    const FrameBuffer fromOther = Apply(b, {.Time = 0.8f, .Previous = &hist, .State = s,
                                          .Params = MakeParams(Core::Effects::Params::WarpParams{}), .ModifierId = "x"},
                                      src);
    p.IsolateFeedback = false;
    const FrameBuffer fromRecord = Apply(c, {.Time = 0.8f, .Previous = &hist, .State = s, .Params = MakeParams(p)}, src);
    EXPECT_EQ(fromState.Pixels, fromRecord.Pixels);
    EXPECT_EQ(fromOther.Pixels, fromRecord.Pixels);
    // An id is present but isolation is off, so neither modifier stores a history.
    EXPECT_EQ(a.IsolatedHistories.Size(), 0u);
    EXPECT_EQ(b.IsolatedHistories.Size(), 0u);
}

// An isolating record, and the same settings without isolation for reference runs.
std::pair<Core::Effects::Params::ParamsPtr, FeedbackParams> IsolatedAndPlain() {
    FeedbackParams iso;
    iso.IsolateFeedback = true;
    iso.Amount = 0.6f;
    FeedbackParams plain = iso;
    plain.IsolateFeedback = false;
    return {MakeParams(iso), plain};
}

TEST(FeedbackModifierTest, IsolatedModifiersKeepOneHistoryPerId) {
    const FrameBuffer src = Tests::RandomFrame(12, 10, 5), prev = Tests::RandomFrame(12, 10, 6);
    const auto [params, plain] = IsolatedAndPlain();

    FeedbackModifier m, reference;
    // First call for an id: the source blended with a zoomed copy of itself.
    const FrameBuffer first = Apply(m, {.Previous = &prev, .Params = params, .ModifierId = "a"}, src);
    // With no stored history, the first call uses the source itself as the previous frame. The
    // output is then stored as that id's history.
    EXPECT_EQ(first.Pixels, Apply(reference, {.Previous = &src, .Params = MakeParams(plain)}, src).Pixels);
    ASSERT_TRUE(m.IsolatedHistories.Contains("a"));
    EXPECT_EQ((*m.IsolatedHistories.Find("a"))->Pixels, first.Pixels);

    // Another id starts its own history; "A" is not "a".
    const FrameBuffer other = Apply(m, {.Previous = &prev, .Params = params, .ModifierId = "A"}, prev);
    EXPECT_EQ(m.IsolatedHistories.Size(), 2u);

    // Second call for "a": its own last output is the history, not the context's frame.
    const FrameBuffer second = Apply(m, {.Previous = &prev, .Params = params, .ModifierId = "a"}, src);
    // The history stored for "a" is its first output, so the reference takes `first` as its
    // previous frame. Meanwhile "A" keeps its own history untouched.
    EXPECT_EQ(second.Pixels, Apply(reference, {.Previous = &first, .Params = MakeParams(plain)}, src).Pixels);
    EXPECT_EQ((*m.IsolatedHistories.Find("A"))->Pixels, other.Pixels);

    // Missing or empty id: the context's previous frame, nothing stored.
    for (const std::optional<std::string>& id : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const FrameBuffer out = Apply(m, {.Previous = &prev, .Params = params, .ModifierId = id}, src);
        EXPECT_EQ(out.Pixels, Apply(reference, {.Previous = &prev, .Params = MakeParams(plain)}, src).Pixels);
    }
    EXPECT_EQ(m.IsolatedHistories.Size(), 2u);

    // A new picture size replaces the entry and starts over from the picture itself.
    const FrameBuffer small = Tests::RandomFrame(5, 4, 7);
    const FrameBuffer resized = Apply(m, {.Previous = &prev, .Params = params, .ModifierId = "a"}, small);
    EXPECT_EQ((*m.IsolatedHistories.Find("a"))->Width, 5);
    // The stored entry now has the new width, and the blend starts from the small source itself
    // rather than the older 12 × 10 history.
    EXPECT_EQ(resized.Pixels, Apply(reference, {.Previous = &small, .Params = MakeParams(plain)}, small).Pixels);
}

// Histories are capped at kMaxIsolatedHistories. The least recently used id is dropped first, so
// "steady", which is touched after every one-off id, survives, while "id0" is evicted.
TEST(FeedbackModifierTest, ManyIsolatedIdsKeepABoundedSetOfHistories) {
    const FrameBuffer src = Tests::RandomFrame(8, 6, 11), prev = Tests::RandomFrame(8, 6, 12);
    const auto [params, plain] = IsolatedAndPlain();

    FeedbackModifier m, reference;
    // "steady" is used between every other id, so it is never the least recently used and
    // its trail continues; 1,500 one-off ids pass by.
    FrameBuffer steadyLast = Apply(m, {.Previous = &prev, .Params = params, .ModifierId = "steady"}, src);
    for (int i = 0; i < 1500; ++i) {
        Apply(m, {.Previous = &prev, .Params = params, .ModifierId = "id" + std::to_string(i)}, prev);
        const FrameBuffer steady = Apply(m, {.Previous = &prev, .Params = params, .ModifierId = "steady"}, src);
        ASSERT_EQ(steady.Pixels, Apply(reference, {.Previous = &steadyLast, .Params = MakeParams(plain)}, src).Pixels)
            << "after id" << i;
        // Keeps the previous steady output so the next reference blends against it.
        steadyLast.CopyFrom(steady);
        ASSERT_LE(m.IsolatedHistories.Size(), FeedbackModifier::kMaxIsolatedHistories);
    }
    EXPECT_EQ(m.IsolatedHistories.Size(), FeedbackModifier::kMaxIsolatedHistories);
    ASSERT_TRUE(m.IsolatedHistories.Contains("steady"));
    EXPECT_FALSE(m.IsolatedHistories.Contains("id0"));

    // An id that was dropped starts over from the picture itself, like a new one.
    const FrameBuffer back = Apply(m, {.Previous = &prev, .Params = params, .ModifierId = "id0"}, src);
    // A returning id is treated as new, and the count stays at the cap because another id is
    // evicted to make room.
    EXPECT_EQ(back.Pixels, Apply(reference, {.Previous = &src, .Params = MakeParams(plain)}, src).Pixels);
    EXPECT_EQ(m.IsolatedHistories.Size(), FeedbackModifier::kMaxIsolatedHistories);
}

TEST(FeedbackModifierTest, SamplingFoldsEdgesByMode) {
    FrameBuffer f(3, 1);
    // Three columns with blue levels 0x10, 0x20 and 0x30. With y = 0 only the horizontal weight
    // matters.
    f.Pixels = {0xFF000010u, 0xFF000020u, 0xFF000030u};
    struct Case {
        float X;
        uint32_t Clamp, Wrap, Mirror;
    };
    // At x = 2.5, wrap mixes column 2 with column 0 at half weight each: (48 + 16) / 2 = 32, which
    // is 0x20. Clamp and mirror take column 2 twice and so read 0x30.
    const Case cases[] = {
        {-1.0f, 0xFF000010u, 0xFF000030u, 0xFF000010u}, // mirror repeats the edge pixel once
        {-2.0f, 0xFF000010u, 0xFF000020u, 0xFF000020u},
        {3.0f, 0xFF000030u, 0xFF000010u, 0xFF000030u},
        {4.0f, 0xFF000030u, 0xFF000020u, 0xFF000020u},
        {2.5f, 0xFF000030u, 0xFF000020u, 0xFF000030u}, // wrap mixes the last column with the first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FeedbackModifier::SampleBilinearWithBoundary(f, c.X, 0.0f, FeedbackBoundaryMode::Clamp), c.Clamp) << c.X;
        EXPECT_EQ(FeedbackModifier::SampleBilinearWithBoundary(f, c.X, 0.0f, FeedbackBoundaryMode::Wrap), c.Wrap) << c.X;
        EXPECT_EQ(FeedbackModifier::SampleBilinearWithBoundary(f, c.X, 0.0f, FeedbackBoundaryMode::Mirror), c.Mirror) << c.X;
    }
    // The expected mirror index for i from -4 to 5 on three pixels. For example, -2 folds to 4 in
    // the period of 6, and 6 - 4 - 1 = 1.
    const int mirror3[] = {2, 2, 1, 0, 0, 1, 2, 2, 1, 0};
    for (int i = -4; i < 6; ++i) EXPECT_EQ(FeedbackModifier::MirrorIndex(i, 3), mirror3[i + 4]) << i;
}

TEST(FeedbackModifierTest, TinyTurnsAndNonPositiveScalesClampAsStated) {
    const FrameBuffer src = Tests::RandomFrame(16, 16, 8), hist = Tests::RandomFrame(16, 16, 9);
    // With the default time 0 the zoom wobble is zero, so the scale is used as given before the
    // 0.01 floor.
    const auto out = [&](float rotation, float scale) {
        FeedbackParams p;
        p.Rotation = rotation;
        p.Scale = scale;
        FeedbackModifier m;
        return Apply(m, {.DeltaTime = 0.01f, .Previous = &hist, .Params = MakeParams(p)}, src).Pixels;
    };
    // 0.0005 °/s × 0.01 s is below 0.00001 rad.
    EXPECT_EQ(out(0.0005f, 0.97f), out(0.0f, 0.97f));
    EXPECT_NE(out(10.0f, 0.97f), out(0.0f, 0.97f));
    // Both 0 and -5 floor to a zoom of 0.01, so they produce the same frame.
    EXPECT_EQ(out(0.0f, 0.0f), out(0.0f, -5.0f));
}

// The two alpha weights sum to 256 and alpha gets no gain, so each output alpha lies between its
// two inputs. A full flash pushes only the colour gain up.
TEST(FeedbackModifierTest, AlphaNeverExceedsTheLargerInputAlpha) {
    FrameBuffer src = Tests::RandomFrame(20, 20, 10), hist = Tests::RandomFrame(20, 20, 11);
    FeedbackParams p;
    p.Amount = 0.5f;
    FeedbackModifier m;
    const FrameBuffer out = Apply(m, {.Previous = &hist, .State = Tests::Flash(1.0f), .Params = MakeParams(p)}, src);
    uint32_t maxAlpha = 0;
    for (uint32_t px : src.Pixels) maxAlpha = std::max(maxAlpha, px >> 24);
    for (uint32_t px : hist.Pixels) maxAlpha = std::max(maxAlpha, px >> 24);
    for (uint32_t px : out.Pixels) EXPECT_LE(px >> 24, maxAlpha);
}

TEST(FeedbackModifierTest, HostileValuesStayInsideTheBuffers) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const FrameBuffer src = Tests::RandomFrame(9, 7, 12), hist = Tests::RandomFrame(4, 3, 13);
    // A 0 × 0 history, given alongside a history of another size and a null pointer.
    const FrameBuffer empty(0, 0);
    for (float v : {nan, inf, -inf, 1e30f, -1e30f, 0.0f}) {
        for (int mode = 0; mode < 4; ++mode) {
            // Every float setting and the context's time, step and flash are set to the same
            // hostile value. Mode 3 is outside the named modes.
            FeedbackParams p{v, v, false, v, v, v, v, v, v, v, v, static_cast<FeedbackBoundaryMode>(mode)};
            for (const FrameBuffer* h : {&hist, &empty, static_cast<const FrameBuffer*>(nullptr)}) {
                const ContextSpec spec{.Time = v, .DeltaTime = v, .Previous = h, .State = Tests::Flash(v),
                                       .Params = MakeParams(p)};
                FeedbackModifier m, exact;
                const FrameBuffer out = Apply(m, spec, src);
                // For zero only completion is checked. For the other values the default run must
                // equal a run with the 4-lane path switched off.
                if (v == 0.0f) continue;
                // Positions that are not numbers or beyond any frame leave every row to the float steps.
                const TestFrames::ScopedValue<std::atomic<bool>> kernels(FeedbackModifier::UseSimd, false);
                EXPECT_EQ(out.Pixels, Apply(exact, spec, src).Pixels) << v << " mode " << mode;
            }
        }
    }
    FeedbackModifier m;
    FrameBuffer wrong(3, 3);
    // An output of the wrong size is rejected with std::invalid_argument.
    EXPECT_THROW(m.Apply(MakeContext({.Previous = &hist}), src, wrong), std::invalid_argument);
}

} // namespace

} // namespace FeedbackModifierTestFile
