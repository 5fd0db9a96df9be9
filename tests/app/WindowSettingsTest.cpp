/*
 * Checks that ComputeWindowScale doubles the window only when 90 percent of the monitor, truncated
 * to whole pixels, holds twice the frame in both width and height, and otherwise keeps scale 1,
 * also for an unknown or zero-size monitor; then checks that MakeWindowSettings applies that scale
 * and sets title and GL version.
 */
#include "platform/WindowSettings.h"

#include <gtest/gtest.h>

namespace WindowSettingsTestFile {

using Orvanti::ComputeWindowScale;
using Orvanti::MakeWindowSettings;
using Orvanti::VideoMode;

// The rows 486/487 and 864/865 sit exactly at and one past the truncated limit, so rounding
// instead of truncating, or a strict comparison, flips one of them.
TEST(WindowSettingsTest, ScaleDoublesOnlyWhenNinetyPercentOfTheMonitorHoldsTwiceTheFrame) {
    struct Case {
        std::optional<VideoMode> Monitor;
        int W, H;
        int Scale;
    };
    const Case cases[] = {
        {VideoMode{1920, 1080}, 1280, 720, 1}, // 1728 < 2560
        {VideoMode{1920, 1080}, 640, 360, 2},  // 1728 ≥ 1280, 972 ≥ 720
        {VideoMode{3840, 2160}, 1280, 720, 2},
        {VideoMode{1920, 1080}, 640, 486, 2},  // trunc(0.9f × 1080) = 972 = 2 × 486
        {VideoMode{1920, 1080}, 640, 487, 1},
        {VideoMode{1920, 1080}, 864, 100, 2},  // trunc(0.9f × 1920) = 1728 = 2 × 864
        {VideoMode{1920, 1080}, 865, 100, 1},
        {VideoMode{2000, 4000}, 1000, 100, 1}, // wide enough tall, not wide
        {std::nullopt, 320, 200, 1},           // monitor unknown
        {VideoMode{0, 0}, 320, 200, 1},
    };
    for (const Case& c : cases) {
        // The monitor width goes into the failure message so a failing row can be found; -1 marks
        // the row with no monitor.
        const int w = c.Monitor ? c.Monitor->Width : -1;
        EXPECT_EQ(ComputeWindowScale(c.Monitor, c.W, c.H), c.Scale) << w << " " << c.W << "x" << c.H;
    }
    // 0.9 × 3840 = 3456 and 0.9 × 2160 = 1944 both hold 2 × 1280 by 2 × 720, so the client size
    // doubles to 2560 × 1440.
    const Orvanti::WindowSettings s = MakeWindowSettings(VideoMode{3840, 2160}, 1280, 720);
    EXPECT_EQ(s.ClientWidth, 2560);
    EXPECT_EQ(s.ClientHeight, 1440);
    EXPECT_EQ(s.Title, "Tovrel");
    // Major times ten plus minor folds the version into one number, so 3.3 reads as 33.
    EXPECT_EQ(s.GlMajor * 10 + s.GlMinor, 33);
}

} // namespace WindowSettingsTestFile
