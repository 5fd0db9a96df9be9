/*
 * Reads the player's arguments left to right into StartupSettings, checking each render side
 * against kMaxRenderSide as it is read and the buffer size only once the loop ends. Unknown
 * arguments, and a value option given as the last argument, are skipped without error. A bad value
 * throws CommandLineError with a Dutch message. The two decisions at the end read only the
 * finished settings.
 */
#include "app/CommandLine.h"

#include "core/Numeric.h"

namespace Skelbrin {

namespace {
using Orvanti::Core::Num::EqualsIgnoreCase;

constexpr std::string_view kTimelineEquals = "--timeline=";

// Decimal 32-bit integer, white space around it and one optional sign.
std::optional<int> ParseInteger(std::string_view text) {
    const std::string_view trimmed = Orvanti::Core::Num::TrimAscii(text);
    // A plus followed directly by a minus is turned away here before ParseInt sees it, so "+-5"
    // gives nullopt.
    if (trimmed.size() >= 2 && trimmed[0] == '+' && trimmed[1] == '-') return std::nullopt;
    return Orvanti::Core::Num::ParseInt(trimmed);
}

std::string ResolutionMessage(std::string_view value) {
    return "Ongeldige --resolution '" + std::string(value) +
           "'. Gebruik bv. 320x200, 640x480, 1280x720, 1920x1080.";
}

bool IsRenderSide(int v) { return v >= 1 && v <= CommandLine::kMaxRenderSide; }

int ParseRenderSide(std::string_view option, std::string_view value) {
    const std::optional<int> v = ParseInteger(value);
    if (!v || !IsRenderSide(*v))
        throw CommandLineError("Ongeldige " + std::string(option) + " '" + std::string(value) +
                               "'. Gebruik een geheel getal van 1 tot " +
                               std::to_string(CommandLine::kMaxRenderSide) + ".");
    return *v;
}
// Past the per-side check both sides are at most 16384, so the product fits in 64 bits.
void CheckRenderMemory(int width, int height) {
    // At the largest sides, 16384 × 16384 = 268,435,456 pixels × 2048 bytes = 549,755,813,888
    // bytes, which fits easily in int64_t.
    const int64_t pixels = int64_t{width} * height;
    const int64_t bytes = pixels * CommandLine::kBytesPerRenderPixel;
    if (bytes <= CommandLine::kMaxRenderBytes) return;
    constexpr int64_t kGiB = int64_t{1} << 30;
    // GiB are rounded up. For example, 4096x2160 needs 18,119,393,280 bytes and is reported as 17
    // GiB against the 16 GiB limit, with at most 8,388,608 pixels allowed.
    throw CommandLineError("Te grote resolutie " + std::to_string(width) + "x" + std::to_string(height) +
                           ": de buffers vragen " + std::to_string((bytes + kGiB - 1) / kGiB) + " GiB, meer dan " +
                           std::to_string(CommandLine::kMaxRenderBytes / kGiB) + " GiB. Hoogstens " +
                           std::to_string(CommandLine::kMaxRenderBytes / CommandLine::kBytesPerRenderPixel) +
                           " pixels, bv. 3840x2160.");
}
} // namespace

Resolution CommandLine::ParseResolution(std::string_view text) {
    const std::string lower = Orvanti::Core::Num::ToLowerAscii(text);
    // Splits at the first 'x' after lowercasing, so "640X480" works but "640x480x2" fails because
    // "480x2" is not an integer. Only positivity is checked here; Parse applies the per-side
    // range.
    const size_t x = lower.find('x');
    if (x != std::string::npos) {
        const std::optional<int> w = ParseInteger(std::string_view(lower).substr(0, x));
        const std::optional<int> h = ParseInteger(std::string_view(lower).substr(x + 1));
        if (w && h && *w > 0 && *h > 0) return {*w, *h};
    }
    throw CommandLineError(ResolutionMessage(text));
}

StartupSettings CommandLine::Parse(std::span<const std::string> args) {
    StartupSettings s;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // The prefix is matched case-insensitively. "--timeline=" with nothing after it still
        // stores an empty path, which TimelinePathOrDefault then treats as a given timeline.
        if (arg.size() >= kTimelineEquals.size() &&
            EqualsIgnoreCase(std::string_view(arg).substr(0, kTimelineEquals.size()), kTimelineEquals)) {
            s.TimelinePath = arg.substr(kTimelineEquals.size());
        } else if (EqualsIgnoreCase(arg, "--timeline") && hasValue) {
            // The pre-increment consumes the value, so a path that starts with "--" is never read
            // as an option.
            s.TimelinePath = args[++i];
        } else if (EqualsIgnoreCase(arg, "--fullscreen")) {
            s.FullscreenRequested = true;
        } else if (EqualsIgnoreCase(arg, "--windowed")) {
            s.WindowedRequested = true;
        } else if (EqualsIgnoreCase(arg, "--no-timeline")) {
            s.NoTimeline = true;
        } else if (EqualsIgnoreCase(arg, "--width") && hasValue) {
            s.RenderWidth = ParseRenderSide("--width", args[++i]);
        } else if (EqualsIgnoreCase(arg, "--height") && hasValue) {
            s.RenderHeight = ParseRenderSide("--height", args[++i]);
        } else if (EqualsIgnoreCase(arg, "--resolution") && hasValue) {
            const std::string& value = args[++i];
            const Resolution r = ParseResolution(value);
            // Positive but absurd sizes would only fail later, inside an allocation.
            if (!IsRenderSide(r.Width) || !IsRenderSide(r.Height))
                throw CommandLineError("Ongeldige --resolution '" + value + "'. Elke zijde moet van 1 tot " +
                                       std::to_string(kMaxRenderSide) + " zijn.");
            s.RenderWidth = r.Width;
            s.RenderHeight = r.Height;
        }
    }
    // Width and height may come from separate options: the size is whole only here.
    CheckRenderMemory(s.RenderWidth, s.RenderHeight);
    return s;
}

std::optional<std::string> CommandLine::TimelinePathOrDefault(const StartupSettings& s,
                                                              const std::string& defaultPath) {
    // An explicit timeline outranks --no-timeline, whichever came first.
    if (s.TimelinePath) return s.TimelinePath;
    if (s.NoTimeline) return std::nullopt;
    return defaultPath;
}

bool CommandLine::StartsFullscreen(const StartupSettings& s, bool hasTimelinePath) {
    // With both --fullscreen and --windowed given, fullscreen wins. --windowed only matters when a
    // timeline is present.
    return s.FullscreenRequested || (hasTimelinePath && !s.WindowedRequested);
}

} // namespace Skelbrin
