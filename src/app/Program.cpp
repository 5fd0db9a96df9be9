#include "app/Program.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>

#include "app/DemoGame.h"
#include "platform/EmbeddedAssets.h"
#include "app/HostSeam.h"
#include "platform/WindowSettings.h"
#include "platform/GlfwWindow.h"

namespace Skelbrin {

void Program::BootstrapNativeLibs() {
    constexpr std::string_view kNativeLibrary = "Skelbrin.NativeLibs.glfw3.dll";
    const auto assets = Orvanti::Core::EmbeddedAssets();
    const bool carried = std::any_of(assets.begin(), assets.end(),
                                     [&](const Orvanti::Core::EmbeddedAsset& a) { return a.Name == kNativeLibrary; });
    if (!carried) return; // found by the system's ordinary library search
    // A carried library would be written to a temporary folder here; this build never has one.
}

void Program::PlayInWindow(const StartupSettings& settings) {
    const std::optional<std::string> timelinePath =
        CommandLine::TimelinePathOrDefault(settings, Orvanti::DefaultTimelinePath());
    const bool fullscreen = CommandLine::StartsFullscreen(settings, timelinePath.has_value());
    Orvanti::Platform::GlfwLibrary glfw;
    const Orvanti::WindowSettings windowSettings = Orvanti::MakeWindowSettings(
        Orvanti::Platform::GlfwLibrary::PrimaryMonitorMode(), settings.RenderWidth, settings.RenderHeight);
    Orvanti::DemoGame game(Orvanti::FrameLoopSettings{}, windowSettings, timelinePath, fullscreen,
                           settings.RenderWidth, settings.RenderHeight, true);
    game.Run();
}

int Program::Main(std::span<const std::string> arguments, const Play& play) {
    // Memory can run out with any size that passed the command line (other programs hold
    // the rest): that ends the run with a line, never by the terminate handler's abort.
    const auto outOfMemory = [](const std::string& where, const std::bad_alloc& e) {
        std::cerr << "[fatal] geheugen op " << where << " (" << e.what() << ")" << std::endl;
        return 1;
    };
    StartupSettings settings;
    try {
        BootstrapNativeLibs();
        settings = CommandLine::Parse(arguments);
    } catch (const CommandLineError& e) {
        std::cerr << e.what() << std::endl;
        return 2;
    } catch (const std::bad_alloc& e) {
        return outOfMemory("bij het starten", e);
    }

    try {
        play(settings);
    } catch (const std::bad_alloc& e) {
        return outOfMemory("bij " + std::to_string(settings.RenderWidth) + "x" + std::to_string(settings.RenderHeight), e);
    } catch (const std::exception& e) {
        std::cerr << "[fatal] " << e.what() << std::endl;
        return 1;
    }
    return 0;
}

} // namespace Skelbrin
