// Plays the embedded show from its first frame to its last through a private copy of the
// real player in its own X session, on the real clock with silent audio output: the show
// must load, warm every clip, play its whole length and close by itself with status 0,
// with nothing on standard error. It takes the show's length (about three minutes), so
// it is disabled in plain runs of the test program; CTest runs it as one entry of its own
// with the label "long" (`ctest -LE long` leaves it out).
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/PrivatePlayer.h"
#include "support/ShellRun.h"

namespace DemoShowEndToEndTestFile {

using Orvanti::Testing::InXSession;
using Orvanti::Testing::RunShell;

TEST(DemoShowEndToEndTest, DISABLED_EmbeddedShowPlaysToItsEndAndClosesByItself) {
    const Orvanti::Testing::PrivatePlayer player; // no assets folder above it: the embedded show
    const std::string folder = player.Folder().string();
    // Standard error goes to a file of its own; the script prints it between markers.
    const auto r = RunShell(InXSession(
        "cd '" + folder + "'; start=$(date +%s); "
        "SDL_AUDIODRIVER=dummy timeout 600 ./tovrel --windowed >out.log 2>err.log; status=$?; "
        "echo \"seconds=$(( $(date +%s) - start ))\"; cat out.log; "
        "echo '--stderr--'; cat err.log; echo '--end--'; echo \"player-exit=$status\""));

    EXPECT_NE(r.Output.find("player-exit=0"), std::string::npos) << r.Output;
    const size_t errBegin = r.Output.find("--stderr--\n");
    ASSERT_NE(errBegin, std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.substr(errBegin + 11, r.Output.find("--end--") - errBegin - 11), "") << r.Output;

    // Every clip warmed, none skipped for failing.
    std::smatch warm;
    ASSERT_TRUE(std::regex_search(r.Output, warm, std::regex(R"(\[warmup\] (\d+)/(\d+) clips warmed)"))) << r.Output;
    EXPECT_EQ(warm[1], warm[2]) << r.Output;
    // It played to the end: the show lasts 167.57 s, and the window closes 0.15 s before.
    std::smatch seconds;
    ASSERT_TRUE(std::regex_search(r.Output, seconds, std::regex(R"(seconds=(\d+))"))) << r.Output;
    EXPECT_GE(std::stoi(seconds[1]), 167) << r.Output;
    EXPECT_NE(r.Output.find("[profiling] rapport geschreven naar: "), std::string::npos) << r.Output;
}

} // namespace DemoShowEndToEndTestFile
