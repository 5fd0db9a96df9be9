/*
 * Applies one of six picture faults, chosen by Mode, reading the source and writing the
 * destination. Apply works out the context time, a resolution factor s (height / 200, at least 1)
 * and an integer glitch step n, then hands them to one static routine per mode. Hashes of n and of
 * band or block indices decide which parts are hit, so one frame time gives one picture. Block
 * modes share ForEachBlock and row modes split rows over the parallel pool. Nothing is kept
 * between calls; data-mosh reads the context's previous frame.
 */
#include "effects/modifiers/GlitcherModifier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/ColorKit.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"
#include "core/MathConstants.h"

namespace Orvanti::Effects::Modifiers {

using Core::Num::ToInt;
using Core::Num::WrapAdd;
using Core::Num::WrapMul;
using Rendering::FrameBuffer;

namespace {

using ::Orvanti::Core::Num::kTwoPi;
// A band tears with chance 0.3 × Strength, capped at 1; the default Strength 0.5 gives 0.15.
constexpr float kTearChancePerStrength = 0.3f;
// Tear shifts span ±Strength × 48 × s pixels.
constexpr float kTearAmplitudePixels = 48.0f;
// Blocks keep an edge of at least 2 pixels however small BlockSize × s gets.
constexpr int kMinBlockEdge = 2;

inline float IntToFloat(int32_t v) { return static_cast<float>(v); }

// A shift by the frame width or more already clamps every pixel to the border; limiting
// it there keeps x − d and x + d free of overflow.
inline int LimitShift(int d, int width) { return std::clamp(d, -width, width); }

// Columns are the same on both sides but the rows may differ; the caller keeps x0 + count within
// the width.
inline void CopyRowSegment(const FrameBuffer& source, int sourceRow, FrameBuffer& destination, int row, int x0,
                           int count) {
    std::memcpy(destination.Row(row) + x0, source.Row(sourceRow) + x0, static_cast<size_t>(count) * sizeof(uint32_t));
}

// Calls body(i, j, x0, y0, bw, bh) for every block of the grid of edge b from the top-left
// corner, the last row and column of blocks cut to the picture. A block's output depends only
// on its indices and the source, so the rows of blocks run on the pool.
template <class Body>
void ForEachBlock(int width, int height, int b, const Body& body) {
    // Ceiling division in 64 bits: height 720 with b = 12 gives 60 block rows, height 725 gives
    // 61, the last one 5 rows tall.
    const int64_t blockRows = (static_cast<int64_t>(height) + b - 1) / b;
    Rendering::ParallelRender::For(static_cast<int>(blockRows), [&](int jStart, int jEnd) {
        for (int j = jStart; j < jEnd; ++j) {
            const int64_t y0 = static_cast<int64_t>(j) * b;
            const int bh = static_cast<int>(std::min<int64_t>(b, height - y0));
            int i = 0;
            for (int64_t x0 = 0; x0 < width; x0 += b, ++i) {
                const int bw = static_cast<int>(std::min<int64_t>(b, width - x0));
                body(i, j, static_cast<int>(x0), static_cast<int>(y0), bw, bh);
            }
        }
    });
}

} // namespace

// The fractional part of a scaled sine, used as a per-step threshold; Hash3 adds a third input the
// same way.
float GlitcherModifier::Hash2(float a, float b) {
    const float x = std::sin(127.1f * a + 311.7f * b) * 43758.547f;
    return x - std::floor(x);
}

float GlitcherModifier::Hash3(float a, float b, float c) {
    const float x = std::sin(127.1f * a + 311.7f * b + 74.7f * c) * 43758.547f;
    return x - std::floor(x);
}

// At 720 rows s = 3.6, so the default BlockSize 12 gives trunc(43.2) = 43.
int GlitcherModifier::BlockEdge(const Params& p, float s) { return std::max(kMinBlockEdge, ToInt(p.BlockSize * s)); }

void GlitcherModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                             FrameBuffer& destination) {
    const Params& p = context.ParamsOrDefault<Params>();
    const float t = context.Time;
    // 200 rows is the reference size; 1080 rows give 5.4, and smaller pictures keep 1.
    const float s = std::max(1.0f, static_cast<float>(destination.Height) / 200.0f);
    // With Frequency 4 and Seed 0, times 0 to just under 0.25 give n = 0 and 0.25 gives 1, so each
    // fault holds for a quarter second.
    const int32_t n = Core::Num::FloorToInt(t * p.Frequency + p.Seed);
    switch (p.Mode) {
    case 0: ApplyBlink(p, t, source, destination); break;
    case 1: ApplyTear(p, n, s, source, destination); break;
    case 2: ApplyMpegBlocks(p, n, s, source, destination); break;
    case 3: ApplyChromaSplit(p, t, s, source, destination); break;
    case 4: ApplyDataMosh(p, n, s, context.PreviousFrame, source, destination); break;
    case 5: ApplyBitCrush(p, source, destination); break;
    default: destination.CopyFrom(source); break;
    }
}

