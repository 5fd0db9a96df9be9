// Particle field: counts, hand-worked footprints and colours, placement of the patterns,
// saturation, clipping at the edges and hostile records.
#include "core/json/TimelineJsonContext.h"
#include "effects/sources/particles/ParticleSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "effects/sources/twister/TwisterParams.h"
#include "support/TestNumbers.h"

namespace ParticleSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

using TestNumbers::kNaN;

// One white particle (index 0) at the centre of a 200×200 frame, where one size unit is one pixel.
ParticleParams OneWhiteParticle(ParticleShape shape, float size, float falloff) {
    // Spread, wobble and hue speed at zero keep index 0 where Footprint expects it, at (100, 100)
    // of the default frame. Saturation 0 with brightness 1 makes every channel equal, so the blue
    // byte Footprint reads stands for the whole weight.
    ParticleParams p;
    p.MaxParticles = 1;
    p.Spread = 0.0f;
    p.WobbleAmount = 0.0f;
    p.Shape = shape;
    p.Size = size;
    p.GlowFalloff = falloff;
    p.Saturation = 0.0f;
    p.Brightness = 1.0f;
    p.HueSpeed = 0.0f;
    return p;
}

// Fills the target with clear before rendering, so a test can tell which pixels the effect never
// wrote. A new effect per call means no state carries between renders. The 200×200 default matches
// the centre that Footprint subtracts.
FrameBuffer Render(const ParticleParams& p, int w = 200, int h = 200, float time = 0.0f, float flash = 0.0f,
                   uint32_t clear = 0) {
    FrameBuffer fb(w, h);
    fb.Pixels.assign(fb.Pixels.size(), clear);
    ParticleSourceEffect effect;
    effect.Render(SourceContext({.Time = time, .Params = MakeParams(p), .Flash = flash}, UnsetFrameParams::None), fb);
    return fb;
}

// Blue channel by offset from the centre pixel (100, 100), for every touched pixel.
std::map<std::pair<int, int>, int> Footprint(const FrameBuffer& fb) {
    // Keys every non-zero pixel by its offset from (100, 100) and keeps its low (blue) byte. An
    // opaque black pixel, 0xFF000000, is non-zero, so it shows up with value 0. The result only
    // makes sense for a default-sized frame cleared to 0.
    std::map<std::pair<int, int>, int> out;
    for (int y = 0; y < fb.Height; ++y)
        for (int x = 0; x < fb.Width; ++x)
            if (fb.Pixels[size_t(y) * fb.Width + x] != 0) out[{x - 100, y - 100}] = fb.Pixels[size_t(y) * fb.Width + x] & 0xFF;
    return out;
}

} // namespace

// ParticleCount clamps the rate to 0..1. NaN rates and non-positive maxima give no particles, and
// the result is capped at kMaxDrawnParticles. For example, 1000 × 0.3333 = 333.3 gives 333.
// Truncating the double 3039.99996 would give 3039, so the first case pins the multiplication to
// float.
TEST(ParticleSourceEffectTest, CountIsMaxTimesClampedRateInFloat) {
    struct Case { int32_t max; float rate; int32_t expected; };
    const Case cases[] = {
        {6400, 0.475f, 3040},  // 3039.99996 in double, 3040 once the product is a float
        {3200, 1.0f, 3200},
        {3200, 2.0f, 3200},
        {3200, -0.5f, 0},
        {3200, 0.0f, 0},
        {0, 1.0f, 0},
        {-100, 1.0f, 0},
        {3200, kNaN, 0},
        {1000, 0.3333f, 333},
        {std::numeric_limits<int32_t>::max(), 1.0f, ParticleSourceEffect::kMaxDrawnParticles},
    };
    for (const Case& c : cases) {
        ParticleParams p;
        p.MaxParticles = c.max;
        p.SpawnRate = c.rate;
        EXPECT_EQ(ParticleSourceEffect::ParticleCount(p), c.expected) << c.max << " x " << c.rate;
    }
}

