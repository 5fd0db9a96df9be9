/*
 * Composites a source frame buffer onto a destination of 0xAARRGGBB words in over, additive,
 * multiply, screen and soft-light modes. Each mode has a per-pixel scalar routine and an SSE
 * routine that runs four pixels at a time and hands the remainder to the scalar one. Opacity
 * becomes an integer weight k, with 256 as full, before any pixel is touched. BlendRows walks the
 * destination's row spans. When a fill or copy target is given, it works in 2048-pixel blocks:
 * fill, then blend, then copy. BlendPartialOpacity separately mixes two buffers channel by channel
 * into the second.
 */
#include "rendering/BlendModes.h"

#include <algorithm>
#include <cstring>

#include "core/Float4.h"
#include "core/Numeric.h"
#include "rendering/PixelSpans.h"

namespace Orvanti::Rendering {

using Core::Float4;
using Core::Int4;
using namespace PixelSpans;

namespace {

// Past 256 × 255 every non-zero channel already saturates, so the weight is capped there:
// the result is unchanged and the 32-bit products cannot wrap.
constexpr int kMaxAdditiveWeight = 65536;

// The effective alpha a = k × source alpha >> 8 stays in 0..255 for k up to 256, and the
// destination weight is 256 − a. Example: k 128 and source alpha 255 give a 127. Source red 200
// over 100 then gives (25400 + 12900) >> 8 = 149. The result alpha is the sum of a and the
// destination alpha, capped at 255.
inline uint32_t OverPixel(uint32_t d, uint32_t s, int k) {
    const uint32_t a = (static_cast<uint32_t>(k) * (s >> 24)) >> 8;
    const uint32_t ia = 256u - a;
    const uint32_t r = (a * ChannelOf(s, 16) + ia * ChannelOf(d, 16)) >> 8;
    const uint32_t g = (a * ChannelOf(s, 8) + ia * ChannelOf(d, 8)) >> 8;
    const uint32_t b = (a * ChannelOf(s, 0) + ia * ChannelOf(d, 0)) >> 8;
    return Pack(std::min(a + (d >> 24), 255u), r, g, b);
}

// Adds k/256 of each source colour channel to the destination, saturating at 255. The source alpha
// is ignored and the result is always opaque. k above 256 brightens: 512 doubles the source before
// the add.
inline uint32_t AdditivePixel(uint32_t d, uint32_t s, int k) {
    const uint32_t uk = static_cast<uint32_t>(k);
    const uint32_t r = std::min(ChannelOf(d, 16) + ((uk * ChannelOf(s, 16)) >> 8), 255u);
    const uint32_t g = std::min(ChannelOf(d, 8) + ((uk * ChannelOf(s, 8)) >> 8), 255u);
    const uint32_t b = std::min(ChannelOf(d, 0) + ((uk * ChannelOf(s, 0)) >> 8), 255u);
    return Pack(255u, r, g, b);
}

// Mode 0 is multiply, 1 is screen, and any other value is soft light: d²/256 plus 2·s·d·(255 −
// d)/65536. Example: multiply of 128 by 255 gives 127.
template <int Mode>
inline uint32_t PhotoValue(uint32_t d, uint32_t s) {
    if constexpr (Mode == 0) return (d * s) >> 8;
    else if constexpr (Mode == 1) return 255u - (((255u - d) * (255u - s)) >> 8);
    else return ((2u * s * d * (255u - d)) >> 16) + ((d * d) >> 8);
}

template <int Mode>
inline uint32_t PhotoPixel(uint32_t d, uint32_t s, int k) {
    const uint32_t a = (static_cast<uint32_t>(k) * (s >> 24)) >> 8;
    const uint32_t ia = 256u - a;
    uint32_t out[3];
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const uint32_t dc = ChannelOf(d, shift);
        // The blend result is capped at 255 and then mixed with the destination by the same alpha
        // weights as OverPixel.
        const uint32_t x = std::min(PhotoValue<Mode>(dc, ChannelOf(s, shift)), 255u);
        out[c] = (a * x + ia * dc) >> 8;
    }
    return Pack(std::min(a + (d >> 24), 255u), out[0], out[1], out[2]);
}

// All four channels, alpha included, become input × w + modified × o, converted with ToInt and
// masked to one byte. Example: opacity 0.25, input 200 and modified 100 give 150 + 25 = 175.
inline uint32_t PartialPixel(uint32_t in, uint32_t mod, float w, float o) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float v = static_cast<float>(ChannelOf(in, shift)) * w + static_cast<float>(ChannelOf(mod, shift)) * o;
        out |= (static_cast<uint32_t>(Core::Num::ToInt(v)) & 255u) << shift;
    }
    return out;
}

