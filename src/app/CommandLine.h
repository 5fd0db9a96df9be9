// The player's command line: options read left to right into the start-up settings,
// and the two decisions that follow from them (which timeline, fullscreen or not).
// Opening the window and everything after it is Program's job.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Skelbrin {

struct StartupSettings {
    std::optional<std::string> TimelinePath; // --timeline / --timeline=
    bool FullscreenRequested = false;
    bool WindowedRequested = false;
    bool NoTimeline = false;
    int RenderWidth = 1280;
    int RenderHeight = 720;
};

struct Resolution {
    int Width = 0;
    int Height = 0;
};

// A bad option value; what() is the one-line message for standard error.
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CommandLine {
public:
    // Every frame buffer is render width × height; beyond this a side is refused
    // before anything is allocated.
    static constexpr int kMaxRenderSide = 16384;
    // What one render pixel costs: a pipeline with its effects' scratch holds 345 bytes a
    // pixel after the whole embedded show (measured from 160x90 to 1280x720), and the
    // double-resolution pipeline (Tab) four times that; 2 KiB leaves room for the textures
    // of the presenter and the loading frame.
    static constexpr int64_t kBytesPerRenderPixel = 2048;
    // Sizes whose buffers would need more are refused before the window opens: a fixed
    // figure, so a size plays everywhere or nowhere. 3840x2160 fits.
    static constexpr int64_t kMaxRenderBytes = int64_t{16} << 30;

    // Arguments without the program name. Throws CommandLineError.
    static StartupSettings Parse(std::span<const std::string> arguments);

    // "640x480" (any letter case); throws CommandLineError with the usage hint.
    static Resolution ParseResolution(std::string_view text);

    // The given timeline, else the default one unless --no-timeline.
    static std::optional<std::string> TimelinePathOrDefault(const StartupSettings& settings,
                                                            const std::string& defaultPath);

    // A timeline plays fullscreen unless --windowed; --fullscreen always wins.
    static bool StartsFullscreen(const StartupSettings& settings, bool hasTimelinePath);
};

} // namespace Skelbrin