// Each pair yields zero particles, and the 0x12345678 fill must survive everywhere. So with
// nothing to draw, the effect leaves the target alone instead of clearing it.
TEST(ParticleSourceEffectTest, NoParticlesLeaveTheTargetUnchanged) {
    for (auto [max, rate] : {std::pair{0, 1.0f}, std::pair{-5, 1.0f}, std::pair{3200, 0.0f}, std::pair{3200, -1.0f}}) {
        ParticleParams p;
        p.MaxParticles = max;
        p.SpawnRate = rate;
        const FrameBuffer fb = Render(p, 64, 48, 1.0f, 0.0f, 0x12345678u);
        for (uint32_t px : fb.Pixels) ASSERT_EQ(px, 0x12345678u);
    }
}

// Hand-worked footprints: {dx, dy} → 255 × weight truncated.
TEST(ParticleSourceEffectTest, ShapeFootprintsAndGlowFalloff) {
    using F = std::map<std::pair<int, int>, int>;
    // Weights are read as 255 × weight, truncated. The cross arms at falloff 0.55 give 140.25 →
    // 140, and the diagonal at 0.45 × 0.55 = 0.2475 gives 63.1 → 63. StreakLength matters only for
    // the streak cases.
    struct Case { const char* name; ParticleShape shape; float size; float falloff; float streak; F expected; };
    const Case cases[] = {
        {"point ignores size", ParticleShape::Point, 10.0f, 0.5f, 3.0f, F{{{0, 0}, 255}}},
        {"cross: arms at falloff, one diagonal at 0.45 falloff", ParticleShape::Cross, 10.0f, 0.55f, 3.0f,
         F{{{0, 0}, 255}, {{1, 0}, 140}, {{-1, 0}, 140}, {{0, 1}, 140}, {{0, -1}, 140}, {{1, 1}, 63}, {{-1, -1}, 63}}},
        {"ring of radius 2: 1.5 <= d <= 2.5", ParticleShape::Ring, 2.0f, 0.5f, 3.0f,
         F{{{2, 0}, 255}, {{-2, 0}, 255}, {{0, 2}, 255}, {{0, -2}, 255},
           {{2, 1}, 194}, {{2, -1}, 194}, {{-2, 1}, 194}, {{-2, -1}, 194},
           {{1, 2}, 194}, {{-1, 2}, 194}, {{1, -2}, 194}, {{-1, -2}, 194}}},
        {"ring never below radius 2", ParticleShape::Ring, 0.4f, 0.0f, 3.0f,
         F{{{2, 0}, 255}, {{-2, 0}, 255}, {{0, 2}, 255}, {{0, -2}, 255},
           {{2, 1}, 255}, {{2, -1}, 255}, {{-2, 1}, 255}, {{-2, -1}, 255},
           {{1, 2}, 255}, {{-1, 2}, 255}, {{1, -2}, 255}, {{-1, -2}, 255}}},
        {"streak of 5 along angle 0, size ignored", ParticleShape::Streak, 10.0f, 0.5f, 5.0f,
         F{{{-2, 0}, 169}, {{-1, 0}, 212}, {{0, 0}, 255}, {{1, 0}, 212}, {{2, 0}, 169}}},
        {"streak under 1.5 pixels is one full pixel", ParticleShape::Streak, 10.0f, 0.5f, 1.4f, F{{{0, 0}, 255}}},
        {"star of radius 2: five arms, centre five times", ParticleShape::Star, 2.0f, 0.5f, 3.0f,
         F{{{0, 0}, 255}, {{1, 0}, 212}, {{2, 0}, 169}, {{0, 1}, 169}, {{-1, 1}, 169}, {{-1, -1}, 169},
           {{0, -1}, 169}}},
    };
    // Comparing whole maps fails on any extra touched pixel as well as on a wrong weight.
    for (const Case& c : cases) {
        ParticleParams p = OneWhiteParticle(c.shape, c.size, c.falloff);
        p.StreakLength = c.streak;
        EXPECT_EQ(Footprint(Render(p)), c.expected) << c.name;
    }
}

