// The text layer drawn whole: clears, layout of the modes, clocks, fonts and hostile values.
// References are other renders whose picture must be the same (a typewriter prefix against
// the static prefix, a holding greeting against the static item) or hand-worked geometry.
#include "effects/sources/text/TextSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

#include "platform/BundledFonts.h"
#include "support/SourceEffectTestContext.h"
#include "effects/sources/text/TextWidthCache.h"
#include "rendering/FrameBuffer.h"
#include "support/HangWatchdog.h"
#include "support/InkBox.h"
#include "support/TestNumbers.h"

namespace TextSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

using TestNumbers::kNaN;
constexpr uint32_t kLayerClear = 0x00FFFFFFu;
constexpr uint32_t kOpaqueClear = 0xFF000000u;
constexpr int kW = 320, kH = 180;

// A quiet record: no pulse, so frames at different times differ only by what is tested.
TextParams Quiet(std::string text = "ZOZUVAV") {
    TextParams p;
    p.Text = std::move(text);
    p.PulseAmount = 0.0f;
    return p;
}

FrameBuffer Draw(TextSourceEffect& effect, const TextParams& p, float time, float local = kNaN, float flash = 0.0f,
                 bool layered = true, int w = kW, int h = kH) {
    FrameBuffer fb(w, h);
    effect.Render(
        SourceContext({.Time = time, .Params = MakeParams(p), .Flash = flash, .Layered = layered, .ClipLocal = local},
                      UnsetFrameParams::None),
        fb);
    return fb;
}

FrameBuffer DrawOnce(const TextParams& p, float time, float local = kNaN, float flash = 0.0f, bool layered = true,
                     int w = kW, int h = kH) {
    std::ostringstream quiet;
    TextSourceEffect effect(quiet);
    return Draw(effect, p, time, local, flash, layered, w, h);
}

using Box = Orvanti::Tests::InkBounds;
using Orvanti::Tests::InkBox;

bool AllEqual(const FrameBuffer& fb, uint32_t value) {
    return std::all_of(fb.Pixels.begin(), fb.Pixels.end(), [value](uint32_t p) { return p == value; });
}

} // namespace

TEST(TextSourceEffectTest, UntouchedPixelsTakeTheClearOfLayerOrFrame) {
    const TextParams p = Quiet();
    const FrameBuffer layer = DrawOnce(p, 1.0f, kNaN, 0.0f, true);
    const FrameBuffer frame = DrawOnce(p, 1.0f, kNaN, 0.0f, false);
    EXPECT_EQ(layer.Pixels[0], kLayerClear);
    EXPECT_EQ(frame.Pixels[0], kOpaqueClear);
    EXPECT_FALSE(InkBox(layer).Empty());
    // The whole target is replaced, whatever it held.
    std::ostringstream quiet;
    TextSourceEffect effect(quiet);
    FrameBuffer dirty(kW, kH);
    std::fill(dirty.Pixels.begin(), dirty.Pixels.end(), 0x12345678u);
    effect.Render(SourceContext({.Time = 1.0f, .Params = MakeParams(p), .Layered = true, .ClipLocal = kNaN},
                                UnsetFrameParams::None),
                  dirty);
    EXPECT_EQ(dirty.Pixels, layer.Pixels);
}

TEST(TextSourceEffectTest, BlankAbsentAndLetterBurstFallBackToTheStaticDefault) {
    TextParams reference = Quiet();
    const FrameBuffer expected = DrawOnce(reference, 2.0f);
    TextParams blank = Quiet("   ");
    EXPECT_EQ(DrawOnce(blank, 2.0f).Pixels, expected.Pixels);
    TextParams absent = Quiet();
    absent.Text.reset();
    EXPECT_EQ(DrawOnce(absent, 2.0f).Pixels, expected.Pixels);
    TextParams burst = Quiet();
    burst.AnimationMode = TextAnimationMode::LetterBurst;
    burst.LetterBurstSeed = 7;
    burst.LetterBurstSpread = 3.0f;
    EXPECT_EQ(DrawOnce(burst, 2.0f).Pixels, expected.Pixels);
    TextParams unknown = Quiet();
    unknown.AnimationMode = static_cast<TextAnimationMode>(99);
    EXPECT_EQ(DrawOnce(unknown, 2.0f).Pixels, expected.Pixels);
}

