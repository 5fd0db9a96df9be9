// Runs the real player on a short timeline from disk under X (Xvfb when no display is
// set) and checks that it loads, plays to the end and closes by itself with status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/PrivatePlayer.h"

namespace DemoHostEndToEndTestFile {

TEST(DemoHostEndToEndTest, ShortTimelinePlaysToItsEndAndExitsZero) {
    // 1.5 s of clips; the window must close on its own well inside the timeout.
    const Orvanti::Testing::PrivatePlayer player;
    const auto r = player.Play(std::string(TOVREL_SOURCE_DIR) + "/tests/fixtures/host/short-show.json", 60);
    EXPECT_NE(r.Output.find("player-exit=0"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("[warmup] 2/2 clips warmed"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("[loader]"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("[startup]"), std::string::npos) << r.Output;
    EXPECT_TRUE(std::filesystem::exists(player.Folder() / "profiling-report.txt"));
}

} // namespace DemoHostEndToEndTestFile
