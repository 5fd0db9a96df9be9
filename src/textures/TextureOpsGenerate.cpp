// Generators (plasma, fractal plasma, cells, noise), layer arithmetic and colour operations.
#include "textures/TextureOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/ColorKit.h"
#include "core/Numeric.h"
#include "textures/PixelChannels.h"
#include "textures/ColorSpace.h"
#include "textures/Noise4D.h"
#include "textures/VeskRandom.h"
#include "core/MathConstants.h"

namespace Orvanti::Core::Textures::TextureStudio {

namespace {
using LT = LayeredTexture;
using ::Orvanti::Core::Num::kTwoPi;

// Each combine function takes destination, source and a parameter, and only MixFn uses the
// parameter. Add, Sub and Mul clamp to 0..255, so AddFn(200, 100) is 255 and SubFn(10, 40) is 0.
int CopyFn(int, int s, int) { return s; }
int AddFn(int d, int s, int) { return LT::Clamp255(d + s); }
int SubFn(int d, int s, int) { return LT::Clamp255(d - s); }
// Dividing by 255 makes 255 act as one: MulFn(128, 255) is 128, and MulFn(128, 128) is 64.
int MulFn(int d, int s, int) { return LT::Clamp255(d * s / 255); }
// A zero source keeps the destination, so only non-zero source values overwrite.
int NotNullCopyFn(int d, int s, int) { return s != 0 ? s : d; }
// m is a weight out of 256, so m = 0 keeps d and m = 256 gives s. For d = 100, s = 200, m = 128
// the result is (128*100 + 200*128) >> 8 = 150, which stays in range without a clamp.
int MixFn(int d, int s, int m) { return ((256 - m) * d + s * m) >> 8; }
} // namespace

// Sums a sine across x and a sine across y, each of amplitude 63, around 127, so values run from
// about 1 to 253. Frequencies count whole periods over the width or height, so an integer
// frequency wraps seamlessly at the edges.
void TextureOps::Plasma(LayeredTexture& t, int layer, float freqX, float freqY, float shiftX, float shiftY, int ch,
                        int md) {
    PixelArray& pixels = t.GetLayer(layer);
    const float w = static_cast<float>(t.Width), h = static_cast<float>(t.Height);
    for (int y = 0; y < t.Height; ++y) {
        // The y term depends only on the row, so it is computed once per row.
        const float rowTerm = std::sin((static_cast<float>(y) + shiftY) * (freqY * kTwoPi) / h) * 63.0f;
        for (int x = 0; x < t.Width; ++x) {
            const int value = Trunc(std::sin((static_cast<float>(x) + shiftX) * (freqX * kTwoPi) / w) * 63.0f + rowTerm) + 127;
            LT::WriteValue(pixels, y * t.Width + x, value, ch, md);
        }
    }
}

// Each axis is mapped onto a circle, x to (cos b, sin b) and y to (cos a, sin a), giving a 4D
// point whose noise tiles in both directions. Factor 6 gives 6 octaves at scale 6. Factor 12 gives
// 8 octaves (the cap) at scale 12. Factor 0 or less gives one octave at scale 1.
void TextureOps::FractalPlasma(LayeredTexture& t, int layer, int factor, int seed, int ch, int md) {
    PixelArray& pixels = t.GetLayer(layer);
    const int octaves = factor <= 0 ? 1 : std::min(factor, 8);
    const float f = factor <= 0 ? 1.0f : static_cast<float>(std::min(factor, 16));
    for (int y = 0; y < t.Height; ++y) {
        // The 0.5 offset samples pixel centres, so the angle never reaches exactly 2π at the last
        // pixel.
        const float a = (static_cast<float>(y) + 0.5f) / static_cast<float>(t.Height) * kTwoPi;
        const float zRow = std::cos(a) * f, wRow = std::sin(a) * f;
        for (int x = 0; x < t.Width; ++x) {
            const float b = (static_cast<float>(x) + 0.5f) / static_cast<float>(t.Width) * kTwoPi;
            float xc = std::cos(b) * f, yc = std::sin(b) * f, zc = zRow, wc = wRow;
            float amplitude = 0.5f, amplitudeSum = 0.0f, total = 0.0f;
            for (int k = 0; k < octaves; ++k) {
                // Each octave gets its own seed (seed + 17k), so octaves are not copies of one
                // another at doubled scale.
                const float n = Noise4D::ValueNoise(xc, yc, zc, wc, Num::WrapAdd(seed, 17 * k));
                total = n * amplitude + total;
                amplitudeSum = amplitude + amplitudeSum;
                xc *= 2.0f;
                yc *= 2.0f;
                zc *= 2.0f;
                wc *= 2.0f;
                amplitude *= 0.5f;
            }
            // Dividing by the summed weights makes them add up to one. With two octaves the
            // weights are 0.5 and 0.25, the sum is 0.75 and the effective weights are 2/3 and 1/3.
            // The output therefore stays within ValueNoise's own range times 255.
            LT::WriteValue(pixels, y * t.Width + x, Trunc(total / amplitudeSum * 255.0f), ch, md);
        }
    }
}

// Scatters between 1 and 512 points. Each pixel gets its distance to the nearest point on a plane
// that wraps at the edges, scaled so half the diagonal maps to 255 times mul.
void TextureOps::Cells(LayeredTexture& t, int layer, int count, float mul, int seed, int ch, int md) {
    PixelArray& pixels = t.GetLayer(layer);
    const int points = count <= 0 ? 1 : std::min(count, 512);
    VeskRandom random(seed);
    std::vector<int> px(static_cast<size_t>(points)), py(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i) {
        // Each point draws x then y from the seeded generator, so a given seed and size always
        // give the same layout.
        px[static_cast<size_t>(i)] = static_cast<int>(random.Below(t.Width));
        py[static_cast<size_t>(i)] = static_cast<int>(random.Below(t.Height));
    }
    const float w = static_cast<float>(t.Width), h = static_cast<float>(t.Height);
    // For 256×256, half the diagonal is about 181.02, so with mul 1 the scale is about 1.409. The
    // largest wrapped distance, sqrt(128² + 128²) ≈ 181, maps to about 255.
    const float scale = mul * (255.0f / (std::sqrt(w * w + h * h) * 0.5f));
    const int halfW = t.Width / 2, halfH = t.Height / 2;
    for (int y = 0; y < t.Height; ++y)
        for (int x = 0; x < t.Width; ++x) {
            float best = std::numeric_limits<float>::max();
            for (int i = 0; i < points; ++i) {
                int dx = std::abs(x - px[static_cast<size_t>(i)]);
                // Measures the shorter way around the wrap: for a width of 256, dx 200 becomes 56.
                if (dx > halfW) dx = t.Width - dx;
                int dy = std::abs(y - py[static_cast<size_t>(i)]);
                if (dy > halfH) dy = t.Height - dy;
                // Squared distances are compared so that only one square root is taken per pixel.
                const float d2 = static_cast<float>(dx) * static_cast<float>(dx) + static_cast<float>(dy) * static_cast<float>(dy);
                if (d2 < best) best = d2;
            }
            const int value = ColorKit::ByteTruncated(std::sqrt(best) * scale);
            LT::WriteValue(pixels, y * t.Width + x, value, ch, md);
        }
}

// The weight w is amount times 256, truncated: 0.5 gives 128, which puts value 200 over 100 at
// 150. Channel 0 blends the value into all three colour channels and makes the pixel opaque. Other
// channels blend only that channel. amount is not clamped here, so callers pass 0..1.
void TextureOps::MixValue(PixelArray& pixels, int index, int value, float amount, int ch) {
    const int w = Trunc(amount * 256.0f);
    uint32_t& p = pixels[static_cast<size_t>(index)];
    if (ch == 0) {
        auto mix = [&](int shift) { return (value * w + Ch(p, shift) * (256 - w)) >> 8; };
        p = LT::Pack(255, mix(16), mix(8), mix(0));
        return;
    }
    const int shift = LT::ChannelShift(ch);
    uint32_t next = WithChannel(p, shift, (Ch(p, shift) * (256 - w) + value * w) >> 8);
    // Writing a colour channel also makes the pixel opaque; writing alpha (channel 4) leaves the
    // other channels as they are.
    if (ch != 4) next |= 0xFF000000u;
    p = next;
}

// Uses the same 256-step weighting as MixValue on each colour channel. The alpha of argb is
// ignored and the result is always opaque.
void TextureOps::MixColor(PixelArray& pixels, int index, uint32_t argb, float amount) {
    const int w = Trunc(amount * 256.0f);
    uint32_t& p = pixels[static_cast<size_t>(index)];
    auto mix = [&](int shift) { return (Ch(argb, shift) * w + Ch(p, shift) * (256 - w)) >> 8; };
    p = LT::Pack(255, mix(16), mix(8), mix(0));
}

// Strength is clamped to 0..1. Uniform mode walks every pixel in order and blends in a random
// value or colour with weight strength, ignoring md. Otherwise it writes pixel count times
// strength random picks through WriteValue or WriteColor with mode md.
void TextureOps::Noise(LayeredTexture& t, int layer, float strength, bool uniform, bool singleColor, int seed,
                       int ch, int md) {
    PixelArray& pixels = t.GetLayer(layer);
    const float s = LT::Clamp01(strength);
    VeskRandom random(seed);
    const int count = static_cast<int>(pixels.size());
    // Red, green and blue are drawn in that order, each from the low byte of its own raw draw, so
    // the sequence of draws fixes the colours for a seed.
    auto drawColor = [&] {
        const uint32_t r = random.NextRaw() & 255u;
        const uint32_t g = random.NextRaw() & 255u;
        const uint32_t b = random.NextRaw() & 255u;
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    };
    if (uniform) {
        for (int i = 0; i < count; ++i) {
            if (singleColor) MixValue(pixels, i, static_cast<int>(random.NextRaw() & 255u), s, ch);
            else MixColor(pixels, i, drawColor(), s);
        }
        return;
    }
    // For 65536 pixels at strength 0.25 this makes 16384 writes. Picks can repeat, so fewer
    // distinct pixels may change.
    const int n = Trunc(static_cast<float>(count) * s);
    for (int k = 0; k < n; ++k) {
        const int index = static_cast<int>(random.Below(count));
        if (singleColor) LT::WriteValue(pixels, index, static_cast<int>(random.NextRaw() & 255u), ch, md);
        else LT::WriteColor(pixels, index, drawColor(), md);
    }
}

// value is clamped to 0..255. Channel 0 fills every pixel with opaque grey v, except that v = 0
// fills with 0, which is transparent black.
void TextureOps::Clear(LayeredTexture& t, int layer, int value, int ch) {
    PixelArray& pixels = t.GetLayer(layer);
    const int v = LT::Clamp255(value);
    if (ch == 0) {
        std::fill(pixels.begin(), pixels.end(), v == 0 ? 0u : LT::Pack(255, v, v, v));
        return;
    }
    const int shift = LT::ChannelShift(ch);
    for (uint32_t& p : pixels) {
        p = WithChannel(p, shift, v);
        if (ch != 4) p |= 0xFF000000u;
    }
}

namespace {
// The per-pixel loop of ChannelBinary with the function inlined.
template <class F>
void CombineLayers(LayeredTexture& t, int target, int source, int ch, F f) {
    // Both values of a pixel are read before it is written, so target and source may be the same
    // layer. The loop runs over dst.size().
    PixelArray& dst = t.GetLayer(target);
    const PixelArray& src = t.GetLayer(source);
    const size_t count = dst.size();
    if (ch == 0) {
        for (size_t i = 0; i < count; ++i) {
            const uint32_t d = dst[i], s = src[i];
            // Alpha is combined like any other channel; each result keeps its low 8 bits.
            dst[i] = (static_cast<uint32_t>(f(Ch(d, 24), Ch(s, 24))) & 255u) << 24 |
                     LT::Pack(0, f(Ch(d, 16), Ch(s, 16)), f(Ch(d, 8), Ch(s, 8)), f(Ch(d, 0), Ch(s, 0)));
        }
        return;
    }
    // A single channel gets a clamped result and the other three channels are kept. Alpha is not
    // forced to opaque here, unlike in Clear and MixValue.
    const int shift = LT::ChannelShift(ch);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t d = dst[i], s = src[i];
        dst[i] = WithChannel(d, shift, LT::Clamp255(f(Ch(d, shift), Ch(s, shift))));
    }
}
} // namespace

