/*
 * Wraps GLFW in two types. GlfwLibrary starts and ends the library, and GlfwWindow owns one window
 * with its OpenGL context, so a GlfwLibrary must be alive before a window is made and must outlive
 * it. The window remembers its last windowed position and size, read at creation and again just
 * before each switch to fullscreen, so that leaving fullscreen puts it back.
 */
#include "platform/GlfwWindow.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <stdexcept>

namespace Orvanti::Platform {

namespace {
std::string LastGlfwError() {
    const char* description = nullptr;
    glfwGetError(&description);
    // glfwGetError leaves the description null when no error is pending, hence the fallback text.
    return description ? description : "onbekende fout";
}
} // namespace

GlfwLibrary::GlfwLibrary() {
    if (!glfwInit()) throw std::runtime_error("GLFW kon niet starten: " + LastGlfwError());
}

GlfwLibrary::~GlfwLibrary() { glfwTerminate(); }

std::optional<VideoMode> GlfwLibrary::PrimaryMonitorMode() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (mode == nullptr) return std::nullopt;
    return VideoMode{mode->width, mode->height};
}

GlfwWindow::GlfwWindow(const WindowSettings& s) {
    // Resets hints left by any earlier window before setting this one's, so only these hints
    // apply.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, s.GlMajor);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, s.GlMinor);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, s.Visible ? GLFW_TRUE : GLFW_FALSE);
    Handle = glfwCreateWindow(s.ClientWidth, s.ClientHeight, s.Title.c_str(), nullptr, nullptr);
    if (Handle == nullptr) throw std::runtime_error("Venster met OpenGL 3.3 core kon niet worden gemaakt: " + LastGlfwError());
    // Sticky keys keep a press reported until IsKeyDown reads it, even after the key is released.
    glfwSetInputMode(Handle, GLFW_STICKY_KEYS, GLFW_TRUE);
    glfwGetWindowPos(Handle, &WindowedX, &WindowedY);
    glfwGetWindowSize(Handle, &WindowedWidth, &WindowedHeight);
}

GlfwWindow::~GlfwWindow() {
    if (Handle != nullptr) glfwDestroyWindow(Handle);
}

void GlfwWindow::MakeContextCurrent() { glfwMakeContextCurrent(Handle); }
void GlfwWindow::SwapBuffers() { glfwSwapBuffers(Handle); }
// GLFW applies the interval to the context current on the calling thread, so MakeContextCurrent
// must come first.
void GlfwWindow::SetSwapInterval(int interval) { glfwSwapInterval(interval); }
void GlfwWindow::PollEvents() { glfwPollEvents(); }
bool GlfwWindow::ShouldClose() const { return glfwWindowShouldClose(Handle) != 0; }
void GlfwWindow::RequestClose() { glfwSetWindowShouldClose(Handle, GLFW_TRUE); }
void GlfwWindow::SetTitle(const std::string& title) { glfwSetWindowTitle(Handle, title.c_str()); }
bool GlfwWindow::IsFullscreen() const { return glfwGetWindowMonitor(Handle) != nullptr; }

void GlfwWindow::SetFullscreen(bool on) {
    // Already in the asked state: nothing changes, and the saved windowed place is kept.
    if (on == IsFullscreen()) return;
    if (on) {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        // Without a primary monitor or its mode the window simply stays windowed.
        if (mode == nullptr) return;
        // Saved here, just before the switch, so leaving fullscreen restores the latest windowed
        // place.
        glfwGetWindowPos(Handle, &WindowedX, &WindowedY);
        glfwGetWindowSize(Handle, &WindowedWidth, &WindowedHeight);
        glfwSetWindowMonitor(Handle, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
        // Restores the place and size saved at the last switch to fullscreen (or at creation); the
        // refresh rate is left to GLFW.
        glfwSetWindowMonitor(Handle, nullptr, WindowedX, WindowedY, WindowedWidth, WindowedHeight, GLFW_DONT_CARE);
    }
}

void GlfwWindow::FramebufferSize(int& width, int& height) const { glfwGetFramebufferSize(Handle, &width, &height); }

bool GlfwWindow::IsKeyDown(int key) const { return glfwGetKey(Handle, key) == GLFW_PRESS; }

} // namespace Orvanti::Platform
