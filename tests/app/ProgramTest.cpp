/*
 * Checks Program::Main's exit status and its standard error output, with the window replaced by a
 * play callback. RunMain sends std::cerr to a string stream, runs Main with a wrapper that records
 * whether play was called, then puts the old buffer back. A normal close exits 0 and prints
 * nothing. A std::bad_alloc from play exits 1 with a line that names the resolution, and any other
 * exception exits 1 with its message. A resolution past the memory ceiling exits 2 before play is
 * ever called.
 */
#include "app/Program.h"

#include <gtest/gtest.h>

#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ProgramTestFile {

using Skelbrin::Program;
using Skelbrin::StartupSettings;

namespace {
struct Outcome {
    // Stays -1 until Main returns.
    int Code = -1;
    std::string Error; // what reached standard error
    bool Played = false;
};

// Main with the window replaced by `play`; standard error captured.
Outcome RunMain(const std::vector<std::string>& args, const std::function<void(const StartupSettings&)>& play) {
    Outcome out;
    std::ostringstream captured;
    // Keeps the previous buffer of std::cerr so it can be put back after Main returns.
    std::streambuf* const previous = std::cerr.rdbuf(captured.rdbuf());
    out.Code = Program::Main(args, [&](const StartupSettings& s) {
        out.Played = true;
        play(s);
    });
    std::cerr.rdbuf(previous);
    out.Error = captured.str();
    return out;
}
} // namespace

TEST(ProgramTest, FailuresEndTheRunWithOneLineAndTheirStatus) {
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        std::function<void(const StartupSettings&)> Play;
        int Code;
        std::string Error;
        bool Played;
    };
    const auto nothing = [](const StartupSettings&) {};
    // The ceiling case works out as follows. 16384x16384 is 268,435,456 pixels, and 512 GiB over
    // that is 2048 bytes per pixel. 16 GiB at 2048 bytes gives the 8,388,608-pixel limit, and
    // 3840x2160 at 8,294,400 pixels fits under it.
    const Case cases[] = {
        {"window closes", {}, nothing, 0, "", true},
        // Memory running out while the window runs (a frame, a pipeline) names the size.
        {"out of memory", {"--resolution", "640x480"}, [](const StartupSettings&) { throw std::bad_alloc(); }, 1,
         "[fatal] geheugen op bij 640x480 (std::bad_alloc)\n", true},
        {"other failure", {}, [](const StartupSettings&) { throw std::runtime_error("kapot"); }, 1, "[fatal] kapot\n",
         true},
        // Refused before anything of the window exists.
        {"size past the memory ceiling", {"--resolution", "16384x16384"}, nothing, 2,
         "Te grote resolutie 16384x16384: de buffers vragen 512 GiB, meer dan 16 GiB. Hoogstens 8388608 pixels, bv. "
         "3840x2160.\n",
         false},
    };
    // Each case checks the status, the exact error text and whether play ran.
    for (const Case& c : cases) {
        const Outcome got = RunMain(c.Args, c.Play);
        EXPECT_EQ(got.Code, c.Code) << c.Name;
        EXPECT_EQ(got.Error, c.Error) << c.Name;
        EXPECT_EQ(got.Played, c.Played) << c.Name;
    }
}

} // namespace ProgramTestFile
