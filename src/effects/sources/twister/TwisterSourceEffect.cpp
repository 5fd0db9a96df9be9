/*
 * Renders the twister. Render settles the instance caches first, then spreads RenderRows over row
 * ranges, sharing one read-only FrameConstants built for that call. RebuildPalette refills the
 * 256-entry palette, which is indexed by light level, only when the palette or the hue shift
 * moves. EnsureTextureLoaded picks the image that CurrentImage returns. Both must finish before
 * the rows run, because RenderRows is const and only reads them. Each row paints the background,
 * then draws every column as one horizontal span whose centre, half-width and light come from its
 * twist angle θ, using sine and cosine tables built once per process and shared by all instances.
 */
#include "effects/sources/twister/TwisterSourceEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/sources/PixelMath.h"
#include "rendering/ParallelRender.h"
#include "core/MathConstants.h"
#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::TwisterPalette;
using Core::Effects::Params::TwisterParams;
using Core::Effects::Params::TwisterTexture;
using Rendering::EffectContext;
using Rendering::FrameBuffer;

namespace {

using ::Orvanti::Core::Num::kTwoPi;
constexpr float kTableStep = 0.0015339808f;   // 2π / 4096
constexpr float kTableScale = 651.8986f;      // 4096 / 2π
// Upper bound on TwisterCount; Render clamps the column count into 1..kMaxColumns.
constexpr int kMaxColumns = 8;

// Entry i holds the sine and cosine of i × kTableStep, so the kTableSize entries cover one full
// turn.
struct Tables {
    std::array<float, TwisterSourceEffect::kTableSize> Sin{};
    std::array<float, TwisterSourceEffect::kTableSize> Cos{};
    Tables() {
        for (int i = 0; i < TwisterSourceEffect::kTableSize; ++i) {
            const float a = static_cast<float>(i) * kTableStep;
            Sin[i] = std::sin(a);
            Cos[i] = std::cos(a);
        }
    }
};
// Function-local static: built once, thread-safe on first use from two threads.
const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

// The low 12 bits of the truncated angle index: negative angles wrap, NaN and far-out
// angles (INT_MIN) read entry 0.
int TableIndex(float x) { return TruncOrMin(x * kTableScale) & (TwisterSourceEffect::kTableSize - 1); }

using Core::Num::Clamp01;

// Multiplies each of the three low channel bytes by factor, truncates and clamps it into 0..255,
// and rebuilds the word with PackOpaque; for example, red 200 with factor 0.4 becomes 80.
uint32_t Scale(uint32_t color, float factor) {
    const int r = TruncClamp(static_cast<float>((color >> 16) & 0xFF) * factor, 0, 255);
    const int g = TruncClamp(static_cast<float>((color >> 8) & 0xFF) * factor, 0, 255);
    const int b = TruncClamp(static_cast<float>(color & 0xFF) * factor, 0, 255);
    return PackOpaque(r, g, b);
}

} // namespace

// Values computed once per Render and read by every row range; P points at the parameters Render
// holds for the length of the call.
struct TwisterSourceEffect::FrameConstants {
    const TwisterParams* P;
    int W, H, Columns;
    float Time, F, A, Flash;
    bool Textured, Additive;
    uint32_t Background;
};

TwisterSourceEffect::TwisterSourceEffect() : TwisterSourceEffect(ImageLoader(&LoadImageFromAssets)) {}

TwisterSourceEffect::TwisterSourceEffect(ImageLoader imageLoader) : imageLoader_(std::move(imageLoader)) {
    // Building the tables here means the first Render does not pay for it.
    GetTables();
}

const std::array<float, TwisterSourceEffect::kTableSize>& TwisterSourceEffect::SinTable() { return GetTables().Sin; }
const std::array<float, TwisterSourceEffect::kTableSize>& TwisterSourceEffect::CosTable() { return GetTables().Cos; }
float TwisterSourceEffect::LSin(float x) { return GetTables().Sin[TableIndex(x)]; }
float TwisterSourceEffect::LCos(float x) { return GetTables().Cos[TableIndex(x)]; }

int TwisterSourceEffect::ClampByte(float x) { return ChannelByte(x); }

// Adds channel by channel and saturates each at 255; for example, red 200 + 100 gives 255. The top
// byte is set to 0xFF.
uint32_t TwisterSourceEffect::AddColors(uint32_t a, uint32_t b) {
    const uint32_t r = std::min(255u, ((a >> 16) & 0xFF) + ((b >> 16) & 0xFF));
    const uint32_t g = std::min(255u, ((a >> 8) & 0xFF) + ((b >> 8) & 0xFF));
    const uint32_t bl = std::min(255u, (a & 0xFF) + (b & 0xFF));
    return 0xFF000000u | (r << 16) | (g << 8) | bl;
}

