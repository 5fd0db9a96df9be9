#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace CommandLineTestFile {

using Skelbrin::CommandLine;
using Skelbrin::CommandLineError;
using Skelbrin::StartupSettings;

namespace {
const std::string kDefaultPath = "/assets/demo.json";

struct Outcome {
    std::optional<std::string> TimelinePath;
    bool Fullscreen;
    int Width;
    int Height;
};

Outcome Decide(const std::vector<std::string>& args) {
    const StartupSettings s = CommandLine::Parse(args);
    const auto path = CommandLine::TimelinePathOrDefault(s, kDefaultPath);
    return {path, CommandLine::StartsFullscreen(s, path.has_value()), s.RenderWidth, s.RenderHeight};
}

std::string ErrorOf(const std::vector<std::string>& args) {
    try {
        CommandLine::Parse(args);
    } catch (const CommandLineError& e) {
        return e.what();
    }
    return "";
}

std::string ResolutionMessage(const std::string& v) {
    return "Ongeldige --resolution '" + v + "'. Gebruik bv. 320x200, 640x480, 1280x720, 1920x1080.";
}
} // namespace

TEST(CommandLineTest, ArgumentTable) {
    struct Case {
        std::vector<std::string> Args;
        Outcome Expected;
    };
    const std::optional<std::string> none;
    const Case cases[] = {
        {{}, {kDefaultPath, true, 1280, 720}},
        {{"--no-timeline"}, {none, false, 1280, 720}},
        {{"--no-timeline", "--fullscreen"}, {none, true, 1280, 720}},
        {{"--timeline", "a.json", "--windowed"}, {"a.json", false, 1280, 720}},
        {{"--fullscreen", "--windowed"}, {kDefaultPath, true, 1280, 720}},
        {{"--no-timeline", "--timeline", "b.json"}, {"b.json", true, 1280, 720}},
        // A value option as the last argument is ignored.
        {{"--timeline"}, {kDefaultPath, true, 1280, 720}},
        {{"--no-timeline", "--timeline"}, {none, false, 1280, 720}},
        {{"--width"}, {kDefaultPath, true, 1280, 720}},
        {{"--resolution"}, {kDefaultPath, true, 1280, 720}},
        // The value is consumed even when it looks like an option.
        {{"--timeline", "--windowed"}, {"--windowed", true, 1280, 720}},
        {{"--timeline="}, {"", true, 1280, 720}},
        {{"--timeline=x=y.json"}, {"x=y.json", true, 1280, 720}},
        {{"--TIMELINE=Some/Path.JSON"}, {"Some/Path.JSON", true, 1280, 720}},
        {{"--TIMELINE", "c.json", "--WINDOWED"}, {"c.json", false, 1280, 720}},
        {{"--Resolution", "640X480"}, {kDefaultPath, true, 640, 480}},
        {{"--timelinex", "--no-timelines", "--width=5", "stray"}, {kDefaultPath, true, 1280, 720}},
        {{"--resolution", "800x600", "--width", "1024"}, {kDefaultPath, true, 1024, 600}},
        {{"--width", "1024", "--resolution", "800x600"}, {kDefaultPath, true, 800, 600}},
        {{"--height", "300", "--height", "400"}, {kDefaultPath, true, 1280, 400}},
        {{"--width", " +800 ", "--height", "\t600\n"}, {kDefaultPath, true, 800, 600}},
        {{"--resolution", " 640 x 360 "}, {kDefaultPath, true, 640, 360}},
        {{"--resolution", "16384x1"}, {kDefaultPath, true, 16384, 1}},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.Args) label += "[" + a + "]";
        const Outcome got = Decide(c.Args);
        EXPECT_EQ(got.TimelinePath, c.Expected.TimelinePath) << label;
        EXPECT_EQ(got.Fullscreen, c.Expected.Fullscreen) << label;
        EXPECT_EQ(got.Width, c.Expected.Width) << label;
        EXPECT_EQ(got.Height, c.Expected.Height) << label;
    }
}

TEST(CommandLineTest, BadResolutionsFailWithTheUsageMessage) {
    for (const std::string v : {"640x480x2", "x480", "0x480", "-640x480", "640x0", "640", "", "640x", "axb",
                                "640x480.5", "99999999999x480", "+-640x480"}) {
        EXPECT_EQ(ErrorOf({"--resolution", v}), ResolutionMessage(v)) << v;
        EXPECT_THROW(CommandLine::ParseResolution(v), CommandLineError) << v;
    }
    // Only the check comes after lower-casing; the message quotes the value as given.
    EXPECT_EQ(ErrorOf({"--resolution", "X480"}), ResolutionMessage("X480"));
}

TEST(CommandLineTest, RenderSidesOutsideOneTo16384AreRefusedNamingTheValue) {
    for (const std::string v : {"0", "-5", "16385", "abc", "99999999999", "12.5", ""}) {
        for (const std::string option : {"--width", "--height"}) {
            EXPECT_EQ(ErrorOf({option, v}),
                      "Ongeldige " + option + " '" + v + "'. Gebruik een geheel getal van 1 tot 16384.")
                << option << " " << v;
        }
    }
    const std::string message = ErrorOf({"--resolution", "16385x720"});
    EXPECT_NE(message.find("'16385x720'"), std::string::npos) << message;
    // A refused value stops the reading even when a later argument would override it.
    EXPECT_FALSE(ErrorOf({"--width", "0", "--width", "800"}).empty());
}

} // namespace CommandLineTestFile