// Four source pixels with alpha 0: Over and the photo modes then give the destination back.
inline bool AllTransparent(Int4 sp) { return _mm_testz_si128(sp.v, _mm_set1_epi32(static_cast<int>(0xFF000000u))) != 0; }

// The same three formulas as PhotoValue, lane by lane in 32-bit lanes. The largest soft-light
// product, 2·255·255·255, fits.
template <int Mode>
inline Int4 PhotoValue4(Int4 d, Int4 s) {
    const Int4 c255(255);
    if constexpr (Mode == 0) return (d * s).ShiftRightLogical(8);
    else if constexpr (Mode == 1) return c255 - ((c255 - d) * (c255 - s)).ShiftRightLogical(8);
    else return (Int4(2) * s * d * (c255 - d)).ShiftRightLogical(16) + (d * d).ShiftRightLogical(8);
}

template <int Mode>
void PhotoSimdMode(uint32_t* d, const uint32_t* s, size_t count, int k) {
    const Int4 k4(k), c255(255), c256(256);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Int4 sp = Load(s + i);
        // A group whose four source alphas are all zero would give the destination back unchanged,
        // so it is skipped without loading it.
        if (AllTransparent(sp)) continue;
        const Int4 dp = Load(d + i);
        const Int4 a = (k4 * sp.ShiftRightLogical(24)).ShiftRightLogical(8);
        const Int4 ia = c256 - a;
        Int4 out[3];
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            const Int4 dc = Channel(dp, shift);
            const Int4 x = Int4::Min(PhotoValue4<Mode>(dc, Channel(sp, shift)), c255);
            out[c] = (a * x + ia * dc).ShiftRightLogical(8);
        }
        Store(d + i, Pack(Int4::Min(a + dp.ShiftRightLogical(24), c255), out[0], out[1], out[2]));
    }
    // Any leftover pixels (count not a multiple of four) take the scalar path with the same k.
    for (; i < count; ++i) d[i] = PhotoPixel<Mode>(d[i], s[i], k);
}

template <int Mode>
void PhotoScalarMode(uint32_t* d, const uint32_t* s, size_t count, int k) {
    for (size_t i = 0; i < count; ++i) d[i] = PhotoPixel<Mode>(d[i], s[i], k);
}

} // namespace

namespace BlendSpans {

void OverScalar(uint32_t* d, const uint32_t* s, size_t count, int k) {
    for (size_t i = 0; i < count; ++i) d[i] = OverPixel(d[i], s[i], k);
}

// Same arithmetic as OverPixel, four pixels per step, with fully transparent source groups
// skipped.
void OverSimd(uint32_t* d, const uint32_t* s, size_t count, int k) {
    const Int4 k4(k), c255(255), c256(256);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Int4 sp = Load(s + i);
        if (AllTransparent(sp)) continue; // a = 0 leaves the destination exactly as it is
        const Int4 dp = Load(d + i);
        const Int4 a = (k4 * sp.ShiftRightLogical(24)).ShiftRightLogical(8);
        const Int4 ia = c256 - a;
        const Int4 r = (a * Channel(sp, 16) + ia * Channel(dp, 16)).ShiftRightLogical(8);
        const Int4 g = (a * Channel(sp, 8) + ia * Channel(dp, 8)).ShiftRightLogical(8);
        const Int4 b = (a * Channel(sp, 0) + ia * Channel(dp, 0)).ShiftRightLogical(8);
        Store(d + i, Pack(Int4::Min(a + dp.ShiftRightLogical(24), c255), r, g, b));
    }
    for (; i < count; ++i) d[i] = OverPixel(d[i], s[i], k);
}

