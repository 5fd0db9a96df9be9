// An OpenGL 3.3 core context without any window system: Mesa's EGL surfaceless
// platform, current on the creating thread, plus an offscreen colour target to draw
// into and read back. For tests and benchmarks of GL code; the player uses GLFW.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvanti::Platform {

class EglHeadlessContext {
public:
    // Throws std::runtime_error naming the failing step (no EGL, no surfaceless
    // platform, no 3.3 core context).
    EglHeadlessContext();
    ~EglHeadlessContext();
    EglHeadlessContext(const EglHeadlessContext&) = delete;
    EglHeadlessContext& operator=(const EglHeadlessContext&) = delete;

    std::string Renderer() const; // GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"

private:
    void* Display = nullptr;
    void* Context = nullptr;
};

// A framebuffer object with one RGBA8 colour texture, bound while it lives; stands in
// for a window's default framebuffer.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // Rows top first, each pixel as 0xAARRGGBB, so results compare with FrameBuffer pixels.
    std::vector<uint32_t> ReadPixelsArgb() const;

    const int Width;
    const int Height;

private:
    unsigned int Framebuffer = 0;
    unsigned int ColorTexture = 0;
};

} // namespace Orvanti::Platform