// Binds param as the third argument, so the callback is called as f(d, s, param) for each channel
// value.
void TextureOps::ChannelBinary(LayeredTexture& t, int target, int source, int ch, ChannelFunction f, int param) {
    CombineLayers(t, target, source, ch, [f, param](int d, int s) { return f(d, s, param); });
}

void TextureOps::Copy(LayeredTexture& t, int target, int source, int ch) {
    CombineLayers(t, target, source, ch, [](int d, int s) { return CopyFn(d, s, 0); });
}
void TextureOps::Add(LayeredTexture& t, int target, int source, int ch) {
    CombineLayers(t, target, source, ch, [](int d, int s) { return AddFn(d, s, 0); });
}
void TextureOps::Sub(LayeredTexture& t, int target, int source, int ch) {
    CombineLayers(t, target, source, ch, [](int d, int s) { return SubFn(d, s, 0); });
}
void TextureOps::Mul(LayeredTexture& t, int target, int source, int ch) {
    CombineLayers(t, target, source, ch, [](int d, int s) { return MulFn(d, s, 0); });
}
void TextureOps::NotNullCopy(LayeredTexture& t, int target, int source, int ch) {
    CombineLayers(t, target, source, ch, [](int d, int s) { return NotNullCopyFn(d, s, 0); });
}
// alpha is clamped to 0..1 and then scaled to the 0..256 weight used by MixFn, so 0.5 gives 128.
void TextureOps::Mix(LayeredTexture& t, int target, int source, float alpha, int ch) {
    const int m = Trunc(LT::Clamp01(alpha) * 256.0f);
    CombineLayers(t, target, source, ch, [m](int d, int s) { return MixFn(d, s, m); });
}
// Uses the source alpha as a weight out of 255. An alpha of 0 leaves the destination untouched,
// including its alpha; any other alpha writes an opaque result. For d = 0, s = 255 and a = 51 the
// channel becomes 51.
void TextureOps::AlphaMix(LayeredTexture& t, int target, int source) {
    PixelArray& dst = t.GetLayer(target);
    const PixelArray& src = t.GetLayer(source);
    for (size_t i = 0; i < dst.size(); ++i) {
        const uint32_t s = src[i];
        const int a = Ch(s, 24);
        if (a == 0) continue;
        const uint32_t d = dst[i];
        auto mix = [&](int shift) { return (Ch(d, shift) * (255 - a) + Ch(s, shift) * a) / 255; };
        dst[i] = LT::Pack(255, mix(16), mix(8), mix(0));
    }
}

