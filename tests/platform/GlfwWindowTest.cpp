// Needs an X display (run under xvfb-run); skipped without one.
#include "platform/GlfwWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace GlfwWindowTestFile {

using Orvanti::WindowSettings;
using Orvanti::Platform::GlfwLibrary;
using Orvanti::Platform::GlfwWindow;

namespace {
// X applies size changes asynchronously; poll until the drawable has the wanted size.
bool WaitForFramebuffer(GlfwWindow& w, int width, int height) {
    // Up to 200 polls 10 ms apart give the window about two seconds to reach the size before the
    // wait gives up.
    for (int i = 0; i < 200; ++i) {
        // Processing pending events lets the resize reach the window before the framebuffer size
        // is read.
        GlfwWindow::PollEvents();
        int fw = 0, fh = 0;
        w.FramebufferSize(fw, fh);
        if (fw == width && fh == height) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
} // namespace

TEST(GlfwWindowTest, OpensAtTheClientSizeAndTogglesFullscreenOnThePrimaryMonitor) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X display";
    GlfwLibrary glfw;
    // The fullscreen size is checked against this mode, so the test cannot go on without one.
    const auto monitor = GlfwLibrary::PrimaryMonitorMode();
    ASSERT_TRUE(monitor.has_value());

    WindowSettings settings;
    settings.ClientWidth = 640;
    settings.ClientHeight = 360;
    GlfwWindow window(settings);
    window.MakeContextCurrent();
    EXPECT_TRUE(WaitForFramebuffer(window, 640, 360));
    EXPECT_FALSE(window.IsFullscreen());

    window.SetFullscreen(true);
    EXPECT_TRUE(window.IsFullscreen());
    // Fullscreen on the primary monitor takes that monitor's mode size.
    EXPECT_TRUE(WaitForFramebuffer(window, monitor->Width, monitor->Height));
    window.SetFullscreen(false);
    EXPECT_FALSE(window.IsFullscreen());
    // Leaving fullscreen must bring back the 640 × 360 client size asked for at creation.
    EXPECT_TRUE(WaitForFramebuffer(window, 640, 360));

    EXPECT_FALSE(window.ShouldClose());
    // ShouldClose is read right after, with no event poll between.
    window.RequestClose();
    EXPECT_TRUE(window.ShouldClose());
}

} // namespace GlfwWindowTestFile
