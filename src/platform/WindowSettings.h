// What the window library is asked for: the frame-loop rate, the title, the client size
// (render resolution × 1 or × 2 by the primary monitor) and the OpenGL context version.
#pragma once

#include <optional>
#include <string>

namespace Orvanti {

struct FrameLoopSettings {
    double UpdateFrequency = 60.0; // callbacks per second, at most
};

struct WindowSettings {
    std::string Title = "Tovrel";
    int ClientWidth = 1280;
    int ClientHeight = 720;
    bool Visible = true;
    int GlMajor = 3;
    int GlMinor = 3; // core profile, forward-compatible
};

// A monitor's current video mode in pixels.
struct VideoMode {
    int Width = 0;
    int Height = 0;
};

// 2 when 90 % of the monitor (float, truncated) holds twice the render size in both
// directions; 1 otherwise and when the monitor is unknown.
int ComputeWindowScale(const std::optional<VideoMode>& primaryMonitor, int renderWidth, int renderHeight);

WindowSettings MakeWindowSettings(const std::optional<VideoMode>& primaryMonitor, int renderWidth, int renderHeight);

} // namespace Orvanti