TEST(TextSourceEffectTest, LineBreakMakesTwoLinesOfTheSameLetters) {
    TextParams twoLines = Quiet("A\\nB");
    twoLines.GlowEnabled = false;
    const Box both = InkBox(DrawOnce(twoLines, 1.0f));
    TextParams one = Quiet("A");
    one.GlowEnabled = false;
    const Box a = InkBox(DrawOnce(one, 1.0f));
    ASSERT_FALSE(both.Empty());
    // Two lines are taller than one and no wider than the wider letter.
    EXPECT_GT(both.MaxY - both.MinY, 1.5f * (a.MaxY - a.MinY));
    EXPECT_LE(both.MaxX - both.MinX, (a.MaxX - a.MinX) + 3);
}

TEST(TextSourceEffectTest, TypewriterShowsThePrefixInItsFinalPlace) {
    TextParams typed = Quiet("ABCDEFG");
    typed.Alignment = TextAlignment::Left; // left-aligned, the prefix alone sits in the same place
    typed.X = 0.1f;
    typed.AnimationMode = TextAnimationMode::Typewriter;
    TextParams prefix = typed;
    prefix.AnimationMode = TextAnimationMode::Static;
    prefix.Text = "ABCD";
    EXPECT_EQ(DrawOnce(typed, 3.0f, 0.5f).Pixels, DrawOnce(prefix, 3.0f).Pixels); // 0.5 s × 8 = 4
    EXPECT_TRUE(AllEqual(DrawOnce(typed, 3.0f, -0.5f), kLayerClear));

    // Without clip time the count restarts when the text changes.
    std::ostringstream quiet;
    TextSourceEffect effect(quiet);
    Draw(effect, typed, 10.0f);
    EXPECT_EQ(Draw(effect, typed, 10.5f).Pixels, DrawOnce(prefix, 10.5f).Pixels);
    TextParams changed = typed;
    changed.Text = "ABCDEFGH";
    EXPECT_TRUE(AllEqual(Draw(effect, changed, 20.0f), kLayerClear));
    EXPECT_EQ(Draw(effect, changed, 20.5f).Pixels, DrawOnce(prefix, 20.5f).Pixels);
}

TEST(TextSourceEffectTest, GreetingHoldsCentredWhereTheStaticItemStands) {
    TextParams greets = Quiet(" ALPHA ,BETA,  GAMMA ");
    greets.AnimationMode = TextAnimationMode::Greets;
    TextParams item = Quiet("BETA");
    // 4.0 s: the second item, 0.9 s into its cycle, holding still at the centre.
    EXPECT_EQ(DrawOnce(greets, 1.0f, 4.0f).Pixels, DrawOnce(item, 1.0f).Pixels);
    const Box box = InkBox(DrawOnce(item, 1.0f));
    EXPECT_NEAR((box.MinX + box.MaxX + 1) * 0.5f, kW * 0.5f, 4.0f);
    // Run through without looping: nothing from 9.3 s on.
    greets.GreetsLoop = false;
    EXPECT_FALSE(AllEqual(DrawOnce(greets, 1.0f, 8.0f), kLayerClear)); // third item holding
    EXPECT_TRUE(AllEqual(DrawOnce(greets, 1.0f, 9.3f), kLayerClear));
    // Mended: all durations 0 draws nothing instead of NaN letters.
    greets.GreetsSlideInDuration = greets.GreetsHoldDuration = greets.GreetsSlideOutDuration = 0.0f;
    EXPECT_TRUE(AllEqual(DrawOnce(greets, 1.0f, 1.0f), kLayerClear));
    // An empty item between two commas leaves its slot empty.
    TextParams gap = Quiet("ONE,,THREE");
    gap.AnimationMode = TextAnimationMode::Greets;
    EXPECT_TRUE(AllEqual(DrawOnce(gap, 1.0f, 3.1f + 1.0f), kLayerClear));
    EXPECT_FALSE(AllEqual(DrawOnce(gap, 1.0f, 6.2f + 1.0f), kLayerClear));
}

TEST(TextSourceEffectTest, GreetingsClockRestartsWhenTheTextChanges) {
    TextParams greets = Quiet("ALPHA,BETA");
    greets.AnimationMode = TextAnimationMode::Greets;
    std::ostringstream quiet;
    TextSourceEffect effect(quiet);
    Draw(effect, greets, 50.0f);
    EXPECT_EQ(effect.GreetsLocalTime(), 0.0f);
    Draw(effect, greets, 51.5f);
    EXPECT_EQ(effect.GreetsLocalTime(), 1.5f);
    greets.Text = "GAMMA,DELTA";
    Draw(effect, greets, 52.0f);
    EXPECT_EQ(effect.GreetsLocalTime(), 0.0f);
    Draw(effect, greets, 52.0f, 7.0f); // a clip time is used as it is
    EXPECT_EQ(effect.GreetsLocalTime(), 7.0f);
}