// Brightens or darkens the destination by the slope of the source luminance: (right − left) +
// (down − up) over neighbours that wrap at the edges. Flat areas give a factor of 1. A difference
// of 40 with lightning 1 gives about 1.157. Alpha is kept.
void TextureOps::Shade(LayeredTexture& t, int target, int source, float lightning) {
    PixelArray& dst = t.GetLayer(target);
    const PixelArray& src = t.GetLayer(source);
    for (int y = 0; y < t.Height; ++y)
        for (int x = 0; x < t.Width; ++x) {
            const int l = Lum(src[static_cast<size_t>(t.WrapIndex(x - 1, y))]);
            const int r = Lum(src[static_cast<size_t>(t.WrapIndex(x + 1, y))]);
            const int u = Lum(src[static_cast<size_t>(t.WrapIndex(x, y - 1))]);
            const int d = Lum(src[static_cast<size_t>(t.WrapIndex(x, y + 1))]);
            const float factor = static_cast<float>((r - l) + (d - u)) * lightning / 255.0f + 1.0f;
            uint32_t& p = dst[static_cast<size_t>(y * t.Width + x)];
            auto shade = [&](int shift) { return ColorKit::ByteTruncated(static_cast<float>(Ch(p, shift)) * factor); };
            p = LT::Pack(Ch(p, 24), shade(16), shade(8), shade(0));
        }
}

