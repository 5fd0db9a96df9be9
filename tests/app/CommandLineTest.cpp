/*
 * Tests of command-line parsing: the timeline path and fullscreen choice, render sizes given as
 * --width, --height or --resolution, the fixed error texts for bad values, and the refusal of
 * sizes whose buffers would pass 16 GiB. A final test measures heap growth across the embedded
 * show to check the per-pixel cost on which that ceiling rests. Decide and ErrorOf run Parse and
 * reduce the result to what the tables compare.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the sanitizer's allocator serves the heap, so HeapInUse reads the
// sanitizer's counter instead of the C library's statistics.
#define COMMAND_LINE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COMMAND_LINE_TEST_ASAN 1
#endif
#endif
#ifdef COMMAND_LINE_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include "app/PipelineClipRenderer.h"
#include "app/ServiceWiring.h"
#include "pipeline/RenderPipeline.h"
#include "sequencing/timeline/TimelineSequencer.h"

namespace CommandLineTestFile {

using Skelbrin::CommandLine;
using Skelbrin::CommandLineError;
using Skelbrin::StartupSettings;

namespace {
// What TimelinePathOrDefault returns when the arguments name no timeline and do not turn it off.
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
    // Fullscreen depends on whether a timeline will run, so the resolved path is passed in rather
    // than the raw settings.
    return {path, CommandLine::StartsFullscreen(s, path.has_value()), s.RenderWidth, s.RenderHeight};
}

// Returns an empty string when parsing succeeds, which the size table uses to mean "accepted".
std::string ErrorOf(const std::vector<std::string>& args) {
    try {
        CommandLine::Parse(args);
    } catch (const CommandLineError& e) {
        return e.what();
    }
    return "";
}

// Bytes the program holds on the heap now.
size_t HeapInUse() {
#ifdef COMMAND_LINE_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    // In-use arena bytes plus blocks mapped separately; large buffers take the second route.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

std::string ResolutionMessage(const std::string& v) {
    return "Ongeldige --resolution '" + v + "'. Gebruik bv. 320x200, 640x480, 1280x720, 1920x1080.";
}
} // namespace

// The table shows the rules: with a timeline the default is fullscreen, without one it is
// windowed, and --fullscreen wins over --windowed in either order. Options ignore case, the "="
// form is taken for --timeline, and "--width=5" is ignored like any unknown argument. For each
// side, the last --width, --height or --resolution wins.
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
        // Brackets show empty and whitespace-filled arguments in a failure message.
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
    // Each value is refused both by the whole parse and by ParseResolution alone, with the same
    // usage text quoting the value unchanged.
    for (const std::string v : {"640x480x2", "x480", "0x480", "-640x480", "640x0", "640", "", "640x", "axb",
                                "640x480.5", "99999999999x480", "+-640x480"}) {
        EXPECT_EQ(ErrorOf({"--resolution", v}), ResolutionMessage(v)) << v;
        EXPECT_THROW(CommandLine::ParseResolution(v), CommandLineError) << v;
    }
    // Only the check comes after lower-casing; the message quotes the value as given.
    EXPECT_EQ(ErrorOf({"--resolution", "X480"}), ResolutionMessage("X480"));
}

TEST(CommandLineTest, RenderSidesOutsideOneTo16384AreRefusedNamingTheValue) {
    // Text, decimals, an empty string and values that overflow an int are refused with the same
    // message as out-of-range numbers.
    for (const std::string v : {"0", "-5", "16385", "abc", "99999999999", "12.5", ""}) {
        for (const std::string option : {"--width", "--height"}) {
            EXPECT_EQ(ErrorOf({option, v}),
                      "Ongeldige " + option + " '" + v + "'. Gebruik een geheel getal van 1 tot 16384.")
                << option << " " << v;
        }
    }
    // The range check applies inside --resolution too, and the message quotes the whole value.
    const std::string message = ErrorOf({"--resolution", "16385x720"});
    EXPECT_NE(message.find("'16385x720'"), std::string::npos) << message;
    // A refused value stops the reading even when a later argument would override it.
    EXPECT_FALSE(ErrorOf({"--width", "0", "--width", "800"}).empty());
}

} // namespace CommandLineTestFile

namespace CommandLineTestFile {

// The ceiling is 16 GiB at 2 KiB a pixel, which allows 8,388,608 pixels, so 4096x2048 is exactly
// the limit. The GiB figure is rounded up: 4097x2048 needs just over 16 GiB and shows as 17, while
// 8192x8192 shows as 128 and 16384x16384 as 512.
TEST(CommandLineTest, SizesWhoseBuffersPassSixteenGiBAreRefusedNamingTheSize) {
    struct Case {
        std::vector<std::string> Args;
        std::string Error; // empty: accepted
    };
    // The check runs on the final size after every argument is read: the last case lowers
    // 8192x8192 to 8192x1024, exactly 8,388,608 pixels, and is accepted.
    const Case cases[] = {
        {{"--resolution", "3840x2160"}, ""},
        {{"--resolution", "4096x2048"}, ""}, // 2 KiB × 2^23 pixels: exactly the ceiling
        {{"--resolution", "4097x2048"},
         "Te grote resolutie 4097x2048: de buffers vragen 17 GiB, meer dan 16 GiB. Hoogstens 8388608 pixels, bv. "
         "3840x2160."},
        {{"--resolution", "16384x16384"},
         "Te grote resolutie 16384x16384: de buffers vragen 512 GiB, meer dan 16 GiB. Hoogstens 8388608 pixels, bv. "
         "3840x2160."},
        {{"--resolution", "16384x1"}, ""},
        // Each side alone is fine; together they are not, whichever option comes last.
        {{"--width", "8192", "--height", "8192"},
         "Te grote resolutie 8192x8192: de buffers vragen 128 GiB, meer dan 16 GiB. Hoogstens 8388608 pixels, bv. "
         "3840x2160."},
        {{"--resolution", "8192x8192", "--height", "1024"}, ""},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& a : c.Args) label += "[" + a + "]";
        EXPECT_EQ(ErrorOf(c.Args), c.Error) << label;
    }
}

} // namespace CommandLineTestFile

namespace CommandLineTestFile {

// The size refusal rests on kBytesPerRenderPixel: a pipeline and the double-resolution one
// (four times the pixels) with everything their effects keep after the embedded show. The
// growth from one size to a larger one is what a pixel costs; fixed caches cancel out.
TEST(CommandLineTest, TheMemoryBudgetCoversAPipelineThroughTheWholeShow) {
    // The show is loaded once and reused at every size, so its own allocations stay out of the
    // measured growth.
    Orvanti::WireServices();
    Orvanti::Sequencing::Timeline::TimelineSequencer show(Orvanti::AssetTimelineServices());
    show.Load("demo.json");
    // The peak comes from one sample every two seconds of show time, taken after each frame;
    // memory an effect holds only during a frame is not seen.
    const auto peakBytes = [&](int width, int height) {
        const size_t base = HeapInUse();
        size_t peak = base;
        Orvanti::Rendering::RenderPipeline pipeline(width, height);
        Orvanti::PipelineClipRenderer renderer(pipeline);
        show.WarmupClips(renderer, width, height);
        for (float t = 0.0f; t < show.Duration(); t += 2.0f) {
            const Orvanti::Core::FrameState frame = show.BuildFrameState(t);
            pipeline.ClearRenderTargetAssignments();
            pipeline.RenderFrame(frame, 1.0f / 60.0f, Orvanti::Rendering::RenderPipeline::DefaultState);
            peak = std::max(peak, HeapInUse());
        }
        pipeline.Dispose();
        return peak - base;
    };
    peakBytes(64, 36); // process-wide caches (fonts, images) are made once, not per pixel
    const size_t small = peakBytes(160, 90);
    const size_t large = peakBytes(320, 180);
    // Subtracting two sizes cancels the fixed costs: 57,600 minus 14,400 gives 43,200 extra
    // pixels.
    const double perPixel = (static_cast<double>(large) - static_cast<double>(small)) / (320 * 180 - 160 * 90);
    // A factor of five covers a pipeline at the requested size plus the double-resolution one with
    // four times the pixels.
    EXPECT_LE(perPixel * 5.0, static_cast<double>(CommandLine::kBytesPerRenderPixel)) << perPixel;
    // The pipeline's own 30 frame buffers alone are 120 bytes a pixel: less means nothing was measured.
    EXPECT_GE(perPixel, 120.0);
}

} // namespace CommandLineTestFile