TEST(TextSourceEffectTest, ScrollLeftMovesBySpeedTimesSizeUnit) {
    TextParams p = Quiet("SCROLL");
    p.AnimationMode = TextAnimationMode::ScrollLeft;
    p.ScrollLoop = false;
    p.GlowEnabled = false;
    // 1280 × 720: 60 units/s × 3.6 px = 216 px per second.
    const Box at1 = InkBox(DrawOnce(p, 0.0f, 1.0f, 0.0f, true, 1280, 720));
    const Box at2 = InkBox(DrawOnce(p, 0.0f, 2.0f, 0.0f, true, 1280, 720));
    ASSERT_FALSE(at1.Empty());
    ASSERT_FALSE(at2.Empty());
    EXPECT_NEAR(at1.MinX - at2.MinX, 216, 1);
    EXPECT_NEAR(at1.MinX, 1280 - 216, 40); // entered from the right edge (plus the glyph's side bearing)
    EXPECT_TRUE(AllEqual(DrawOnce(p, 0.0f, 60.0f, 0.0f, true, 1280, 720), kLayerClear)); // gone, never back
}

TEST(TextSourceEffectTest, VerticalScrollEntersFromTheBottomThroughTheFade) {
    TextParams p = Quiet("ONE,TWO,THREE");
    p.AnimationMode = TextAnimationMode::VerticalScroll;
    p.VerticalScrollLoop = false;
    EXPECT_TRUE(AllEqual(DrawOnce(p, 0.0f, 0.0f), kLayerClear)); // first row at y = H, faded out
    const Box rising = InkBox(DrawOnce(p, 0.0f, 2.0f));
    ASSERT_FALSE(rising.Empty());
    EXPECT_GT(rising.MinY, kH / 2);
    p.VerticalScrollLoop = true; // wrapped at once: rows stand from the top down
    const Box looped = InkBox(DrawOnce(p, 0.0f, 0.0f));
    ASSERT_FALSE(looped.Empty());
    EXPECT_LT(looped.MinY, kH / 2);
}

TEST(TextSourceEffectTest, RotatedColumnTurnsEachLetterClockwiseAboutItsCorner) {
    // Speed 0 and Y 0 put the single row at y = H / 2; centred, x = W / 2 − advance / 2.
    TextParams p = Quiet("L");
    p.VerticalScrollSpeed = 0.0f;
    p.VerticalScrollLoop = false;
    p.Y = 0.0f;
    p.GlowEnabled = false;
    p.AnimationMode = TextAnimationMode::VerticalStacked;
    const Box upright = InkBox(DrawOnce(p, 0.0f, 0.0f));
    p.AnimationMode = TextAnimationMode::VerticalRotated;
    const Box turned = InkBox(DrawOnce(p, 0.0f, 0.0f));
    ASSERT_FALSE(upright.Empty());
    ASSERT_FALSE(turned.Empty());
    const float x = upright.MinX; // about the letter's left edge
    EXPECT_GE(upright.MinY, kH / 2 - 1);
    EXPECT_LE(turned.MaxX, x + 2);           // a quarter turn clockwise puts it left of x
    EXPECT_GE(turned.MinY, kH / 2 - 1);      // and below y
    EXPECT_EQ(turned.MaxX - turned.MinX, upright.MaxY - upright.MinY); // height became width
}

TEST(TextSourceEffectTest, CopperBarsFillFullWidthRowsBehindTheBlock) {
    TextParams p = Quiet("COPPER");
    p.ColorMode = TextColorMode::CopperBars;
    const FrameBuffer fb = DrawOnce(p, 1.0f);
    int barRows = 0;
    for (int y = 0; y < kH; ++y) barRows += (fb.Pixels[static_cast<size_t>(y) * kW] >> 24) != 0;
    EXPECT_GT(barRows, 10);       // the left column, far from any letter, carries the bars
    EXPECT_LT(barRows, kH / 2);
}