void TwisterSourceEffect::HsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
    Sources::HsvToRgb(h, s, v, r, g, b);
}

// Entry i is the colour for brightness a = i / 255. The palette number must match exactly, while
// the hue shift may drift by less than 0.001. CachedPalette starts at -1, so the first call always
// builds.
void TwisterSourceEffect::RebuildPalette(TwisterPalette palette, float hueShift) {
    const int number = static_cast<int>(palette);
    if (number == CachedPalette && std::fabs(hueShift - CachedHueShift) < 0.001f) return;
    CachedPalette = number;
    CachedHueShift = hueShift;
    for (int i = 0; i < 256; ++i) {
        const float a = static_cast<float>(i) / 255.0f;
        float r = 0, g = 0, b = 0;
        switch (palette) {
        case TwisterPalette::Fire:
            r = Clamp01(3 * a); g = Clamp01(3 * a - 1); b = Clamp01(3 * a - 2);
            break;
        case TwisterPalette::Ice:
            r = Clamp01(2 * a - 1); g = Clamp01(2 * a - 0.5f); b = Clamp01(1.5f * a);
            break;
        case TwisterPalette::Neon:
            HsvToRgb(std::fmod(hueShift + 0.8f, 1.0f), 1 - 0.3f * a, a, r, g, b);
            break;
        case TwisterPalette::Rainbow:
            HsvToRgb(std::fmod(0.8f * a + hueShift, 1.0f), 0.9f, 0.8f * a + 0.2f, r, g, b);
            break;
        case TwisterPalette::Copper: {
            r = Clamp01(1.4f * a); g = Clamp01(0.85f * a); b = Clamp01(0.45f * a);
            // With a hue shift, the copper ramp is tinted. The red keeps half the copper red and
            // half the hue's red, and green and blue come from that hue at the copper's mean
            // brightness; at a = 1 that is (1 + 0.85 + 0.45) / 3 ≈ 0.767.
            if (hueShift > 0.001f) {
                const float copperRed = r;
                float rs = 0, gs = 0, bs = 0;
                HsvToRgb(std::fmod(hueShift, 1.0f), 0.5f, (r + g + b) / 3.0f, rs, gs, bs);
                r = 0.5f * rs + 0.5f * copperRed;
                g = gs;
                b = bs;
            }
            break;
        }
        default: // Gradient and any number outside 1..5
            HsvToRgb(std::fmod(hueShift + 0.6f, 1.0f), 0.7f, a, r, g, b);
            break;
        }
        PaletteColors[i] = PackOpaque(ClampByte(r), ClampByte(g), ClampByte(b));
    }
}