TEST(ParticleSourceEffectTest, AreaShapesCoverTheirOutlineWithFalloff) {
    struct Case { ParticleShape shape; float size; size_t pixels; std::pair<int, int> probe; int probeValue; };
    const Case cases[] = {
        // n = 2, e = 2.5: the 5×5 square without its corners; (2, 1) is 1 − 0.5 × √5 / 2.5
        {ParticleShape::Circle, 2.0f, 21, {2, 1}, 140},
        {ParticleShape::Circle, 0.2f, 9, {1, 1}, 134},   // never below n = 1: 1 − 0.5 × √2 / 1.5
        // size / 2 = 2: the whole 5×5 square; (2, 2) is 1 − 0.5 × 2 / 3
        {ParticleShape::Square, 4.0f, 25, {2, 2}, 169},
        {ParticleShape::Square, 0.5f, 1, {0, 0}, 255},   // n = 0: one pixel
        // |dx| + |dy| <= 2.5: 13 pixels; (1, 1) is 1 − 0.5 × 2 / 3
        {ParticleShape::Diamond, 2.0f, 13, {1, 1}, 169},
    };
    // For the first circle probe, √5 / 2.5 = 0.894, so 1 − 0.447 = 0.553, and 255 × 0.553 = 140.96
    // truncates to 140.
    for (const Case& c : cases) {
        const auto fp = Footprint(Render(OneWhiteParticle(c.shape, c.size, 0.5f)));
        EXPECT_EQ(fp.size(), c.pixels) << int(c.shape) << " size " << c.size;
        // The centre sits at zero distance, so every area shape gives it the full 255.
        EXPECT_EQ(fp.at({0, 0}), 255);
        EXPECT_EQ(fp.at(c.probe), c.probeValue) << int(c.shape);
    }
    // Without falloff every listed pixel is at full weight.
    for (ParticleShape s : {ParticleShape::Circle, ParticleShape::Ring, ParticleShape::Star, ParticleShape::Streak,
                            ParticleShape::Square, ParticleShape::Diamond})
        for (const auto& [at, value] : Footprint(Render(OneWhiteParticle(s, 6.0f, 0.0f))))
            EXPECT_EQ(value, 255) << int(s) << " at " << at.first << "," << at.second;
}

// Pixel (101, 101) is offset (1, 1), on the drawn diagonal, and at falloff 0 it comes out opaque
// black rather than empty. Pixel (101, 99) is offset (1, −1), the diagonal the cross leaves out.
TEST(ParticleSourceEffectTest, ZeroWeightArmsStillMakeTheLayerOpaque) {
    // A falloff-0 cross on a transparent layer: white centre, black but opaque arms.
    const FrameBuffer fb = Render(OneWhiteParticle(ParticleShape::Cross, 1.0f, 0.0f));
    EXPECT_EQ(fb.Pixels[100 * 200 + 100], 0xFFFFFFFFu);
    EXPECT_EQ(fb.Pixels[100 * 200 + 101], 0xFF000000u);
    EXPECT_EQ(fb.Pixels[101 * 200 + 101], 0xFF000000u);
    EXPECT_EQ(fb.Pixels[99 * 200 + 101], 0x00000000u); // the other diagonal stays empty
}

TEST(ParticleSourceEffectTest, OverlappingParticlesAddAndSaturate) {
    // Ten grey particles on one pixel: 10 × 25 adds to 250; 10 × 51 saturates at 255.
    for (auto [brightness, expected] : {std::pair{0.1f, 250u}, std::pair{0.2f, 255u}}) {
        // All ten particles share the one white point at the centre. At brightness 0.1, 255 × 0.1
        // = 25.5 truncates to 25 per particle before the sum.
        ParticleParams p = OneWhiteParticle(ParticleShape::Point, 1.0f, 0.0f);
        p.MaxParticles = 10;
        p.Brightness = brightness;
        const FrameBuffer fb = Render(p, 200, 200, 0.0f, 0.0f, 0x00000000u);
        // Saturation 0 keeps the three channels equal, and alpha is written as 0xFF.
        EXPECT_EQ(fb.Pixels[100 * 200 + 100], 0xFF000000u | expected << 16 | expected << 8 | expected);
    }
}

