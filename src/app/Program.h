// The program's start: make the window library loadable, read the command line, size
// the window from the primary monitor, run the demo window until it closes.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "app/CommandLine.h"

namespace Skelbrin {

class Program {
public:
    // What runs once the command line is read: the demo window until it closes.
    using Play = std::function<void(const StartupSettings& settings)>;

    // 0 after the window has closed; non-zero with one line on standard error when the
    // command line is refused (2), memory runs out or the window cannot run (1).
    static int Main(std::span<const std::string> arguments, const Play& play = PlayInWindow);

    // Opens the demo window with the settings and runs it until it closes.
    static void PlayInWindow(const StartupSettings& settings);

    // Puts a window library carried inside the executable where the loader finds it.
    // The Linux build links the system's GLFW and carries none, so this stops at its
    // first step.
    static void BootstrapNativeLibs();
};

} // namespace Skelbrin