void AdditiveScalar(uint32_t* d, const uint32_t* s, size_t count, int k) {
    for (size_t i = 0; i < count; ++i) d[i] = AdditivePixel(d[i], s[i], k);
}

void AdditiveSimd(uint32_t* d, const uint32_t* s, size_t count, int k) {
    const Int4 k4(k), c255(255);
    size_t i = 0;
    // Only at exactly full weight. This loop consumes every whole group of four, so the general
    // loop below then finds none and only the tail is left.
    if (k == 256) {
        // Full opacity: (256 × c) >> 8 is c, so each channel is a saturating byte add.
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        // The byte add saturates the alpha byte too, but the OR forces it to 255 in any case.
        for (; i + 4 <= count; i += 4) Store(d + i, _mm_or_si128(_mm_adds_epu8(Load(d + i).v, Load(s + i).v), alpha));
    }
    // Reached with whole groups only when k is not 256; weights above 256 stay correct here
    // because the products are 32-bit.
    for (; i + 4 <= count; i += 4) {
        const Int4 sp = Load(s + i), dp = Load(d + i);
        const Int4 r = Int4::Min(Channel(dp, 16) + (k4 * Channel(sp, 16)).ShiftRightLogical(8), c255);
        const Int4 g = Int4::Min(Channel(dp, 8) + (k4 * Channel(sp, 8)).ShiftRightLogical(8), c255);
        const Int4 b = Int4::Min(Channel(dp, 0) + (k4 * Channel(sp, 0)).ShiftRightLogical(8), c255);
        Store(d + i, Pack(c255, r, g, b));
    }
    for (; i < count; ++i) d[i] = AdditivePixel(d[i], s[i], k);
}

// Any photoMode other than 0 or 1 selects soft light, the same rule as PhotoValue.
void PhotoScalar(uint32_t* d, const uint32_t* s, size_t count, int k, int photoMode) {
    switch (photoMode) {
        case 0: PhotoScalarMode<0>(d, s, count, k); break;
        case 1: PhotoScalarMode<1>(d, s, count, k); break;
        default: PhotoScalarMode<2>(d, s, count, k); break;
    }
}

void PhotoSimd(uint32_t* d, const uint32_t* s, size_t count, int k, int photoMode) {
    switch (photoMode) {
        case 0: PhotoSimdMode<0>(d, s, count, k); break;
        case 1: PhotoSimdMode<1>(d, s, count, k); break;
        default: PhotoSimdMode<2>(d, s, count, k); break;
    }
}

void PartialOpacityScalar(const uint32_t* input, uint32_t* modified, size_t count, float opacity) {
    // Input is weighted by 1 − opacity and the existing modified pixel by opacity, so opacity 1
    // leaves modified as it is.
    const float w = 1.0f - opacity;
    for (size_t i = 0; i < count; ++i) modified[i] = PartialPixel(input[i], modified[i], w, opacity);
}

void PartialOpacitySimd(const uint32_t* input, uint32_t* modified, size_t count, float opacity) {
    const float w = 1.0f - opacity;
    const Float4 w4(w), o4(opacity);
    const Int4 c255(255);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Int4 in = Load(input + i), mod = Load(modified + i);
        Int4 out;
        for (int shift = 0; shift < 32; shift += 8) {
            const Float4 v = ToFloat(Channel(in, shift)) * w4 + ToFloat(Channel(mod, shift)) * o4;
            // TruncateToInt drops the fraction, and the mask keeps one byte before it is shifted
            // into its channel.
            out = out | (TruncateToInt(v) & c255).ShiftLeft(shift);
        }
        Store(modified + i, out);
    }
    for (; i < count; ++i) modified[i] = PartialPixel(input[i], modified[i], w, opacity);
}

} // namespace BlendSpans

// Opacity above 1 is capped first, so the weight stays in 0..256. Example: 0.5 gives 128, and a
// negative opacity gives 0.
int BlendModes::OverWeight(float opacity) {
    return std::clamp(Core::Num::ToInt(std::min(opacity, 1.0f) * 256.0f), 0, 256);
}

int BlendModes::AdditiveWeight(float opacity) {
    // Not capped at 1, so opacity 2 gives weight 512; only the kMaxAdditiveWeight ceiling bounds
    // it.
    return std::clamp(Core::Num::ToInt(opacity * 256.0f), 0, kMaxAdditiveWeight);
}