// h, s and v all come out in 0..1, and grey (delta 0) gives h = 0. Hue is first computed in
// sixths: pure green gives 2, then 2/6 ≈ 0.333.
void TextureOps::RgbToHsv(int r, int g, int b, float& h, float& s, float& v) {
    const float rf = static_cast<float>(r) / 255.0f, gf = static_cast<float>(g) / 255.0f,
                bf = static_cast<float>(b) / 255.0f;
    const float mx = std::max(rf, std::max(gf, bf));
    const float mn = std::min(rf, std::min(gf, bf));
    v = mx;
    s = mx > 0.0f ? (mx - mn) / mx : 0.0f;
    const float delta = mx - mn;
    if (delta <= 0.0f) {
        h = 0.0f;
        return;
    }
    // Red is checked first, so ties go to the red sector. fmod can be negative when blue exceeds
    // green, and the later +1 fixes that.
    if (mx == rf) h = std::fmod((gf - bf) / delta, 6.0f);
    else if (mx == gf) h = (bf - rf) / delta + 2.0f;
    else h = (rf - gf) / delta + 4.0f;
    h /= 6.0f;
    if (h < 0.0f) h += 1.0f;
}

// rotate is in degrees and is added as a fraction of a turn; the floor wraps it into [0, 1), so h
// 0.9 plus 72 degrees becomes 0.1. sat scales saturation, clamped to 0..1. Value and alpha are
// kept.
void TextureOps::Hsv(LayeredTexture& t, int layer, float rotate, float sat) {
    PixelArray& pixels = t.GetLayer(layer);
    for (uint32_t& p : pixels) {
        float h, s, v;
        RgbToHsv(Ch(p, 16), Ch(p, 8), Ch(p, 0), h, s, v);
        h = rotate / 360.0f + h;
        h -= std::floor(h);
        s = Num::Clamp(sat * s, 0.0f, 1.0f);
        const Rgb8 rgb = HsvToRgb(h, s, v);
        p = LT::Pack(Ch(p, 24), rgb.R, rgb.G, rgb.B);
    }
}

