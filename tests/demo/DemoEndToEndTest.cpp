// Plays a three-second show built like the embedded demo (included scene parts, forEach,
// render target, strip and blob masks, switcher, GPU layer, events) through the real
// player in a window and checks that it loads, warms every clip, plays and closes by
// itself with status 0 when the show ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ShellRun.h"
#include "support/TempDir.h"

using Orvanti::Testing::InXSession;
using Orvanti::Testing::RunShell;

TEST(DemoEndToEndTest, ShortShowLoadsPlaysAndClosesByItself) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (CI runs the tests under xvfb-run)";
#if !__has_include("app/DemoHost.h")
    GTEST_SKIP() << "needs the demo host, which plays timelines and closes at the end of the show";
#endif
    // A private copy of the player, so its profiling report lands in a folder of its own.
    Orvanti::Testing::TempDir dir;
    const std::filesystem::path exe = dir.Path() / "tovrel";
    std::filesystem::copy_file(TOVREL_EXE_PATH, exe);

    const std::string timeline = std::string(TOVREL_SOURCE_DIR) + "/tests/fixtures/demo/short-show.json";
    const auto r = RunShell(InXSession("timeout 90 '" + exe.string() + "' --timeline '" + timeline +
                                       "' --windowed; echo \"player-exit=$?\""));
    // Title card, tunnel, rotozoom, warp, twister, two flash copies and the GPU layer.
    EXPECT_NE(r.Output.find("[warmup] 8/8 clips warmed"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("player-exit=0"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("[loader]"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("[$include]"), std::string::npos) << r.Output;
}