// ComputePosition returns index 0's offset from the centre and its heading. Every case uses
// default params apart from distribution, wobble and gravity. For the polar wobble, √(0.0324 +
// 0.0025) = 0.18682, plus 0.0132 gives 0.20002, and atan2(0.05, 0.18) ≈ 0.2709.
TEST(ParticleSourceEffectTest, PlacementOfThePatternsByHand) {
    struct Case { const char* name; ParticleDistribution d; float wobble; float time; float gravity; float x, y, a; };
    const float s1 = std::sin(1.0f), s15 = std::sin(1.5f);
    const Case cases[] = {
        {"rings, index 0 at t 0", ParticleDistribution::Rings, 0.0f, 0.0f, 0.0f, 0.18f, 0.0f, 0.0f},
        // wobble: y += 0.05; polar: ρ' = √(0.18² + 0.05²) + 0.06 × 0.22, angle atan2(0.05, 0.18)
        {"rings with polar wobble", ParticleDistribution::Rings, 1.0f, 0.0f, 0.0f,
         0.2000153f * std::cos(0.2709468f), 0.2000153f * std::sin(0.2709468f), 0.0f},
        {"unknown pattern: rings without polar wobble", static_cast<ParticleDistribution>(9), 1.0f, 0.0f, 0.0f,
         0.18f, 0.05f, 0.0f},
        {"disc at r1 0 sits at the centre", ParticleDistribution::Disc, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.3f},
        {"explosion after 1 s: u = 0.3", ParticleDistribution::Explosion, 0.0f, 1.0f, 0.0f, 0.135f, 0.0f, 0.0f},
        // u = 0.5: x = 0.15 × −0.5, y = −0.2 + 0.5 × 1 × 0.25
        {"fountain with gravity", ParticleDistribution::Fountain, 0.0f, 1.0f, 1.0f, -0.075f, -0.075f, -2.3561945f},
        {"lissajous after 1 s", ParticleDistribution::Lissajous, 0.0f, 1.0f, 0.0f, 0.35f * s1, 0.35f * s15, 1.0f},
    };
    // The fountain heading −2.3561945 is −3π/4, the direction of its own position (−0.075,
    // −0.075).
    for (const Case& c : cases) {
        ParticleParams p;
        p.Distribution = c.d;
        p.WobbleAmount = c.wobble;
        p.Gravity = c.gravity;
        const auto at = ParticleSourceEffect::ComputePosition(p, 0, c.time);
        EXPECT_NEAR(at.X, c.x, 1e-5f) << c.name;
        EXPECT_NEAR(at.Y, c.y, 1e-5f) << c.name;
        EXPECT_NEAR(at.Angle, c.a, 1e-5f) << c.name;
    }
    // Spiral: index 4 of three arms is on arm 1; r1 = frac(1.37 × 4 × 0.6180339).
    ParticleParams spiral;
    spiral.Distribution = ParticleDistribution::Spiral;
    spiral.WobbleAmount = 0.0f;
    // 4 × 0.6180339 = 2.4721356, and 1.37 times that is 3.38683, so r1 ≈ 0.38683. The angle is
    // then about 2.0944 + 2.4305 = 4.525, and the radius 0.4 × r1 ≈ 0.1547. The angle, near 4.5,
    // gets the looser tolerance.
    const float phase = 4.0f * 0.6180339f, r1 = 1.37f * phase - std::floor(1.37f * phase);
    const auto at = ParticleSourceEffect::ComputePosition(spiral, 4, 0.0f);
    EXPECT_NEAR(at.Angle, 6.2831855f / 3.0f + 6.2831855f * r1, 1e-4f);
    EXPECT_NEAR(std::hypot(at.X, at.Y), 0.4f * r1, 1e-5f);
    // Turbulence and attraction act on every pattern; attraction 1 keeps 70 % of the offset.
    ParticleParams pulled;
    pulled.WobbleAmount = 0.0f;
    pulled.Attraction = 1.0f;
    // With attraction 1, 0.7 × 0.18 = 0.126.
    EXPECT_NEAR(ParticleSourceEffect::ComputePosition(pulled, 0, 0.0f).X, 0.7f * 0.18f, 1e-6f);
    pulled.Turbulence = 1.0f;
    // The expected Y of 0.7 × 0.1 means turbulence 1 sets Y to 0.1 at index 0 and time 0 before
    // attraction pulls it in.
    EXPECT_NEAR(ParticleSourceEffect::ComputePosition(pulled, 0, 0.0f).Y, 0.7f * 0.1f, 1e-6f);
}