void GlitcherModifier::ApplyBlink(const Params& p, float t, const FrameBuffer& source, FrameBuffer& destination) {
    const float tf = t * p.Frequency;
    const float phase = tf - std::floor(tf);
    // The picture is transparent black for the first Strength share of each 1/Frequency period:
    // Strength 0.5 at Frequency 4 blanks the first 0.125 s of every 0.25 s. A NaN Strength fails
    // both tests and copies.
    if (p.Strength > phase && p.Strength > 0.0f) std::fill(destination.Pixels.begin(), destination.Pixels.end(), 0u);
    else destination.CopyFrom(source);
}

void GlitcherModifier::ApplyTear(const Params& p, int32_t n, float s, const FrameBuffer& source,
                                 FrameBuffer& destination) {
    const int w = source.Width, h = source.Height;
    // Rows of one band share a shift; at 720 rows a band is 10 rows.
    const int band = std::max(1, ToInt(3.0f * s));
    const float chance = std::min(1.0f, kTearChancePerStrength * p.Strength);
    const float amplitude = p.Strength * kTearAmplitudePixels * s;
    const float hashStep = IntToFloat(WrapAdd(n, 17));
    // Each row works out its band's shift (two hashes), so rows run on the pool in any order.
    Rendering::ParallelRender::RowRanges(h, [&](int rowStart, int rowEnd) {
        for (int y = rowStart; y < rowEnd; ++y) {
            const int k = y / band;
            int d = 0;
            // The second hash, moved from around [0, 1) to around [−1, 1) and times the amplitude,
            // is the shift: at Strength 0.5 and s = 3.6 it reaches about ±86 pixels.
            if (chance > Hash2(IntToFloat(k), IntToFloat(n)))
                d = LimitShift(ToInt((Hash2(1.37f * IntToFloat(k), hashStep) - 0.5f) * 2.0f * amplitude), w);
            if (d == 0) {
                CopyRowSegment(source, y, destination, y, 0, w);
                continue;
            }
            const uint32_t* in = source.Row(y);
            uint32_t* out = destination.Row(y);
            // A positive d moves the row right, the leftmost column repeated into the gap.
            for (int x = 0; x < w; ++x) out[x] = in[std::clamp(x - d, 0, w - 1)];
        }
    });
}

void GlitcherModifier::ApplyMpegBlocks(const Params& p, int32_t n, float s, const FrameBuffer& source,
                                       FrameBuffer& destination) {
    const int w = source.Width, h = source.Height;
    const int b = BlockEdge(p, s);
    const float step = IntToFloat(n);
    // Each decision hashes a differently mixed step, so the kinds, rows and cycles chosen at one
    // step do not track the hit test. WrapMul and WrapAdd avoid signed overflow for large n.
    const float kindStep = IntToFloat(WrapAdd(WrapMul(13, n), 7));
    const float rowStep = IntToFloat(WrapMul(7, n));
    const float cycleStepX = IntToFloat(WrapAdd(n, 3));
    const float cycleStepY = IntToFloat(WrapAdd(n, 11));

    ForEachBlock(w, h, b, [&](int i, int j, int x0, int y0, int bw, int bh) {
        const float fi = IntToFloat(i), fj = IntToFloat(j);
        // Written negated so a NaN Strength leaves the block untouched.
        if (!(p.Strength > Hash3(fi, fj, step))) {
            for (int k = 0; k < bh; ++k) CopyRowSegment(source, y0 + k, destination, y0 + k, x0, bw);
            return;
        }
        // The double modulo keeps kind in 0..2 even if the product truncates to a negative.
        const int kind = ((ToInt(Hash3(fi + 1.0f, fj + 1.0f, kindStep) * 3.0f) % 3) + 3) % 3;
        if (kind == 0) {
            // Red and blue swap; alpha and green stay.
            for (int k = 0; k < bh; ++k) {
                const uint32_t* in = source.Row(y0 + k) + x0;
                uint32_t* out = destination.Row(y0 + k) + x0;
                for (int l = 0; l < bw; ++l) {
                    const uint32_t px = in[l];
                    out[l] = (px & 0xFF00FF00u) | ((px >> 16) & 0xFFu) | ((px & 0xFFu) << 16);
                }
            }
        } else if (kind == 1) {
            // The rows of the block above or below, kept inside the picture.
            int64_t r = Hash3(fi, fj + 2.0f, rowStep) > 0.5f ? int64_t(y0) - b : int64_t(y0) + b;
            // The top row of blocks has nothing above, so it takes the block below.
            if (r < 0) r = int64_t(y0) + b;
            // Where the block below runs past the bottom, the block copies itself: at height 725
            // with b = 12, the blocks at rows 708 and 720 both fall back to their own rows.
            if (r + bh > h) r = y0;
            for (int k = 0; k < bh; ++k) CopyRowSegment(source, static_cast<int>(r) + k, destination, y0 + k, x0, bw);
        } else {
            // The block's content cycled by (ox, oy) within the block.
            int ox = ToInt(Hash3(fi, fj, cycleStepX) * IntToFloat(bw));
            int oy = ToInt(Hash3(fi + 5.0f, fj, cycleStepY) * IntToFloat(bh));
            // Keeps ox in 0..bw − 1 even when the hash times bw reaches bw or is negative.
            ox = ((ox % bw) + bw) % bw;
            oy = ((oy % bh) + bh) % bh;
            for (int k = 0; k < bh; ++k) {
                // Output pixel (l, k) reads block pixel ((l + ox) mod bw, (k + oy) mod bh); the
                // two copies below are the wrapped column halves.
                const int sourceRow = y0 + (k + oy) % bh;
                uint32_t* out = destination.Row(y0 + k) + x0;
                const uint32_t* in = source.Row(sourceRow) + x0;
                std::memcpy(out, in + ox, static_cast<size_t>(bw - ox) * sizeof(uint32_t));
                std::memcpy(out + (bw - ox), in, static_cast<size_t>(ox) * sizeof(uint32_t));
            }
        }
    });
}

