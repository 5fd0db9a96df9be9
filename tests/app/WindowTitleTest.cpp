/*
 * Checks how FormatWindowTitle lays out the base title, an optional soundtrack icon and clock, the
 * FPS with a chosen decimal separator and an optional breakdown, joined by " | ". It also checks
 * that BaseTitleFrom falls back only for blank input, and that ShowEndSeconds takes the shorter of
 * two lengths, treating zero as unknown.
 */
#include "app/WindowTitle.h"

#include <gtest/gtest.h>

namespace WindowTitleTestFile {

using namespace Orvanti;

TEST(WindowTitleTest, ClockIconFpsAndBreakdown) {
    struct Case {
        std::optional<ShowClock> Clock;
        float Fps;
        std::string Breakdown;
        char Separator;
        std::string Expected;
    };
    // The clock truncates to tenths (75.96 s shows 1:15.9, 0.15 s shows 0:00.1) while FPS rounds
    // (59.96 shows 60,0); minutes never roll over into hours, so 3600.5 s shows 60:00.5.
    const Case cases[] = {
        {ShowClock{75.96f, SoundtrackState::Playing}, 59.94f, "", '.', "Tovrel | \u25B6 1:15.9 | FPS=59.9"},
        {ShowClock{5.0f, SoundtrackState::Stopped}, 60.0f, "", '.', "Tovrel | \u23F9 0:05.0 | FPS=60.0"},
        {ShowClock{0.15f, SoundtrackState::Paused}, 0.0f, "", ',', "Tovrel | \u23F8 0:00.1 | FPS=0,0"},
        {ShowClock{3600.5f, SoundtrackState::Playing}, 30.0f, "", '.', "Tovrel | \u25B6 60:00.5 | FPS=30.0"},
        {std::nullopt, 59.96f, "", ',', "Tovrel | FPS=60,0"},
        {std::nullopt, 1.0f, "clr 0.1 src 2.0", '.', "Tovrel | FPS=1.0 | clr 0.1 src 2.0"},
    };
    // One string is reused for every row and starts with stale text, so each call must replace the
    // whole title rather than append to it.
    std::string title = "stale text that must go";
    for (const Case& c : cases) {
        FormatWindowTitle(title, "Tovrel", c.Clock, c.Fps, c.Breakdown, c.Separator);
        EXPECT_EQ(title, c.Expected);
    }
    EXPECT_EQ(BaseTitleFrom(""), "Demo");
    EXPECT_EQ(BaseTitleFrom(" \t "), "Demo");
    // Only an all-whitespace name falls back; the leading space of a real name is kept as written.
    EXPECT_EQ(BaseTitleFrom(" Tovrel"), " Tovrel");
}

TEST(WindowTitleTest, ShowEndsAtTheShorterKnownLength) {
    EXPECT_FLOAT_EQ(ShowEndSeconds(60.0f, 62.0f), 60.0f);
    EXPECT_FLOAT_EQ(ShowEndSeconds(65.0f, 62.0f), 62.0f);
    // A zero length counts as unknown, so the other length decides.
    EXPECT_FLOAT_EQ(ShowEndSeconds(0.0f, 62.0f), 62.0f);  // soundtrack only
    EXPECT_FLOAT_EQ(ShowEndSeconds(60.0f, 0.0f), 60.0f);  // timeline only
    EXPECT_LE(ShowEndSeconds(0.0f, 0.0f), 0.0f);          // never closes by itself
}

} // namespace WindowTitleTestFile