TEST(ParticleSourceEffectTest, ColourSchemesAndFlash) {
    struct Case { const char* name; ParticleColorMode mode; float brightness; float flash; uint32_t expected; };
    const Case cases[] = {
        // index 0: r1 = rc = 0; monochrome value = brightness × 0.5
        {"monochrome", ParticleColorMode::Monochrome, 0.8f, 0.0f, 0xFF666666u},
        {"flash adds flash × response", ParticleColorMode::Monochrome, 0.8f, 1.0f, 0xFFE5E5E5u},  // 0.4 + 0.5
        {"flash caps value at 1", ParticleColorMode::Monochrome, 0.8f, 5.0f, 0xFFFFFFFFu},
        {"fire: hue 0, value half", ParticleColorMode::Fire, 1.0f, 0.0f, 0xFF7F0000u},
        {"neon stays at full value under flash", ParticleColorMode::Neon, 0.2f, 1.0f, 0xFFFF0000u},
        {"warm: saturation 0.8 + 0.2 × 0.8", ParticleColorMode::Warm, 1.0f, 0.0f, 0xFFFF0A0Au},
        {"unknown mode colours as fixed", static_cast<ParticleColorMode>(12), 1.0f, 0.0f, 0xFF3D32FFu},
    };
    // Monochrome at brightness 0.8 has value 0.4 → 0x66 (102); adding flash 1 gives 0.9 × 255 =
    // 229.5 → 0xE5. Fire at value 0.5 gives 127.5 → 0x7F. Warm saturation 0.96 leaves green and
    // blue at 255 × 0.04 = 10.2 → 0x0A.
    for (const Case& c : cases) {
        ParticleParams p;
        p.ColorMode = c.mode;
        p.Brightness = c.brightness;
        p.HueSpeed = 0.0f;
        EXPECT_EQ(ParticleSourceEffect::ComputeColor(p, 0, 0.0f, c.flash), c.expected) << c.name;
    }
}

// Two renders with equal inputs must match byte for byte. Moving time by 0.1 s, or dropping flash
// from 0.3 to 0, must change the picture.
TEST(ParticleSourceEffectTest, SameInputsSamePictureAndTimeMovesIt) {
    ParticleParams p;
    p.Distribution = ParticleDistribution::Spiral;
    p.Shape = ParticleShape::Star;
    p.Size = 2.0f;
    const FrameBuffer a = Render(p, 320, 180, 2.5f, 0.3f), b = Render(p, 320, 180, 2.5f, 0.3f);
    const FrameBuffer c = Render(p, 320, 180, 2.6f, 0.3f), d = Render(p, 320, 180, 2.5f, 0.0f);
    EXPECT_EQ(a.Pixels, b.Pixels);
    EXPECT_NE(a.Pixels, c.Pixels);
    EXPECT_NE(a.Pixels, d.Pixels);
}

// With size 10 the 11×11 square spans columns −7..3 around centre x = −2. Columns 0..3 across rows
// 95..105 give 4 × 11 = 44 pixels, and the x ≤ 3 check catches any wrap to the right edge.
TEST(ParticleSourceEffectTest, OffFrameCentreClipsWithoutWrapping) {
    // A 11×11 square centred two pixels left of the frame: columns 0..3 only, nothing at the right edge.
    ParticleParams p = OneWhiteParticle(ParticleShape::Square, 10.0f, 0.0f);
    p.CenterX = -0.01f;
    const FrameBuffer fb = Render(p);
    int touched = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (fb.Pixels[size_t(y) * 200 + x] != 0) {
                ++touched;
                EXPECT_LE(x, 3);
                EXPECT_TRUE(y >= 95 && y <= 105);
            }
    EXPECT_EQ(touched, 4 * 11);
}