TEST(TextSourceEffectTest, UnknownFontWarnsOncePerFontMade) {
    TextParams p = Quiet();
    p.FontName = "Nosuchfamily Qwx";
    std::ostringstream warnings;
    TextSourceEffect effect(warnings);
    Draw(effect, p, 1.0f);
    Draw(effect, p, 2.0f);
    const std::string text = warnings.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(text.rfind("[TextEffect] Font 'Nosuchfamily Qwx' niet gevonden (geen bundled, geen systeem). Fallback: '", 0),
              0u)
        << text;
    EXPECT_NE(text.find("'. Voeg toe aan Assets/Fonts/ voor exacte rendering.\n"), std::string::npos);
    Draw(effect, p, 3.0f, kNaN, 1.0f); // the flash grows the font: a new font, a new line
    const std::string after = warnings.str();
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2);
    // Bundled and stand-in families are found without a word.
    std::ostringstream silent;
    TextSourceEffect found(silent);
    for (const char* name : {"Arial", "anton", "ARIAL"}) {
        TextParams q = Quiet();
        q.FontName = name;
        Draw(found, q, 1.0f);
    }
    EXPECT_EQ(silent.str(), "");
}

TEST(TextSourceEffectTest, FontKeyTakesOneDecimalAndClampsTheSize) {
    std::ostringstream quiet;
    TextSourceEffect effect(quiet);
    struct Case { float fontSize; const char* key; };
    // 320 × 180: base = min(180, 200) = 180.
    for (const Case c : {Case{0.0f, "Arial|1.0|B"}, {0.1f, "Arial|18.0|B"}, {-3.0f, "Arial|1.0|B"},
                         {kNaN, "Arial|1.0|B"}, {std::numeric_limits<float>::infinity(), "Arial|16384.0|B"}}) {
        TextParams p = Quiet("AB");
        p.FontSize = c.fontSize;
        Draw(effect, p, 1.0f);
        EXPECT_EQ(effect.FontSlot().Key(), c.key) << c.fontSize;
    }
}

TEST(TextSourceEffectTest, WidthCacheEmptiesCompletelyOnThe129thKey) {
    Orvanti::Platform::Font font = Orvanti::Core::BundledFonts::MakeFont("Arial", 20.0f, Orvanti::Platform::FontStyle::Bold);
    TextWidthCache cache;
    std::u32string chars;
    for (int i = 0; i < 128; ++i) {
        const std::string text = "T" + std::to_string(i);
        chars.assign(text.begin(), text.end());
        cache.Measure(font, "k", 0.0f, text, chars);
    }
    EXPECT_EQ(cache.Size(), 128u);
    chars = U"T5";
    cache.Measure(font, "k", 0.0f, "T5", chars); // a hit changes nothing
    EXPECT_EQ(cache.Size(), 128u);
    EXPECT_EQ(cache.Hits, 1);
    cache.Measure(font, "k", 0.5f, "T5", chars); // new spacing: new key, the cache starts over
    EXPECT_EQ(cache.Size(), 1u);
    // Advances: measured width plus spacing; a line feed has none and ends its line.
    chars = U"AB\nA";
    const TextMetrics& m = cache.Measure(font, "k", 2.0f, "AB\nA", chars);
    const float a = font.Advance(U'A') + 2.0f, b = font.Advance(U'B') + 2.0f;
    EXPECT_EQ(m.LineCount, 2);
    EXPECT_EQ(m.Advances[2], 0.0f);
    EXPECT_FLOAT_EQ(m.LineWidths[0], a + b);
    EXPECT_FLOAT_EQ(m.LineWidths[1], a);
    EXPECT_FLOAT_EQ(m.BlockWidth, a + b);
    EXPECT_EQ((std::vector<int>(m.LineIndices.begin(), m.LineIndices.end())), (std::vector<int>{0, 0, 0, 1}));
}

TEST(TextSourceEffectTest, TextPreparationSplitsAndConverts) {
    const auto converted = TextSourceEffect::ConvertLineBreaks("A\\nB\\\\n");
    EXPECT_EQ(converted.Utf8, "A\nB\\\n");
    struct Case { const char* raw; std::vector<std::string> items; };
    for (const Case& c : {Case{"one , two ,three", {"one", "two", "three"}},
                          Case{"a,,b", {"a", "", "b"}},
                          Case{"A\\nB", {"A\\nB"}},
                          Case{",", {"", ""}},
                          Case{" \t solo\n ", {"solo"}},
                          Case{"\xC3\xA9t\xC3\xA9 , x", {"\xC3\xA9t\xC3\xA9", "x"}}}) {
        const auto items = TextSourceEffect::SplitItems(c.raw);
        ASSERT_EQ(items.size(), c.items.size()) << c.raw;
        for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].Utf8, c.items[i]) << c.raw;
    }
    EXPECT_EQ(TextSourceEffect::SplitItems("\xC3\xA9t\xC3\xA9")[0].Chars.size(), 3u);
}