void GlitcherModifier::ApplyChromaSplit(const Params& p, float t, float s, const FrameBuffer& source,
                                        FrameBuffer& destination) {
    const int w = source.Width;
    // The shift swings with a sine of the time; the defaults at s = 3.6 give an amplitude of 0.5 ×
    // 4 × 3.6 = 7.2, so up to ±7 pixels.
    const int d = LimitShift(ToInt(std::sin(t * p.Frequency * kTwoPi + p.Seed) * (p.Strength * p.ChromaShift * s)), w);
    if (d == 0) {
        destination.CopyFrom(source);
        return;
    }
    Rendering::ParallelRender::RowRanges(source.Height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* in = source.Row(y);
            uint32_t* out = destination.Row(y);
            for (int x = 0; x < w; ++x) {
                // Red comes from x − d and blue from x + d, so they move opposite ways while green
                // and alpha stay.
                const uint32_t red = in[std::clamp(x - d, 0, w - 1)] & 0x00FF0000u;
                const uint32_t blue = in[std::clamp(x + d, 0, w - 1)] & 0x000000FFu;
                out[x] = (in[x] & 0xFF00FF00u) | red | blue;
            }
        }
    });
}

void GlitcherModifier::ApplyDataMosh(const Params& p, int32_t n, float s, const FrameBuffer* history,
                                     const FrameBuffer& source, FrameBuffer& destination) {
    const int w = source.Width, h = source.Height;
    // With no history of the source's size no block is moshed, and the result is the source with
    // its fully transparent pixels zeroed.
    const bool usable = history != nullptr && history->Width == w && history->Height == h;
    const float step = IntToFloat(n);
    ForEachBlock(w, h, BlockEdge(p, s), [&](int i, int j, int x0, int y0, int bw, int bh) {
        const bool moshed = usable && p.Strength > Hash3(IntToFloat(i), IntToFloat(j), step);
        const FrameBuffer& colours = moshed ? *history : source;
        for (int k = 0; k < bh; ++k) {
            const uint32_t* in = source.Row(y0 + k) + x0;
            const uint32_t* rgb = colours.Row(y0 + k) + x0;
            uint32_t* out = destination.Row(y0 + k) + x0;
            for (int l = 0; l < bw; ++l) {
                const uint32_t alpha = in[l] & 0xFF000000u;
                // Alpha always comes from the source; a source pixel with alpha 0 becomes 0
                // whatever the history holds.
                out[l] = alpha == 0 ? 0u : alpha | (rgb[l] & 0x00FFFFFFu);
            }
        }
    });
}

void GlitcherModifier::ApplyBitCrush(const Params& p, const FrameBuffer& source, FrameBuffer& destination) {
    const int bits = std::clamp(Core::Num::RoundEvenToInt(p.BitDepth), 1, 8);
    // Keeps the top bits of a byte: 3 bits give 0xE0, 8 bits keep all 255.
    const int mask = (255 << (8 - bits)) & 255;
    const float mix = p.Strength > 0.0f ? std::min(p.Strength, 1.0f) : 0.0f;  // NaN: no crush
    // The result depends on the channel value only, so one table per call serves every pixel.
    std::array<uint32_t, 256> table;
    for (int c = 0; c < 256; ++c) {
        // Moves c towards its masked value by mix: c = 200 with mask 0xE0 masks to 192, and mix
        // 0.5 gives 196.
        const float v = static_cast<float>(c) + static_cast<float>((c & mask) - c) * mix;
        table[static_cast<size_t>(c)] = static_cast<uint32_t>(Core::ColorKit::ByteTruncated(v));
    }
    const uint32_t* in = source.Data();
    uint32_t* out = destination.Data();
    // Splits the whole pixel array, not rows, over the pool, indexing Data() as one run of
    // PixelCount pixels.
    Rendering::ParallelRender::RowRanges(static_cast<int>(source.PixelCount()), [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i) {
            const uint32_t px = in[i];
            // Alpha passes through; red, green and blue each go through the same table.
            out[i] = (px & 0xFF000000u) | table[(px >> 16) & 0xFFu] << 16 | table[(px >> 8) & 0xFFu] << 8 |
                     table[px & 0xFFu];
        }
    });
}

} // namespace Orvanti::Effects::Modifiers
