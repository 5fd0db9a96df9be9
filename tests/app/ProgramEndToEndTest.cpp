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

namespace ProgramEndToEndTestFile {

namespace {
using Orvanti::Testing::HaveTool;
using Orvanti::Testing::RunShell;
using Orvanti::Testing::InXSession;
using Result = Orvanti::Testing::ShellResult;

// The script runs inside the X session: start the player with its output in a log, wait
// for its window, run the key steps, tap Escape, print the log and the player's exit code.
// Key steps wait for the player's answer in the log instead of sleeping: a frame can take
// longer than any fixed pause on a loaded machine, and a modifier must still be held when
// the frame reads its key.
std::string SessionScript(const std::string& keySteps) {
    const std::string exe = TOVREL_EXE_PATH;
    return "log=$(mktemp); '" + exe + "' --no-timeline --windowed >\"$log\" 2>&1 & pid=$!; "
           "waitlog() { i=0; while [ $i -lt ${2:-300} ]; do grep -qF \"$1\" \"$log\" && return 0; sleep 0.1; i=$((i+1)); done; return 1; }; "
           "wid=$(timeout 30 xdotool search --sync --name '^Tovrel' | head -n1); "
           "if [ -z \"$wid\" ]; then kill $pid; wait $pid; cat \"$log\"; exit 97; fi; "
           "sleep 1; " + keySteps +
           "xdotool windowfocus --sync \"$wid\" key Escape; "
           "timeout 30 tail --pid=$pid -f /dev/null || { kill $pid; cat \"$log\"; exit 98; }; "
           "wait $pid; status=$?; cat \"$log\"; rm -f \"$log\"; echo \"player-exit=$status\"";
}

} // namespace

TEST(ProgramEndToEndTest, KeysReachTheWindowAndEscapeExitsZeroWritingTheReport) {
    if (!HaveTool("xdotool") || !HaveTool("xvfb-run")) GTEST_SKIP() << "needs xdotool and xvfb-run";
    const std::filesystem::path report = std::filesystem::path(TOVREL_EXE_PATH).parent_path() / "profiling-report.txt";
    std::filesystem::remove(report);

    // Shift+grave flips the parallel switch; grave prints and writes the report; Escape closes,
    // which writes the report once more. Each step waits for the player's answer.
    const Result r = RunShell(InXSession(SessionScript(
        "xdotool windowfocus --sync \"$wid\" keydown shift key grave; waitlog 'UseParallel = False'; "
        "xdotool keyup shift; "
        // A tap that lands before the player has seen the previous key go up is no new edge: tap again.
        "n=0; while [ $n -lt 10 ]; do xdotool windowfocus --sync \"$wid\" key grave; "
        "waitlog 'rapport geschreven' 30 && break; n=$((n+1)); done; ")));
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
    // No display is set up: a window would fail with another line.
    const struct {
        const char* Args;
        std::string Line;
    } cases[] = {
        {"--resolution 0x480", "Ongeldige --resolution '0x480'. Gebruik bv. 320x200, 640x480, 1280x720, 1920x1080.\n"},
        {"--resolution 16384x16384",
         "Te grote resolutie 16384x16384: de buffers vragen 512 GiB, meer dan 16 GiB. Hoogstens 8388608 pixels, bv. "
         "3840x2160.\n"},
    };
    for (const auto& c : cases) {
        const Result r = RunShell(std::string("DISPLAY= '") + TOVREL_EXE_PATH + "' " + c.Args + " --no-timeline");
        EXPECT_EQ(r.ExitCode, 2) << c.Args;
        EXPECT_EQ(r.Output, c.Line) << c.Args;
    }
}

} // namespace ProgramEndToEndTestFile