// Integer form of the three photo formulas for one channel, with the same mode selection. Unlike
// the span routines it does not cap the result at 255.
int BlendModes::PhotoChannel(int d, int s, int photoMode) {
    switch (photoMode) {
        case 0: return (d * s) >> 8;
        case 1: return 255 - (((255 - d) * (255 - s)) >> 8);
        default: return ((2 * s * d * (255 - d)) >> 16) + ((d * d) >> 8);
    }
}

namespace {
// Pixels handled at a time when the pass also fills or copies: small enough to stay in the
// first-level cache from the fill through the blend to the copies.
constexpr size_t kFillBlock = 2048;

// Runs span(destinationSpan, sourceSpan, count) over the row chunks of the destination,
// in blocks with the fill before and the copies after when any of them is asked for.
struct BlendExtras {
    // Colour written over the destination block just before blending, so the blend runs against
    // this colour and not the previous contents.
    const uint32_t* Fill = nullptr;
    // Receives the destination block after blending, at the same pixel positions.
    uint32_t* ResultCopy = nullptr;
    // Receives the unmodified source block at the same positions.
    uint32_t* SourceCopy = nullptr;
};

template <class Span>
void BlendRows(FrameBuffer& destination, const FrameBuffer& source, const Span& span, BlendExtras extras = {}) {
    // The destination's width and height drive the walk, so the source must cover it; the copy
    // targets are checked by the public Composite overload.
    RequireCovers(destination, source);
    uint32_t* d = destination.Data();
    const uint32_t* s = source.Data();
    const auto body = [&span, d, s, extras](size_t first, size_t count) {
        // Without extras each row span goes to the blend in one call, with no blocking.
        if (extras.Fill == nullptr && extras.ResultCopy == nullptr && extras.SourceCopy == nullptr) {
            span(d + first, s + first, count);
            return;
        }
        // Fill, blend and copies each act on the same block of up to 2048 pixels before moving on.
        for (size_t i = first, end = first + count; i < end; i += kFillBlock) {
            const size_t n = std::min(kFillBlock, end - i);
            if (extras.Fill != nullptr) FillPixels(d + i, n, *extras.Fill);
            span(d + i, s + i, n);
            if (extras.ResultCopy != nullptr) std::memcpy(extras.ResultCopy + i, d + i, n * sizeof(uint32_t));
            if (extras.SourceCopy != nullptr) std::memcpy(extras.SourceCopy + i, s + i, n * sizeof(uint32_t));
        }
    };
    ForEachRowSpan(destination.Width, destination.Height, body);
}

void BlendOverRows(FrameBuffer& destination, const FrameBuffer& source, float opacity, bool simd, BlendExtras extras) {
    const int k = BlendModes::OverWeight(opacity);
    BlendRows(destination, source, [k, simd](uint32_t* d, const uint32_t* s, size_t n) {
        simd ? BlendSpans::OverSimd(d, s, n, k) : BlendSpans::OverScalar(d, s, n, k);
    }, extras);
}

void BlendAdditiveRows(FrameBuffer& destination, const FrameBuffer& source, float opacity, bool simd,
                       BlendExtras extras) {
    const int k = BlendModes::AdditiveWeight(opacity);
    // Additive onto opaque black at full weight adds every source channel to 0 and forces alpha to
    // 255. That equals the source with alpha set, so the fill and the sums are skipped and only
    // the copies are kept.
    if (simd && k == 256 && extras.Fill != nullptr && *extras.Fill == 0xFF000000u) {
        // Black plus the source at full weight is the source made opaque: no fill, no sums.
        BlendRows(destination, source, [](uint32_t* d, const uint32_t* s, size_t n) {
            const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            size_t i = 0;
            for (; i + 4 <= n; i += 4) Store(d + i, _mm_or_si128(Load(s + i).v, alpha));
            // Tail pixels past the last whole group of four get the same alpha OR one at a time.
            for (; i < n; ++i) d[i] = s[i] | 0xFF000000u;
        }, {nullptr, extras.ResultCopy, extras.SourceCopy});
        return;
    }
    BlendRows(destination, source, [k, simd](uint32_t* d, const uint32_t* s, size_t n) {
        simd ? BlendSpans::AdditiveSimd(d, s, n, k) : BlendSpans::AdditiveScalar(d, s, n, k);
    }, extras);
}

void BlendPhotoRows(FrameBuffer& destination, const FrameBuffer& source, float opacity, int photoMode, bool simd,
                    BlendExtras extras) {
    const int k = BlendModes::OverWeight(opacity);
    BlendRows(destination, source, [k, photoMode, simd](uint32_t* d, const uint32_t* s, size_t n) {
        simd ? BlendSpans::PhotoSimd(d, s, n, k, photoMode) : BlendSpans::PhotoScalar(d, s, n, k, photoMode);
    }, extras);
}

void CompositeRows(FrameBuffer& destination, const FrameBuffer& source, float opacity, Core::LayerBlendMode mode,
                   bool simd, BlendExtras extras) {
    // Any mode not listed, Over included, blends with the Over weights.
    switch (mode) {
        case Core::LayerBlendMode::Additive: BlendAdditiveRows(destination, source, opacity, simd, extras); break;
        case Core::LayerBlendMode::Multiply: BlendPhotoRows(destination, source, opacity, 0, simd, extras); break;
        case Core::LayerBlendMode::Screen: BlendPhotoRows(destination, source, opacity, 1, simd, extras); break;
        case Core::LayerBlendMode::SoftLight: BlendPhotoRows(destination, source, opacity, 2, simd, extras); break;
        default: BlendOverRows(destination, source, opacity, simd, extras); break;
    }
}
} // namespace