// The shape and value sweep only checks that Render returns. The first render feeds the extreme
// value to size, streak length and spread (spread stays 1 in the huge case). The second feeds it
// to falloff, velocity, hue, saturation and brightness. Shape −3 lies outside the enumeration.
TEST(ParticleSourceEffectTest, HostileRecordsReturnAndStayInTheFrame) {
    const float huge = 1e30f, inf = std::numeric_limits<float>::infinity();
    for (ParticleShape s : {ParticleShape::Point, ParticleShape::Cross, ParticleShape::Circle, ParticleShape::Ring,
                            ParticleShape::Star, ParticleShape::Streak, ParticleShape::Square, ParticleShape::Diamond,
                            static_cast<ParticleShape>(-3)})
        for (float v : {huge, -huge, inf, kNaN}) {
            ParticleParams p;
            p.MaxParticles = 3;
            p.Shape = s;
            p.Size = v;
            p.StreakLength = v;
            // NaN compares unequal to huge, so NaN also reaches Spread.
            p.Spread = v == huge ? 1.0f : v;
            Render(p, 40, 30, 1.0f, 0.5f);
            p.Spread = 1.0f;
            p.GlowFalloff = v;
            p.Velocity = v;
            p.Hue = v;
            p.Saturation = v;
            p.Brightness = v;
            Render(p, 40, 30, 1.0f, 0.5f);
        }
    // A NaN attraction makes every position NaN: nothing is drawn.
    ParticleParams p;
    p.Attraction = kNaN;
    const FrameBuffer fb = Render(p, 64, 48);
    for (uint32_t px : fb.Pixels) ASSERT_EQ(px, 0u);
}

// Null params and a TwisterParams record must draw the same picture, and that picture must differ
// from an untouched 160×90 buffer. So a record of another effect's type still draws a field
// instead of nothing.
TEST(ParticleSourceEffectTest, ForeignRecordDrawsTheDefaultField) {
    FrameBuffer own(160, 90), foreign(160, 90);
    ParticleSourceEffect effect;
    effect.Render(SourceContext({.Time = 1.0f, .Params = nullptr}, UnsetFrameParams::None), own);
    effect.Render(SourceContext({.Time = 1.0f, .Params = MakeParams(TwisterParams{})}, UnsetFrameParams::None),
                  foreign);
    EXPECT_EQ(own.Pixels, foreign.Pixels);
    EXPECT_NE(own.Pixels, FrameBuffer(160, 90).Pixels);
}

// The reader matches "SHAPE" to the shape key regardless of case, takes shapes by name and colour
// modes by number (5 is Neon), and reads the string "6400" as a number. It also keeps the
// out-of-range distribution 9, and the record survives a write and read. The last check requires
// == to compare Gravity.
TEST(ParticleSourceEffectTest, SceneJsonReadsDefaultsNumbersAndNames) {
    EXPECT_TRUE(*ReadRecordText<ParticleParams>("{}", "test") == ParticleParams{});
    const auto p = ReadRecordText<ParticleParams>(
        R"({"distribution": 9, "SHAPE": "Star", "colorMode": 5, "gravity": 0, "maxParticles": "6400", "spawnRate": 0.475})",
        "test");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(static_cast<int>(p->Distribution), 9);
    EXPECT_EQ(p->Shape, ParticleShape::Star);
    EXPECT_EQ(p->ColorMode, ParticleColorMode::Neon);
    EXPECT_EQ(ParticleSourceEffect::ParticleCount(*p), 3040);
    const auto back = ReadRecordText<ParticleParams>(WriteRecordText(*p), "test");
    EXPECT_TRUE(*back == *p);
    ParticleParams gravity;
    gravity.Gravity = 1.0f;
    EXPECT_FALSE(gravity == ParticleParams{});
}

} // namespace ParticleSourceEffectTestFile
