// Starts the real player in a window under X (Xvfb when no display is set), taps
// Escape with xdotool and checks the exit status and the report beside the executable.
#include <gtest/gtest.h>

#include "support/ShellRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {
using Orvanti::Testing::HaveTool;
using Orvanti::Testing::RunShell;
using Orvanti::Testing::InXSession;
using Result = Orvanti::Testing::ShellResult;

// The script runs inside the X session: start the player, wait for its window, tap
// Escape, report the player's own exit code.
std::string SessionScript(const std::string& extraKeys) {
    const std::string exe = TOVREL_EXE_PATH;
    return "'" + exe + "' --no-timeline --windowed & pid=$!; "
           "wid=$(timeout 30 xdotool search --sync --name '^Tovrel' | head -n1); "
           "if [ -z \"$wid\" ]; then kill $pid; wait $pid; exit 97; fi; "
           "sleep 1; " + extraKeys +
           "xdotool windowfocus --sync \"$wid\" key Escape; "
           "timeout 30 tail --pid=$pid -f /dev/null || { kill $pid; exit 98; }; "
           "wait $pid; echo \"player-exit=$?\"";
}

} // namespace

TEST(ProgramEndToEndTest, KeysReachTheWindowAndEscapeExitsZeroWritingTheReport) {
    if (!HaveTool("xdotool") || !HaveTool("xvfb-run")) GTEST_SKIP() << "needs xdotool and xvfb-run";
    const std::filesystem::path report = std::filesystem::path(TOVREL_EXE_PATH).parent_path() / "profiling-report.txt";
    std::filesystem::remove(report);

    // Shift+grave flips the parallel switch; grave prints and writes the report; Escape closes,
    // which writes the report once more. Taps are shorter than a frame on purpose.
    const Result r = RunShell(InXSession(SessionScript(
        "xdotool windowfocus --sync \"$wid\" key shift+grave; sleep 0.3; "
        "xdotool windowfocus --sync \"$wid\" key grave; sleep 0.3; ")));
    EXPECT_NE(r.Output.find("player-exit=0"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("[profiling] UseParallel = False"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("=== Profiling @ 1280x720 | FPS "), std::string::npos) << r.Output;
    const std::string written = "[profiling] rapport geschreven naar: " + report.string();
    const size_t first = r.Output.find(written);
    ASSERT_NE(first, std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find(written, first + 1), std::string::npos) << r.Output;
    ASSERT_TRUE(std::filesystem::exists(report));
    std::ifstream f(report, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_EQ(text.str().rfind("=== Profiling @ 1280x720 | FPS ", 0), 0u) << text.str();
    EXPECT_NE(text.str().find("UseParallel=False"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\r\n"), std::string::npos);
}

TEST(ProgramEndToEndTest, RefusedResolutionExitsBeforeAnyWindowWithOneLine) {
    const Result r = RunShell(std::string("'") + TOVREL_EXE_PATH + "' --resolution 0x480 --no-timeline");
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_EQ(r.Output, "Ongeldige --resolution '0x480'. Gebruik bv. 320x200, 640x480, 1280x720, 1920x1080.\n");
}
