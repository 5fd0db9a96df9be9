/*
 * Sizes the window's client area as the render resolution times 1 or 2. The factor depends on
 * whether 90 % of the primary monitor's mode holds twice that resolution; all other WindowSettings
 * fields keep their defaults.
 */
#include "platform/WindowSettings.h"

#include <cstdint>

#include "core/Numeric.h"

namespace Orvanti {

int ComputeWindowScale(const std::optional<VideoMode>& monitor, int renderWidth, int renderHeight) {
    constexpr float kUsableFraction = 0.9f; // leave room for panels and the window frame
    if (!monitor) return 1;
    const int usableW = Core::Num::ToInt(kUsableFraction * static_cast<float>(monitor->Width));
    const int usableH = Core::Num::ToInt(kUsableFraction * static_cast<float>(monitor->Height));
    // Compares in 64 bits so doubling a large render size cannot overflow int. Example: a
    // 1920×1080 monitor gives 1728×972; 640×360 doubles to 1280×720 and fits (scale 2), while
    // 960×540 needs 1920 and does not (scale 1).
    const bool fitsTwice = static_cast<int64_t>(usableW) >= 2 * static_cast<int64_t>(renderWidth) &&
                           static_cast<int64_t>(usableH) >= 2 * static_cast<int64_t>(renderHeight);
    return fitsTwice ? 2 : 1;
}

WindowSettings MakeWindowSettings(const std::optional<VideoMode>& monitor, int renderWidth, int renderHeight) {
    const int scale = ComputeWindowScale(monitor, renderWidth, renderHeight);
    WindowSettings s;
    s.ClientWidth = renderWidth * scale;
    s.ClientHeight = renderHeight * scale;
    return s;
}

} // namespace Orvanti