uint32_t TwisterSourceEffect::SampleImage(uint32_t color, float u, float v) const {
    const Image& image = CurrentImage();
    const int w = image.Width, h = image.Height;
    if (w <= 0 || h <= 0) return color;
    // Remainders keep the dividend's sign, so negative coordinates wrap as well.
    const int x = ((TruncOrMin(u * static_cast<float>(w)) % w) + w) % w;
    const int y = ((TruncOrMin(v * static_cast<float>(h)) % h) + h) % h;
    const uint32_t t = image.Pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    // The product is shifted right by 8, so a white texel gives 255 × 255 >> 8 = 254, slightly
    // under the input.
    const uint32_t r = (((color >> 16) & 0xFF) * ((t >> 16) & 0xFF)) >> 8;
    const uint32_t g = (((color >> 8) & 0xFF) * ((t >> 8) & 0xFF)) >> 8;
    const uint32_t b = ((color & 0xFF) * (t & 0xFF)) >> 8;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Checker makes 8 cells per texture unit, with odd cells at 0.4. Stripes makes 6 bands per unit of
// v. Plasma moves with time. Image samples the current image. None and any other value return the
// colour as given.
uint32_t TwisterSourceEffect::ModulateTexture(uint32_t color, float u, float v, TwisterTexture texture,
                                              float time) const {
    switch (texture) {
    case TwisterTexture::Checker: {
        // Flooring before truncation puts u = -0.05 in cell -1 rather than 0, so the checker keeps
        // alternating across zero.
        const int cu = TruncOrMin(std::floor(8.0f * u));
        const int cv = TruncOrMin(std::floor(8.0f * v));
        return Scale(color, ((cu ^ cv) & 1) != 0 ? 0.4f : 1.0f);
    }
    case TwisterTexture::Stripes:
        // The lower half of each sixth of v stays full, and the upper half is dimmed to 0.35.
        return Scale(color, std::fmod(6.0f * v, 1.0f) < 0.5f ? 1.0f : 0.35f);
    case TwisterTexture::Plasma: {
        // Each LSin lies in -1..1, so the sum times 0.167 stays within about ±0.5, and adding 0.5
        // keeps the factor near 0..1.
        const float factor = (LSin(6.0f * u + 1.5f * time) + LSin(6.0f * v * 0.7f + 1.1f * time) +
                              LSin((6.0f * u + 6.0f * v) * 0.5f + 0.8f * time)) * 0.167f + 0.5f;
        return Scale(color, factor);
    }
    case TwisterTexture::Image:
        // No pixels means no image was selected or its load failed, and the span is drawn
        // untextured.
        return CurrentImage().Pixels.empty() ? color : SampleImage(color, u, v);
    default:
        return color;
    }
}

const TwisterSourceEffect::Image& TwisterSourceEffect::CurrentImage() const {
    // A shared empty image, so callers never test for null.
    static const Image none{};
    return currentImage_ ? *currentImage_ : none;
}

// Returns early when the path is empty or already current. A path in the cache is reused even if
// it failed earlier. A new path gets a cache slot, and CurrentImage points at it before loading
// starts.
void TwisterSourceEffect::EnsureTextureLoaded(const std::string& path) {
    if (path.empty() || (currentImage_ && path == currentPath_)) return;
    currentPath_ = path;
    if (const Image* known = images_.Find(path)) {
        currentImage_ = known;
        return;
    }
    bool added = false;
    Image& slot = images_.Acquire(path, added);
    // Cleared first, so each early return below leaves this path recorded with no pixels.
    slot = Image{};
    currentImage_ = &slot;
    // Without a loader, the path stays an empty image.
    if (!imageLoader_) return;
    std::optional<DecodedImage> image;
    try {
        image = imageLoader_(path);
    } catch (...) {
        return; // any failure is the absence of an image
    }
    // Any loader's result is held to the codec's caps and must match its stated size.
    if (!image || image->Width <= 0 || image->Height <= 0 || image->Width > Platform::ImageCodec::kMaxSide ||
        image->Height > Platform::ImageCodec::kMaxSide ||
        int64_t{image->Width} * image->Height > Platform::ImageCodec::kMaxPixels ||
        image->Pixels.size() != static_cast<size_t>(image->Width) * static_cast<size_t>(image->Height))
        return;
    // Pixels move into the slot only after every check has passed.
    slot.Pixels = std::move(image->Pixels);
    slot.Width = image->Width;
    slot.Height = image->Height;
}

void TwisterSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const TwisterParams& p = context.ParamsOrDefault<TwisterParams>();
    const float t = context.Time;

    // In psychedelic mode the hue shift grows with time; at 60 frames per second with speed 0.3 it
    // moves 0.005 a frame, above the 0.001 tolerance, so the palette is rebuilt every frame.
    RebuildPalette(p.Palette, p.PsychedelicMode ? t * p.HueCycleSpeed : 0.0f);
    if (p.TextureType == TwisterTexture::Image) EnsureTextureLoaded(p.TextureFilePath);
    // The caches above are brought up to date even when there is nothing to draw.
    if (target.Width <= 0 || target.Height <= 0) return;

    FrameConstants k{};
    k.P = &p;
    k.W = target.Width;
    k.H = target.Height;
    k.Time = t;
    k.Background = PackOpaque(ClampByte(p.BgR), ClampByte(p.BgG), ClampByte(p.BgB));
    // For example, -2 gives 1 column and 12 gives 8.
    k.Columns = p.TwisterCount <= 0 ? 1 : std::min(p.TwisterCount, kMaxColumns);
    k.F = p.Frequency;
    k.A = p.Amplitude;
    if (p.PsychedelicMode) {
        // Slow modulation: with LfoFreqMod 0.3, a frequency of 4 swings between 2.8 and 5.2.
        k.F = k.F * (LSin(0.3f * t) * p.LfoFreqMod + 1.0f);
        k.A = k.A * (LSin(0.37f * t) * p.LfoAmpMod + 1.0f);
    }
    // The flash is added to every column's light in RenderRows.
    k.Flash = context.State.FlashIntensity * p.FlashResponse;
    k.Textured = p.TextureType != TwisterTexture::None;
    // Additive blending needs a second column; with one column, the plain fill path can still
    // apply.
    k.Additive = p.AdditiveBlend && k.Columns > 1;

    // Each row's columns are drawn in column order, so splitting by rows keeps the picture.
    Rendering::ParallelRender::RowRanges(k.H, [&](int y0, int y1) { RenderRows(k, target, y0, y1); });
}

