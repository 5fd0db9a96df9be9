// The program's start: make the window library loadable, read the command line, size
// the window from the primary monitor, run the demo window until it closes.
#pragma once

#include <span>
#include <string>

namespace Skelbrin {

class Program {
public:
    // 0 after the window has closed; non-zero with one line on standard error when the
    // command line is refused or the window cannot run.
    static int Main(std::span<const std::string> arguments);

    // Puts a window library carried inside the executable where the loader finds it.
    // The Linux build links the system's GLFW and carries none, so this stops at its
    // first step.
    static void BootstrapNativeLibs();
};

} // namespace Skelbrin