TEST(TextSourceEffectTest, HostileValuesNeverCrashOrHang) {
    const float values[] = {kNaN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            1e30f, -1e30f, 0.0f};
    std::ostringstream quiet;
    TextSourceEffect effect(quiet);
    for (int mode = -1; mode <= 12; ++mode) {
        for (float v : values) {
            TextParams p = Quiet("HI\\nYOU,THERE");
            p.AnimationMode = static_cast<TextAnimationMode>(mode);
            p.LetterEffect = static_cast<TextLetterEffect>((mode + 5) % 6);
            p.ColorMode = static_cast<TextColorMode>((mode + 6) % 7);
            p.FontSize = v == 1e30f ? 0.24f : v; // huge fonts are covered by the key test
            p.X = p.Y = p.ScrollSpeed = p.SineAmplitude = p.LetterWobbleAmount = p.LetterSpacing = v;
            p.LineSpacing = p.HueSpeed = p.GlowRadius = p.GlowIntensity = p.ShadowOffsetX = v;
            p.ShockZoom = p.ShockJitter = p.PulseAmount = p.PulseSpeed = v;
            p.GreetsSlideInDuration = p.GreetsTiltAmount = p.GreetsLetterSpread = v;
            p.VerticalScrollSpeed = p.VerticalScrollSpacing = p.VerticalScrollEdgeFade = v;
            p.PerspectiveMinScale = p.PerspectiveTilt = v;
            p.ShadowEnabled = true;
            for (float t : {0.5f, v}) {
                FrameBuffer fb(64, 48);
                effect.Render(
                    SourceContext({.Time = t, .Params = MakeParams(p), .Flash = 1.0f, .Layered = true, .ClipLocal = t},
                                  UnsetFrameParams::None),
                    fb);
            }
        }
    }
    SUCCEED();
}

TEST(TextSourceEffectTest, JellyLettersScaledThousandsFoldKeepAFrameShort) {
    // A wobble amount of 1000 swings each letter's axes between a speck and 2001 times its
    // size: the 7 letters of the fallback text, glow and all, once took 2 to 12 s a frame
    // here, nearly all of it the rasteriser walking outlines tens of thousands of pixels
    // across. Their cost must follow the surface, not the scale.
    TextParams p = Quiet();
    p.LetterEffect = TextLetterEffect::Jelly;
    p.LetterWobbleAmount = 1000.0f;
    std::ostringstream quiet;
    TextSourceEffect effect(quiet);
    Orvanti::Testing::HangWatchdog watchdog(std::chrono::seconds(5));
    for (float t = 0.75f; t < 1.5f; t += 0.1f) {
        watchdog.Arm("Jelly amount 1000 at t = " + std::to_string(t));
        Draw(effect, p, t, t, 0.0f, true, 1280, 720);
        watchdog.Disarm();
    }
    SUCCEED();
}

TEST(TextSourceEffectTest, LettersThatCannotReachTheSurfaceAreNotDrawn) {
    // 5000 letters, about 25 of which fit across 320 pixels: each drawn letter asks for 30
    // glyph copies (face and the 29 of the default glow), so drawing them all would ask for
    // 150 000 copies a frame. Only letters that can reach the surface may ask.
    std::string longLine;
    while (longLine.size() < 5000) longLine += "GREETINGS TO THE SCENE ";
    longLine.resize(5000);
    struct Case {
        const char* name;
        TextAnimationMode mode;
        TextLetterEffect letters;
        float time;
    };
    const Case cases[] = {
        {"static block", TextAnimationMode::Static, TextLetterEffect::None, 1.0f},
        {"Jelly letters", TextAnimationMode::Static, TextLetterEffect::Jelly, 1.0f},
        {"sine scroller", TextAnimationMode::SineScroll, TextLetterEffect::SineWave, 3.0f},
        {"scrolled list row", TextAnimationMode::VerticalScroll, TextLetterEffect::Bounce, 2.0f},
    };
    for (const Case& c : cases) {
        TextParams p = Quiet(longLine);
        p.AnimationMode = c.mode;
        p.LetterEffect = c.letters;
        p.VerticalScrollLoop = false; // the list's one row rises from the bottom edge
        std::ostringstream quiet;
        TextSourceEffect effect(quiet);
        Draw(effect, p, c.time, c.time); // fonts and measuring
        const long before = effect.Graphics()->Counts().GlyphCopies;
        const FrameBuffer fb = Draw(effect, p, c.time, c.time);
        const long copies = effect.Graphics()->Counts().GlyphCopies - before;
        EXPECT_FALSE(AllEqual(fb, kLayerClear)) << c.name;
        EXPECT_GT(copies, 0) << c.name;
        EXPECT_LT(copies, 100 * 30) << c.name;
    }
}

