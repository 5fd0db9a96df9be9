/*
 * Tests for the twister source effect: sine and cosine table lookups, palette building, whole
 * rendered frames, flash, fallback when the parameter record is missing or foreign, image
 * textures, the default image loader, extreme parameter values, and serial versus parallel
 * rendering. Reference is a slow renderer that draws each column over every row. It reuses the
 * effect's own lookup functions and the palette the effect just built, so comparing frames tests
 * only the drawing arithmetic. Image tests inject a loader lambda that records each requested
 * path, so they can count how often each path is decoded.
 */
#include "effects/sources/twister/TwisterSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/SourceEffectTestContext.h"
#include "rendering/ParallelRender.h"

namespace TwisterSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::TwisterPalette;
using Orvanti::Core::Effects::Params::TwisterParams;
using Orvanti::Core::Effects::Params::TwisterTexture;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

// A null p is passed through unchanged, which ForeignOrMissingRecordDrawsDefaults relies on to
// render without any parameter record.
EffectContext Ctx(float time, const TwisterParams* p, float flash = 0.0f) {
    return SourceContext({.Time = time, .Params = Orvanti::Tests::ParamsOrNull(p), .Flash = flash},
                         UnsetFrameParams::None);
}

// Truncates toward zero for values that fit in an int. NaN fails both comparisons, and NaN or
// out-of-range values give INT_MIN, which later clamps turn into 0. For example, Trunc(-0.7f) is 0
// and Trunc(1e30f) is INT_MIN.
int Trunc(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
// Multiplies each RGB channel by f, truncates, clamps to 0..255 and forces alpha to opaque. For
// example, channel 200 with f 0.4 gives 80, and a NaN factor gives 0.
uint32_t Scaled(uint32_t c, float f) {
    auto ch = [&](int s) { return static_cast<uint32_t>(std::clamp(Trunc(static_cast<float>((c >> s) & 0xFF) * f), 0, 255)) << s; };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// The twister drawn column by column as described: background, then each column over all
// rows. Uses the effect's table lookups and palette (checked on their own below).
std::vector<uint32_t> Reference(const TwisterParams& p, float t, int W, int H, float flashLevel,
                                const std::array<uint32_t, 256>& pal, const std::vector<uint32_t>* image = nullptr,
                                int iw = 0, int ih = 0) {
    // These are the effect's own table lookups, so the reference rounds angles exactly as the
    // effect does.
    auto S = TwisterSourceEffect::LSin;
    auto C = TwisterSourceEffect::LCos;
    // Maps a 0..1 level to a byte by truncation, so BgB 0.05 gives 12.75, which becomes 12.
    auto byte = [](float x) { return std::clamp(Trunc(x * 255.0f), 0, 255); };
    std::vector<uint32_t> px(static_cast<size_t>(W) * H,
                             0xFF000000u | byte(p.BgR) << 16 | byte(p.BgG) << 8 | static_cast<uint32_t>(byte(p.BgB)));
    // A count of zero or less draws one column, and a count above eight is cut to eight, so 12
    // draws 8.
    const int n = p.TwisterCount <= 0 ? 1 : std::min(p.TwisterCount, 8);
    float F = p.Frequency, A = p.Amplitude;
    // In psychedelic mode, frequency and amplitude swing with slow sines of time at rates 0.3 and
    // 0.37, scaled by the LFO factors.
    if (p.PsychedelicMode) {
        F = F * (S(0.3f * t) * p.LfoFreqMod + 1);
        A = A * (S(0.37f * t) * p.LfoAmpMod + 1);
    }
    const float flash = flashLevel * p.FlashResponse;
    // Blending needs at least two columns; a single column simply overwrites the background.
    const bool additive = p.AdditiveBlend && n > 1;
    for (int i = 0; i < n; ++i) {
        // Columns sit symmetrically about the frame middle. With n 3, Spacing 0.2 and W 100, the
        // centres are 30, 50 and 70.
        const float centre = ((i - (n - 1) * 0.5f) * p.Spacing + 0.5f) * W;
        for (int y = 0; y < H; ++y) {
            // f runs from 0 on the top row to just under 1. Perspective moves the scale from
            // NearScale to FarScale and dims by DepthDimming as f grows.
            const float f = static_cast<float>(y) / H;
            float scale = 1, dim = 1;
            if (p.PerspectiveEnabled) { scale = p.NearScale + (p.FarScale - p.NearScale) * f; dim = 1 - f * p.DepthDimming; }
            // The twist angle makes F full turns down the frame, advances with time times Speed,
            // and shifts each column by PhaseOffset.
            float th = f * F * 6.2831855f + t * p.Speed + i * p.PhaseOffset;
            if (p.PsychedelicMode) th = th + S(f * p.WarpFrequency * 6.2831855f + 1.1f * t) * p.WarpAmplitude;
            // The ribbon's centre swings with the sine of the angle. Its brightness and half-width
            // follow the cosine mapped to 0..1, so the band narrows and darkens as its face turns
            // away.
            const float mid = S(th) * A * W * scale + centre;
            float shade = C(th) * 0.5f + 0.5f;
            float half = W * p.BaseWidth * shade * scale;
            if (p.PsychedelicMode && p.NonlinearWidth > 0.001f)
                half = ((1 - p.NonlinearWidth) + (S(3 * th) * 0.5f + 0.5f) * p.NonlinearWidth) * half;
            // Rows whose band is narrower than a pixel are skipped entirely, before any shading.
            if (half < 0.5f) continue;
            if (p.SecondHarmonic > 0.001f) shade = std::clamp(shade + C(2 * th) * p.SecondHarmonic * 0.5f, 0.0f, 1.0f);
            // Light is the ambient floor plus the highlight part, times the depth dimming, plus
            // flash, capped at 1. Any flash term of 1 or more therefore selects entry 255.
            const float light = std::min((shade * p.HighlightStrength * (1 - p.AmbientLight) + p.AmbientLight) * dim + flash, 1.0f);
            // The palette index is the truncation of light times 255; negative or NaN light gives
            // index 0.
            const uint32_t colour = pal[std::clamp(Trunc(light * 255), 0, 255)];
            const float left = mid - half;
            // The span is clipped to the frame: a left edge of -3.6 truncates to -3 and clamps to
            // 0. A span lying wholly outside leaves first greater than last.
            const int first = std::max(Trunc(left), 0), last = std::min(Trunc(mid + half), W - 1);
            if (first > last) continue;
            // u advances by du per pixel, running from 0 at the band's true left edge to 1 at its
            // right edge. Starting u at (first - left) keeps the texture phase when the left side
            // is clipped.
            const float du = half > 0.5f ? 1 / (2 * half) : 1;
            float u = (first - left) * du;
            // v depends only on the row and scroll, so a negative scroll gives negative v. For
            // stripes, fmod keeps the sign: v -0.3 gives fmod(-1.8, 1) = -0.8, which is below 0.5
            // and so draws at full brightness.
            const float v = f * p.TextureScale + t * p.TextureScroll;
            for (int x = first; x <= last; ++x, u = u + du) {
                uint32_t c = colour;
                // Eight checker cells per unit of u and v; the parity of the two floored cell
                // indices picks 0.4 or full brightness.
                if (p.TextureType == TwisterTexture::Checker)
                    c = Scaled(c, ((Trunc(std::floor(8 * u)) ^ Trunc(std::floor(8 * v))) & 1) ? 0.4f : 1.0f);
                else if (p.TextureType == TwisterTexture::Stripes)
                    c = Scaled(c, std::fmod(6 * v, 1.0f) < 0.5f ? 1.0f : 0.35f);
                else if (p.TextureType == TwisterTexture::Plasma)
                    c = Scaled(c, (S(6 * u + 1.5f * t) + S(6 * v * 0.7f + 1.1f * t) + S((6 * u + 6 * v) * 0.5f + 0.8f * t)) * 0.167f + 0.5f);
                else if (p.TextureType == TwisterTexture::Image && image && iw > 0) {
                    // The double modulo wraps negative coordinates into range: u -0.5 with iw 2
                    // gives Trunc -1, then -1 % 2 = -1, plus 2 = 1, and 1 % 2 = 1.
                    const int ix = ((Trunc(u * iw) % iw) + iw) % iw, iy = ((Trunc(v * ih) % ih) + ih) % ih;
                    const uint32_t tx = (*image)[static_cast<size_t>(iy * iw + ix)];
                    // Multiplies the channels and shifts right by 8, which divides by 256 rather
                    // than 255, so a white texel maps 255 to 254.
                    auto ch = [&](int s) { return ((((c >> s) & 0xFF) * ((tx >> s) & 0xFF)) >> 8) << s; };
                    c = 0xFF000000u | ch(16) | ch(8) | ch(0);
                }
                uint32_t& dst = px[static_cast<size_t>(y) * W + x];
                if (additive) {
                    // Additive mode sums each channel with what is already drawn and saturates at
                    // 255.
                    auto add = [&](int s) { return std::min(255u, ((dst >> s) & 0xFF) + ((c >> s) & 0xFF)) << s; };
                    c = 0xFF000000u | add(16) | add(8) | add(0);
                }
                dst = c;
            }
        }
    }
    return px;
}

} // namespace

// With 4096 entries per turn, one step is about 0.001534 radians. So -0.001 truncates to entry 0,
// while -0.0016 gives -1 and wraps to entry 4095. Entry 1024 is a quarter turn.
TEST(TwisterSourceEffectTest, TableLookupTruncatesAndWrapsTwelveBits) {
    const auto& s = TwisterSourceEffect::SinTable();
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_EQ(TwisterSourceEffect::LSin(-0.001f), s[0]);
    EXPECT_EQ(TwisterSourceEffect::LSin(-0.0016f), s[4095]);
    EXPECT_EQ(TwisterSourceEffect::LSin(std::nanf("")), 0.0f);
    EXPECT_EQ(TwisterSourceEffect::LCos(std::nanf("")), 1.0f);
    EXPECT_EQ(TwisterSourceEffect::LSin(1e30f), 0.0f);        // beyond int range: entry 0
    EXPECT_NEAR(TwisterSourceEffect::LSin(1.5707964f), 1.0f, 1e-5f);
    EXPECT_NEAR(s[1024], 1.0f, 1e-6f);
}

TEST(TwisterSourceEffectTest, PaletteEntriesWorkedByHand) {
    TwisterSourceEffect fx;
    struct Case { TwisterPalette palette; float hue; int index; uint32_t expected; };
    const Case cases[] = {
        {TwisterPalette::Copper, 0.0f, 255, 0xFFFFD872u},  // 1.4→1, 0.85→216, 0.45→114
        {TwisterPalette::Copper, 0.0f, 0, 0xFF000000u},
        {TwisterPalette::Fire, 0.0f, 85, 0xFFFF0000u},     // a = 1/3: red full, green 0
        {TwisterPalette::Ice, 0.0f, 255, 0xFFFFFFFFu},
        {TwisterPalette::Gradient, 0.0f, 255, 0xFF4C93FFu}, // hue 0.6, s 0.7: (0.3, 0.58, 1)
        {static_cast<TwisterPalette>(9), 0.0f, 255, 0xFF4C93FFu},
        {TwisterPalette::Fire, 0.5f, 85, 0xFFFF0000u},     // fire ignores the hue shift
    };
    for (const Case& c : cases) {
        fx.RebuildPalette(c.palette, c.hue);
        EXPECT_EQ(fx.PaletteColors[c.index], c.expected) << static_cast<int>(c.palette) << " " << c.index;
    }
    // A shift below 0.001 keeps the palette that was built; a larger one rebuilds it.
    fx.RebuildPalette(TwisterPalette::Rainbow, 0.2f);
    const auto before = fx.PaletteColors;
    fx.RebuildPalette(TwisterPalette::Rainbow, 0.2009f);
    EXPECT_EQ(fx.CachedHueShift, 0.2f);
    EXPECT_EQ(fx.PaletteColors, before);
    fx.RebuildPalette(TwisterPalette::Rainbow, 0.25f);
    EXPECT_NE(fx.PaletteColors, before);
    // Copper above the hue threshold: green and blue from the shifted grey, red half copper.
    fx.RebuildPalette(TwisterPalette::Copper, 0.5f);
    float r, g, b;
    // The grey level is the mean of copper's top channel levels, 1, 0.85 and 0.45, which is about
    // 0.767. It is turned into a colour with hue 0.5 and saturation 0.5.
    TwisterSourceEffect::HsvToRgb(0.5f, 0.5f, (1.0f + 0.85f + 0.45f) / 3.0f, r, g, b);
    EXPECT_EQ(fx.PaletteColors[255] & 0xFFFF, static_cast<uint32_t>(TwisterSourceEffect::ClampByte(g) << 8 | TwisterSourceEffect::ClampByte(b)));
    EXPECT_EQ((fx.PaletteColors[255] >> 16) & 0xFF, static_cast<uint32_t>(TwisterSourceEffect::ClampByte(0.5f * r + 0.5f)));
}

TEST(TwisterSourceEffectTest, MatchesColumnByColumnReference) {
    struct Case { const char* name; TwisterParams p; float t; float flash; };
    std::vector<Case> cases;
    cases.push_back({"defaults", {}, 0.7f, 0.0f});
    { TwisterParams p; p.TwisterCount = 1; cases.push_back({"one column overwrites", p, 1.3f, 0.0f}); }
    { TwisterParams p; p.TwisterCount = 0; p.PerspectiveEnabled = false; cases.push_back({"count 0 draws one", p, 2.0f, 0.0f}); }
    { TwisterParams p; p.TwisterCount = 12; p.Spacing = 0.1f; cases.push_back({"count 12 draws eight", p, 0.2f, 0.0f}); }
    { TwisterParams p; p.TextureType = TwisterTexture::Plasma; p.PsychedelicMode = true; p.Palette = TwisterPalette::Rainbow;
      cases.push_back({"psychedelic plasma", p, 3.1f, 0.3f}); }
    { TwisterParams p; p.TextureType = TwisterTexture::Checker; p.AdditiveBlend = false; p.Palette = TwisterPalette::Fire;
      cases.push_back({"checker", p, 0.4f, 0.0f}); }
    { TwisterParams p; p.TextureType = TwisterTexture::Stripes; p.TextureScroll = -0.5f; p.Palette = TwisterPalette::Neon;
      cases.push_back({"stripes negative v", p, 5.0f, 0.0f}); }
    { TwisterParams p; p.Amplitude = 0.6f; p.BaseWidth = 0.4f; cases.push_back({"spans clipped at the edges", p, 0.9f, 1.0f}); }
    for (const Case& c : cases) {
        TwisterSourceEffect fx;
        FrameBuffer fb(53, 31);
        fx.Render(Ctx(c.t, &c.p, c.flash), fb);
        // The reference takes the palette this render just built, since palettes are checked
        // separately above.
        const auto expected = Reference(c.p, c.t, 53, 31, c.flash, fx.PaletteColors);
        EXPECT_EQ(fb.Pixels, expected) << c.name;
    }
}

// With FlashResponse 2 and flash 1, the flash term alone is 2, so light caps at 1 and every drawn
// pixel is entry 255. One column and no perspective mean there is no blending or dimming.
TEST(TwisterSourceEffectTest, FlashAboveOneSelectsTopPaletteEntry) {
    TwisterParams p;
    p.TwisterCount = 1;
    p.PerspectiveEnabled = false;
    p.FlashResponse = 2.0f;
    TwisterSourceEffect fx;
    FrameBuffer fb(40, 20);
    fx.Render(Ctx(0.0f, &p, 1.0f), fb);
    const uint32_t top = fx.PaletteColors[255];
    const uint32_t bg = 0xFF00000Cu; // BgB 0.05 → 12
    for (uint32_t px : fb.Pixels) EXPECT_TRUE(px == top || px == bg) << std::hex << px;
}

// A defaults record, a null record and a record of another parameter type must all render
// identically.
TEST(TwisterSourceEffectTest, ForeignOrMissingRecordDrawsDefaults) {
    TwisterSourceEffect a, b, c;
    FrameBuffer fa(32, 24), fb(32, 24), fc(32, 24);
    const TwisterParams defaults;
    a.Render(Ctx(1.0f, &defaults), fa);
    b.Render(Ctx(1.0f, nullptr), fb);
    c.Render(EffectContext{.Time = 1.0f, .DeltaTime = 1.0f / 60,
                           .Params = Orvanti::Core::Effects::Params::MakeParams(Orvanti::Core::GlobalFrameParams{}),
                           .RaymarchQuality = 1, .ResolutionScale = 1}, fc);
    EXPECT_EQ(fa.Pixels, fb.Pixels);
    EXPECT_EQ(fa.Pixels, fc.Pixels);
}

TEST(TwisterSourceEffectTest, ImageTextureModulatesAndFailedPathIsNotRetried) {
    std::vector<std::string> requests;
    const std::vector<uint32_t> texels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    TwisterSourceEffect fx([&](const std::string& path) -> std::optional<DecodedImage> {
        requests.push_back(path);
        if (path == "good.png") return DecodedImage{2, 2, texels};
        if (path == "short.png") return DecodedImage{4, 4, texels}; // fewer pixels than stated
        if (path == "throws.png") throw std::runtime_error("decoder exploded");
        // Its width and pixel count agree, yet the test expects it to be refused like the other
        // bad paths.
        if (path == "huge.png") return DecodedImage{100000, 1, std::vector<uint32_t>(100000, 0xFFFFFFFFu)};
        return std::nullopt;
    });
    TwisterParams p;
    p.TextureType = TwisterTexture::Image;
    p.TextureFilePath = "good.png";
    FrameBuffer fb(48, 30);
    fx.Render(Ctx(0.6f, &p), fb);
    ASSERT_EQ(fx.CurrentImage().Width, 2);
    EXPECT_EQ(fb.Pixels, Reference(p, 0.6f, 48, 30, 0.0f, fx.PaletteColors, &texels, 2, 2));

    // Empty path keeps the loaded image; no new request.
    p.TextureFilePath = "";
    fx.Render(Ctx(0.6f, &p), fb);
    EXPECT_EQ(fx.CurrentImage().Width, 2);
    EXPECT_EQ(requests.size(), 1u);

    // A failing path drops the image, is asked for once, and draws the plain palette colour.
    for (const char* bad : {"missing.png", "throws.png", "huge.png", "short.png"}) {
        p.TextureFilePath = bad;
        // Each path renders three times, yet the recorded requests show each one only once.
        for (int i = 0; i < 3; ++i) fx.Render(Ctx(0.6f, &p), fb);
        EXPECT_EQ(fx.CurrentImage().Width, 0) << bad;
        EXPECT_TRUE(fx.CurrentImage().Pixels.empty()) << bad;
    }
    EXPECT_EQ(requests, (std::vector<std::string>{"good.png", "missing.png", "throws.png", "huge.png", "short.png"}));
    TwisterParams untextured = p;
    untextured.TextureType = TwisterTexture::None;
    EXPECT_EQ(fb.Pixels, Reference(untextured, 0.6f, 48, 30, 0.0f, fx.PaletteColors));

    // Past four other paths the least recently used is asked for again: "good.png" went
    // when "short.png" came, "missing.png" when "good.png" came back.
    p.TextureFilePath = "good.png";
    fx.Render(Ctx(0.6f, &p), fb);
    p.TextureFilePath = "missing.png";
    fx.Render(Ctx(0.6f, &p), fb);
    // Seven requests: the five above, "good.png" again and "missing.png" again.
    EXPECT_EQ(requests.size(), 7u);
}

TEST(TwisterSourceEffectTest, ClipsAlternatingBetweenImagesDecodeEachOnce) {
    std::vector<std::string> requests;
    const std::vector<uint32_t> red = {0xFFFF0000u}, blue = {0xFF0000FFu, 0xFF00FF00u};
    TwisterSourceEffect fx([&](const std::string& path) -> std::optional<DecodedImage> {
        requests.push_back(path);
        return path == "red.png" ? DecodedImage{1, 1, red} : DecodedImage{2, 1, blue};
    });
    TwisterParams p;
    p.TextureType = TwisterTexture::Image;
    FrameBuffer fb(24, 16);
    for (int frame = 0; frame < 6; ++frame) {
        const bool isRed = frame % 2 == 0;
        p.TextureFilePath = isRed ? "red.png" : "blue.png";
        fx.Render(Ctx(0.3f, &p), fb);
        EXPECT_EQ(fb.Pixels, Reference(p, 0.3f, 24, 16, 0.0f, fx.PaletteColors, isRed ? &red : &blue,
                                       isRed ? 1 : 2, 1))
            << frame;
    }
    // Six alternating frames need only two decodes, so both images stay cached at once.
    EXPECT_EQ(requests, (std::vector<std::string>{"red.png", "blue.png"}));
}

TEST(TwisterSourceEffectTest, DefaultLoaderGoesThroughAssetsAndCodecAndRefusesGarbageAndHugeSizes) {
    // The process id in the directory name keeps concurrent test processes apart.
    const auto dir = std::filesystem::temp_directory_path() / ("twister_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    // A 24-bit BMP: file header, 40-byte info header, rows of blue-green-red padded to 4 bytes.
    auto bmp = [](int32_t width, int32_t height, const std::string& rows) {
        std::string out = "BM";
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
        };
        // The total file size is the 54 header bytes plus the row data.
        put32(static_cast<uint32_t>(54 + rows.size()));
        put32(0);
        put32(54);
        put32(40);
        put32(static_cast<uint32_t>(width));
        put32(static_cast<uint32_t>(height));
        // The plane count and bits per pixel are two 16-bit fields, packed into one little-endian
        // 32-bit write.
        put32(1u | (24u << 16)); // one plane, 24 bits per pixel
        // Compression, image size, two resolutions and two colour counts are all zero.
        for (int i = 0; i < 6; ++i) put32(0);
        return out + rows;
    };
    // 2×1: red, then (10, 20, 30).
    auto image = LoadImageFromAssets(write("ok.bmp", bmp(2, 1, std::string("\x00\x00\xFF\x1E\x14\x0A\x00\x00", 8))));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->Width, 2);
    EXPECT_EQ(image->Height, 1);
    EXPECT_EQ(image->Pixels, (std::vector<uint32_t>{0xFFFF0000u, 0xFF0A141Eu}));
    EXPECT_FALSE(LoadImageFromAssets(write("bad.png", "not an image")).has_value());
    // A 20000 by 20000 header with no pixel data must be refused.
    EXPECT_FALSE(LoadImageFromAssets(write("huge.bmp", bmp(20000, 20000, ""))).has_value());
    EXPECT_FALSE(LoadImageFromAssets((dir / "absent.png").string()).has_value());
    EXPECT_FALSE(LoadImageFromAssets("").has_value());
    std::filesystem::remove_all(dir);
}