void TextureOps::Brightness(LayeredTexture& t, int layer, float amount) {
    // 64-bit sum: a saturated amount must not overflow the addition.
    const int64_t k = Trunc(amount);
    // The amount is added to each colour channel and clamped to 0..255; alpha is kept.
    auto add = [&](int c) { return static_cast<int>(std::clamp<int64_t>(c + k, 0, 255)); };
    for (uint32_t& p : t.GetLayer(layer)) p = LT::Pack(Ch(p, 24), add(Ch(p, 16)), add(Ch(p, 8)), add(Ch(p, 0)));
}

// Stretches each colour channel around 128: c = 200 with amount 1.5 gives 236. Amount 0 gives 128
// everywhere, and a negative amount also inverts.
void TextureOps::Contrast(LayeredTexture& t, int layer, float amount) {
    auto stretch = [&](int c) {
        return std::clamp(Trunc(static_cast<float>(c - 128) * amount + 128.0f), 0, 255);
    };
    for (uint32_t& p : t.GetLayer(layer))
        p = LT::Pack(Ch(p, 24), stretch(Ch(p, 16)), stretch(Ch(p, 8)), stretch(Ch(p, 0)));
}

// Flips only the colour bits, so 0x40 becomes 0xBF; alpha is kept.
void TextureOps::Invert(LayeredTexture& t, int layer) {
    for (uint32_t& p : t.GetLayer(layer)) p = (p & 0xFF000000u) | (~p & 0x00FFFFFFu);
}

} // namespace Orvanti::Core::Textures::TextureStudio
