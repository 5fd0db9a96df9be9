// A thin layer over GLFW 3.3 for the one window the player opens: library start-up,
// an OpenGL 3.3 core forward-compatible context, fullscreen on the primary monitor,
// title, key state and buffer swaps. No frame loop and no input policy here.
#pragma once

#include <optional>
#include <string>

#include "platform/WindowSettings.h"

struct GLFWwindow;

namespace Orvanti::Platform {

// glfwInit for the scope of the object; throws std::runtime_error when GLFW cannot start.
class GlfwLibrary {
public:
    GlfwLibrary();
    ~GlfwLibrary();
    GlfwLibrary(const GlfwLibrary&) = delete;
    GlfwLibrary& operator=(const GlfwLibrary&) = delete;

    // The primary monitor's current video mode; none when it cannot be queried.
    static std::optional<VideoMode> PrimaryMonitorMode();
};

class GlfwWindow {
public:
    // Creates the window with its context (not yet current). Throws std::runtime_error.
    explicit GlfwWindow(const WindowSettings& settings);
    ~GlfwWindow();
    GlfwWindow(const GlfwWindow&) = delete;
    GlfwWindow& operator=(const GlfwWindow&) = delete;

    void MakeContextCurrent();
    void SwapBuffers();
    void SetSwapInterval(int interval);
    static void PollEvents();

    bool ShouldClose() const;
    void RequestClose();
    void SetTitle(const std::string& title);

    bool IsFullscreen() const;
    // Fullscreen at the primary monitor's current mode; back to the last windowed place and size.
    void SetFullscreen(bool on);

    // Drawable size in pixels; 0 × 0 while minimised.
    void FramebufferSize(int& width, int& height) const;
    // Down now, or pressed and released since the last look (GLFW sticky keys), so a
    // tap shorter than one frame is still seen once.
    bool IsKeyDown(int key) const;

private:
    GLFWwindow* Handle = nullptr;
    int WindowedX = 0, WindowedY = 0, WindowedWidth = 0, WindowedHeight = 0;
};

} // namespace Orvanti::Platform