void BlendModes::Composite(FrameBuffer& destination, const FrameBuffer& source, float opacity,
                           Core::LayerBlendMode mode, bool simd) {
    CompositeRows(destination, source, opacity, mode, simd, {});
}

void BlendModes::Composite(FrameBuffer& destination, const FrameBuffer& source, float opacity,
                           Core::LayerBlendMode mode, bool simd, const Extras& extras) {
    // Each requested copy buffer must cover the destination, because the copies are written at the
    // destination's pixel offsets.
    if (extras.ResultCopy != nullptr) RequireCovers(destination, *extras.ResultCopy);
    if (extras.SourceCopy != nullptr) RequireCovers(destination, *extras.SourceCopy);
    // The optional fill becomes a pointer to its value, and the copy buffers become their raw data
    // pointers, all used only during this call.
    CompositeRows(destination, source, opacity, mode, simd,
                  {extras.Fill ? &*extras.Fill : nullptr, extras.ResultCopy ? extras.ResultCopy->Data() : nullptr,
                   extras.SourceCopy ? extras.SourceCopy->Data() : nullptr});
}

void BlendModes::BlendOver(FrameBuffer& destination, const FrameBuffer& source, float opacity, bool simd) {
    BlendOverRows(destination, source, opacity, simd, {});
}

void BlendModes::BlendAdditive(FrameBuffer& destination, const FrameBuffer& source, float opacity, bool simd) {
    BlendAdditiveRows(destination, source, opacity, simd, {});
}

void BlendModes::BlendPhoto(FrameBuffer& destination, const FrameBuffer& source, float opacity, int photoMode,
                            bool simd) {
    BlendPhotoRows(destination, source, opacity, photoMode, simd, {});
}

void BlendModes::BlendPartialOpacity(const FrameBuffer& input, FrameBuffer& modified, float opacity, bool simd) {
    // Checked before the walk, which follows input's width and height and writes into modified at
    // the same offsets.
    RequireCovers(input, modified);
    // The pointers, opacity and path choice are bundled so the row callback captures them by a
    // single reference.
    struct { const uint32_t* in; uint32_t* mod; float o; bool simd; } c{input.Data(), modified.Data(), opacity, simd};
    ForEachRowSpan(input.Width, input.Height, [&c](size_t first, size_t count) {
        if (c.simd) BlendSpans::PartialOpacitySimd(c.in + first, c.mod + first, count, c.o);
        else BlendSpans::PartialOpacityScalar(c.in + first, c.mod + first, count, c.o);
    });
}

} // namespace Orvanti::Rendering
