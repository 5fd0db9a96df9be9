// The letter reach against real drawing: a letter the reach drops must leave the surface
// untouched, whatever its passes (glow copies, shock outline, shadow, Jelly scale, the
// column's turn), and a letter a little beyond its reach must be dropped, so the test
// also shows the walks skip something. The reference draws the passes straight through
// the text renderer, as the effect does.
#include "effects/sources/text/TextLetterReach.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/sources/text/TextLetterStyle.h"
#include "effects/sources/text/TextWidthCache.h"
#include "platform/BundledFonts.h"
#include "rendering/FrameBuffer.h"
#include "rendering/TextRenderer.h"

namespace TextLetterReachTestFile {

using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Effects::Sources::TextStyle;
using Orvanti::Platform::Font;
using Orvanti::Platform::TextRenderer;
using Orvanti::Rendering::FrameBuffer;

namespace {

constexpr int kW = 64, kH = 48;
constexpr uint32_t kClear = 0x00FFFFFFu;

Font Anton(float px) {
    const Orvanti::Platform::FontFamily* family = Orvanti::Core::BundledFonts::FindFamily("Anton");
    if (!family) throw std::runtime_error("Anton missing from the collection");
    return Font::FromFamily(*family, px, Orvanti::Platform::FontStyle::Regular);
}

struct Pose {
    float ScaleX = 1.0f, ScaleY = 1.0f;
    bool Rotated = false;
};

// Every pass of one letter with its top-left at (x, y), as the effect draws it.
void DrawLetter(TextRenderer& g, Font& font, char32_t c, float x, float y, const LetterPasses& passes, Pose pose) {
    std::vector<std::array<int, 2>> copies{{0, 0}};
    for (int r = passes.HaloRadius, step = std::max(1, r / 3), dy = -r; r >= 0 && dy <= r; dy += step)
        for (int dx = -r; dx <= r; dx += step)
            if (dx * dx + dy * dy <= r * r) copies.push_back({dx, dy});
    if (const int d = passes.OutlineDistance; d > 0)
        for (const std::array<int, 2>& o : {std::array{-d, 0}, std::array{d, 0}, std::array{0, -d}, std::array{0, d}})
            copies.push_back(o);
    const auto at = [&](float px, float py, std::span<const std::array<int, 2>> offsets) {
        g.Save();
        g.TranslateTransform(px, py);
        if (pose.Rotated) g.RotateTransform(90.0f);
        if (pose.ScaleX != 1.0f || pose.ScaleY != 1.0f) g.ScaleTransform(pose.ScaleX, pose.ScaleY);
        g.DrawCodePointCopies(c, font, 0xFF102030u, {0.0f, 0.0f}, offsets);
        g.Restore();
    };
    at(x, y, copies);
    static constexpr std::array<int, 2> kHere[1] = {{0, 0}};
    if (passes.Shadow) at(x + passes.ShadowX, y + passes.ShadowY, kHere);
}

// One surface for the whole sweep, cleared before each letter.
struct Surface {
    FrameBuffer Pixels{kW, kH};
    TextRenderer Graphics{Pixels};

    bool Touches(Font& font, char32_t c, float x, float y, const LetterPasses& passes, Pose pose) {
        Graphics.Clear(kClear);
        DrawLetter(Graphics, font, c, x, y, passes, pose);
        for (uint32_t p : Pixels.Pixels)
            if (p != kClear) return true;
        return false;
    }
};

} // namespace

TEST(TextLetterReachTest, DroppedLettersDrawNothingAndFarLettersAreDropped) {
    Font font = Anton(24.0f);
    TextWidthCache widths;
    const std::u32string letters = U"AgjQ,";
    const TextMetrics& m = widths.Measure(font, "Anton|24", 0.0f, "AgjQ,", letters);
    ASSERT_FALSE(m.Ink.Empty());
    const float ascent = font.Ascent();

    struct Case {
        const char* name;
        LetterPasses passes;
        std::vector<Pose> poses; // what the letters of the case may be drawn with
    };
    const std::vector<Case> cases = {
        {"face only", {.Ascent = ascent}, {{}}},
        {"glow radius 3", {.Ascent = ascent, .HaloRadius = 3}, {{}}},
        {"glow radius 9 with shock outline 4", {.Ascent = ascent, .HaloRadius = 9, .OutlineDistance = 4}, {{}}},
        {"shadow far off", {.Ascent = ascent, .Shadow = true, .ShadowX = 30.0f, .ShadowY = -20.0f}, {{}}},
        {"Jelly up to 1.6",
         {.Ascent = ascent, .MaxScale = 1.6f, .Scaled = true, .HaloRadius = 3},
         {{0.4f, 1.6f}, {1.6f, 0.4f}, {1.6f, 1.6f}, {1.0f, 1.0f}}},
        {"turned column letter", {.Ascent = ascent, .Rotated = true, .HaloRadius = 3}, {{1.0f, 1.0f, true}}},
    };
    Surface surface;
    for (const Case& c : cases) {
        const LetterReach reach(m.Ink, c.passes);
        int dropped = 0;
        // Sweep across each edge: x with y mid-surface, then y with x mid-surface.
        for (int axis = 0; axis < 2; ++axis) {
            for (float v = -90.0f; v <= 90.0f + (axis == 0 ? kW : kH); v += 1.0f) {
                const float x = axis == 0 ? v : kW * 0.5f, y = axis == 0 ? kH * 0.5f : v;
                const bool reaches = reach.ReachesColumns(x, kW) && reach.ReachesRows(y, kH);
                dropped += !reaches;
                if (reaches) continue;
                for (char32_t ch : letters)
                    for (const Pose& pose : c.poses)
                        ASSERT_FALSE(surface.Touches(font, ch, x, y, c.passes, pose))
                            << c.name << ": letter " << static_cast<int>(ch) << " at " << x << ", " << y;
            }
        }
        EXPECT_GT(dropped, 40) << c.name; // the far ends of both sweeps at least
    }
}

TEST(TextLetterReachTest, EmptyInkDropsEverythingAndNonNumbersKeepTheLetter) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const LetterReach none(TextInk{}, {});
    EXPECT_FALSE(none.ReachesColumns(10.0f, kW));
    EXPECT_FALSE(none.ReachesRows(10.0f, kH));

    TextInk ink;
    ink.Add(0.0f, -20.0f, 12.0f, 0.0f);
    const LetterReach plain(ink, {.Ascent = 20.0f});
    EXPECT_TRUE(plain.ReachesColumns(nan, kW)); // the draw refuses such a letter itself
    EXPECT_FALSE(plain.ReachesColumns(-1e30f, kW));
    EXPECT_FALSE(plain.ReachesColumns(inf, kW));
    EXPECT_TRUE(LetterReach(ink, {.MaxScale = nan, .Scaled = true}).ReachesColumns(-1e6f, kW));
    EXPECT_TRUE(LetterReach(ink, {.MaxScale = inf, .Scaled = true}).ReachesColumns(-1e6f, kW));
    // A shadow that is not finite is never drawn, so it reaches nothing.
    EXPECT_FALSE(LetterReach(ink, {.Shadow = true, .ShadowX = nan}).ReachesColumns(-100.0f, kW));
    EXPECT_TRUE(LetterReach(ink, {.Shadow = true, .ShadowX = 150.0f}).ReachesColumns(-100.0f, kW));
}

} // namespace TextLetterReachTestFile