// Writes rows y0 up to y1 - 1 only, and reads nothing written by other rows, so ranges can run at
// the same time.
void TwisterSourceEffect::RenderRows(const FrameConstants& k, FrameBuffer& target, int y0, int y1) const {
    const TwisterParams& p = *k.P;
    const float W = static_cast<float>(k.W);
    const float t = k.Time;
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = target.Row(y);
        // The background is laid first, so columns draw over it and additive columns add onto it.
        std::fill(row, row + k.W, k.Background);

        // f runs from 0 at the top row to just under 1 at the bottom.
        const float f = static_cast<float>(y) / static_cast<float>(k.H);
        float scale = 1.0f, dim = 1.0f;
        if (p.PerspectiveEnabled) {
            // With the defaults at f = 0.5, the scale is 1.2 + (0.4 - 1.2) × 0.5 = 0.8 and the
            // dimming is 1 - 0.5 × 0.4 = 0.8.
            scale = p.NearScale + (p.FarScale - p.NearScale) * f;
            dim = 1.0f - f * p.DepthDimming;
        }
        const float warp = p.PsychedelicMode ? LSin(f * p.WarpFrequency * kTwoPi + 1.1f * t) * p.WarpAmplitude : 0.0f;
        // One texture v per row, shared by all its columns and scrolling with time.
        const float v = f * p.TextureScale + t * p.TextureScroll;

        for (int i = 0; i < k.Columns; ++i) {
            const float fi = static_cast<float>(i);
            // Columns sit symmetrically about the frame middle; with 3 columns, spacing 0.25 and W
            // = 400, the centres are 100, 200 and 300.
            const float centre = ((fi - static_cast<float>(k.Columns - 1) * 0.5f) * p.Spacing + 0.5f) * W;
            // The angle turns F times over the frame height, advances with time, and is offset per
            // column.
            float theta = f * k.F * kTwoPi + t * p.Speed + fi * p.PhaseOffset;
            if (p.PsychedelicMode) theta = theta + warp;

            const float mid = LSin(theta) * k.A * W * scale + centre;
            // The shade runs 0..1 with cos θ, and the half-width is proportional to it, so the
            // span shrinks to nothing at cos θ = -1. With BaseWidth 0.15, W = 400, shade 1 and
            // scale 1, half = 60.
            float shade = LCos(theta) * 0.5f + 0.5f;
            float half = W * p.BaseWidth * shade * scale;
            if (p.PsychedelicMode && p.NonlinearWidth > 0.001f)
                half = ((1.0f - p.NonlinearWidth) + (LSin(3.0f * theta) * 0.5f + 0.5f) * p.NonlinearWidth) * half;
            if (!(half >= 0.5f)) continue; // edge-on (NaN included)
            // Applied after the width is fixed, so the second harmonic changes lighting only.
            if (p.SecondHarmonic > 0.001f) shade = Clamp01(shade + LCos(2.0f * theta) * p.SecondHarmonic * 0.5f);

            // Ambient floor plus highlight, dimmed with depth, plus flash, capped at 1. For
            // example, shade 1, the defaults and no dimming or flash give 0.6 × 0.85 + 0.15 =
            // 0.66, which is palette entry 168.
            const float light = std::min((shade * p.HighlightStrength * (1.0f - p.AmbientLight) + p.AmbientLight) * dim + k.Flash, 1.0f);
            const uint32_t colour = PaletteColors[TruncClamp(light * 255.0f, 0, 255)];

            const float left = mid - half;
            // The span is clipped to the row. A span entirely off one side ends with first > last
            // and is skipped.
            int first = TruncOrMin(left);
            if (first < 0) first = 0;
            int last = TruncOrMin(mid + half);
            if (last >= k.W) last = k.W - 1;
            if (first > last) continue;

            // A plain opaque span needs no per-pixel work.
            if (!k.Textured && !k.Additive) {
                std::fill(row + first, row + last + 1, colour);
                continue;
            }
            // u runs 0..1 across the full span width 2 × half; for example, half 60 gives du =
            // 1/120. It starts at the first pixel's offset from the left edge, so a clipped span
            // begins part-way into the texture.
            const float du = half > 0.5f ? 1.0f / (2.0f * half) : 1.0f;
            float u = (static_cast<float>(first) - left) * du;
            for (int x = first; x <= last; ++x) {
                uint32_t c = k.Textured ? ModulateTexture(colour, u, v, p.TextureType, t) : colour;
                // Adds onto what the row already holds: the background or earlier columns.
                if (k.Additive) c = AddColors(row[x], c);
                row[x] = c;
                u = u + du;
            }
        }
    }
}

} // namespace Orvanti::Effects::Sources
