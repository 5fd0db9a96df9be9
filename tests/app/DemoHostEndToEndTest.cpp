// Runs the real player on a short timeline from disk under X (Xvfb when no display is
// set) and checks that it loads, plays to the end and closes by itself with status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ShellRun.h"
#include "support/TempDir.h"

using Orvanti::Testing::InXSession;
using Orvanti::Testing::RunShell;

TEST(DemoHostEndToEndTest, ShortTimelinePlaysToItsEndAndExitsZero) {
    // A private copy of the player, so its profiling report lands in a folder of its own
    // and never races the other end-to-end runs over the one beside the build's player.
    Orvanti::Testing::TempDir dir;
    const std::filesystem::path exe = dir.Path() / "tovrel";
    std::filesystem::copy_file(TOVREL_EXE_PATH, exe);

    // 1.5 s of clips; the window must close on its own well inside the timeout.
    const std::string timeline = std::string(TOVREL_SOURCE_DIR) + "/tests/fixtures/host/short-show.json";
    const auto r = RunShell(InXSession("timeout 60 '" + exe.string() + "' --timeline '" + timeline +
                                       "' --windowed; echo \"player-exit=$?\""));
    EXPECT_NE(r.Output.find("player-exit=0"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("[warmup] 2/2 clips warmed"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("[loader]"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("[startup]"), std::string::npos) << r.Output;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "profiling-report.txt"));
}