TEST(TextSourceEffectTest, TextsBeyondTheLetterCapAreCutWithOneLine) {
    struct Case {
        std::string text;
        size_t keptBytes, letters;
    };
    const size_t cap = TextSourceEffect::kMaxLetters;
    const std::string twoByte = "\xC3\xA9"; // é
    std::string accents;
    for (size_t i = 0; i < cap + 5; ++i) accents += twoByte;
    const Case cases[] = {
        {"", 0, 0},
        {"ABC", 3, 3},
        {std::string(cap, 'x'), cap, cap},
        {std::string(cap + 1, 'x'), cap, cap + 1},
        {accents, 2 * cap, cap + 5},
    };
    for (const Case& c : cases) {
        size_t letters = 0;
        const std::string_view kept = TextSourceEffect::CutToLetterCap(c.text, letters);
        EXPECT_EQ(kept.size(), c.keptBytes) << c.text.size();
        EXPECT_EQ(letters, c.letters) << c.text.size();
    }

    // A left-aligned line of one letter per code point, longer than the cap: it draws as its
    // first cap letters do, and says so once, however often it comes back.
    std::string line;
    for (size_t i = 0; line.size() < cap + 300; ++i) line += static_cast<char>('A' + i % 26);
    TextParams p = Quiet(line);
    p.Alignment = TextAlignment::Center; // the block is centred on its width, so a cut shows
    std::ostringstream warnings;
    TextSourceEffect effect(warnings);
    const FrameBuffer cut = Draw(effect, p, 1.0f);
    Draw(effect, Quiet("SHORT"), 1.0f);
    Draw(effect, p, 2.0f);
    EXPECT_EQ(warnings.str(), "[TextEffect] text of " + std::to_string(cap + 300) + " characters; only the first " +
                                  std::to_string(cap) + " are laid out and drawn\n");
    TextParams first = p;
    first.Text = line.substr(0, cap);
    std::ostringstream silent;
    EXPECT_EQ(cut.Pixels, DrawOnce(first, 1.0f).Pixels);
    TextSourceEffect other(silent);
    Draw(other, first, 1.0f);
    EXPECT_EQ(silent.str(), "");
}

TEST(TextSourceEffectTest, DisposeReleasesAndTheNextFrameRebuilds) {
    const TextParams p = Quiet();
    std::ostringstream quiet;
    TextSourceEffect effect(quiet);
    const FrameBuffer before = Draw(effect, p, 1.0f);
    effect.Dispose();
    EXPECT_FALSE(effect.HasSurface());
    EXPECT_EQ(effect.FontSlot().Key(), "");
    effect.Dispose(); // twice is fine
    EXPECT_EQ(Draw(effect, p, 1.0f).Pixels, before.Pixels);
    // A new size makes a new surface.
    EXPECT_EQ(Draw(effect, p, 1.0f, kNaN, 0.0f, true, 100, 60).Pixels.size(), 6000u);
}

TEST(TextSourceEffectTest, TwoThreadsDrawingAtOnceGetTheirOwnPictures) {
    // The load thread warms one pipeline while the main thread draws another.
    TextParams a = Quiet("WARM UP");
    TextParams b = Quiet("LOADING");
    b.ColorMode = TextColorMode::Rainbow;
    b.LetterEffect = TextLetterEffect::Jelly;
    const FrameBuffer expectedA = DrawOnce(a, 1.0f), expectedB = DrawOnce(b, 1.0f);
    std::vector<uint32_t> gotA, gotB;
    std::thread other([&] {
        std::ostringstream quiet;
        TextSourceEffect effect(quiet);
        for (int i = 0; i < 20; ++i) gotA = Draw(effect, a, 1.0f).Pixels;
    });
    {
        std::ostringstream quiet;
        TextSourceEffect effect(quiet);
        for (int i = 0; i < 20; ++i) gotB = Draw(effect, b, 1.0f).Pixels;
    }
    other.join();
    EXPECT_EQ(gotA, expectedA.Pixels);
    EXPECT_EQ(gotB, expectedB.Pixels);
}

} // namespace TextSourceEffectTestFile