TEST(TwisterSourceEffectTest, HostileValuesNeitherCrashNorWriteOutside) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<TwisterParams> records;
    for (float v : {nan, inf, -inf, 1e30f, -1e30f}) {
        TwisterParams p;
        // A maximal count combines with NaN or infinite spacing and widths, so every span is
        // computed from non-finite numbers.
        p.TwisterCount = std::numeric_limits<int>::max();
        p.Spacing = p.BaseWidth = p.Amplitude = p.Frequency = p.Speed = v;
        p.HighlightStrength = p.AmbientLight = p.NearScale = p.TextureScale = p.BgR = v;
        p.TextureType = TwisterTexture::Checker;
        p.PsychedelicMode = true;
        p.WarpAmplitude = p.HueCycleSpeed = v;
        p.Palette = static_cast<TwisterPalette>(-7);
        records.push_back(p);
    }
    for (const TwisterParams& p : records) {
        TwisterSourceEffect fx;
        FrameBuffer fb(17, 9);
        fx.Render(Ctx(1.0f, &p), fb);
        // Each written pixel must stay opaque, whatever the arithmetic produced.
        for (uint32_t px : fb.Pixels) EXPECT_EQ(px >> 24, 0xFFu);
        // A zero-width buffer must render without crashing.
        FrameBuffer empty(0, 5);
        fx.Render(Ctx(1.0f, &p), empty);
    }
}

TEST(TwisterSourceEffectTest, SerialAndParallelRowsAgree) {
    TwisterParams p;
    p.TextureType = TwisterTexture::Plasma;
    p.PsychedelicMode = true;
    TwisterSourceEffect fx;
    FrameBuffer a(320, 200), b(320, 200);
    // exchange stores the previous flag so it can be restored afterwards, leaving the setting as
    // other tests expect.
    const bool was = Orvanti::Rendering::ParallelRender::UseParallel.exchange(false);
    fx.Render(Ctx(2.5f, &p), a);
    Orvanti::Rendering::ParallelRender::UseParallel = true;
    fx.Render(Ctx(2.5f, &p), b);
    Orvanti::Rendering::ParallelRender::UseParallel = was;
    EXPECT_EQ(a.Pixels, b.Pixels);
}

} // namespace TwisterSourceEffectTestFile
