/*
 * Creates an OpenGL 3.3 core context on Mesa's surfaceless EGL platform, plus an offscreen
 * framebuffer to render into and read back. The constructor walks the EGL setup in order (display,
 * initialise, bind API, config, context, make current) and throws at the first step that fails;
 * the destructor undoes it. OffscreenTarget's GL calls need that context current on the calling
 * thread. ReadPixelsArgb turns GL's bottom-up BGRA rows into top-first 0xAARRGGBB words.
 */
#include "platform/EglHeadlessContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace Orvanti::Platform {

namespace {
// Reads eglGetError while building the message, so the text names the step and the error code as
// at least four uppercase hex digits.
[[noreturn]] void Fail(const std::string& step) {
    throw std::runtime_error("EGL headless context: " + step + " failed (EGL error 0x" +
                             [] {
                                 char buf[16];
                                 std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(eglGetError()));
                                 return std::string(buf);
                             }() +
                             ")");
}
} // namespace

EglHeadlessContext::EglHeadlessContext() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // A null extension string means EGL offers no client extensions, so the surfaceless platform
    // cannot be requested.
    if (clientExtensions == nullptr || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        throw std::runtime_error("EGL headless context: EGL_MESA_platform_surfaceless is not available");
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) Fail("eglGetPlatformDisplayEXT");
    if (!eglInitialize(display, nullptr, nullptr)) Fail("eglInitialize");
    Display = display;
    if (!eglBindAPI(EGL_OPENGL_API)) Fail("eglBindAPI");

    // A surface type of 0 requires no window or pbuffer support, since nothing is drawn to an EGL
    // surface; only 8-bit RGBA OpenGL configs qualify, and the first one returned is used.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) Fail("eglChooseConfig");

    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) Fail("eglCreateContext (OpenGL 3.3 core)");
    Context = context;
    // The context is current with no surfaces, so drawing needs a framebuffer object such as
    // OffscreenTarget.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) Fail("eglMakeCurrent");
}

EglHeadlessContext::~EglHeadlessContext() {
    if (Display == nullptr) return;
    // Released from the thread before the context is destroyed.
    eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (Context != nullptr) eglDestroyContext(Display, Context);
    eglTerminate(Display);
}

std::string EglHeadlessContext::Renderer() const {
    // Needs the context current; a null answer gives an empty string.
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return text != nullptr ? text : "";
}

OffscreenTarget::OffscreenTarget(int width, int height) : Width(width), Height(height) {
    glGenTextures(1, &ColorTexture);
    glBindTexture(GL_TEXTURE_2D, ColorTexture);
    // A null data pointer allocates storage without filling it, so the contents are undefined
    // until drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &Framebuffer);
    // Left bound on success so later draws land in this target.
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ColorTexture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("OffscreenTarget: framebuffer incomplete");
}

OffscreenTarget::~OffscreenTarget() {
    // Rebinds the default framebuffer so nothing keeps drawing into the deleted object.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &Framebuffer);
    glDeleteTextures(1, &ColorTexture);
}

std::vector<uint32_t> OffscreenTarget::ReadPixelsArgb() const {
    std::vector<uint32_t> bottomUp(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
    // Rows of 4-byte pixels are always 4-aligned, so the buffer holds no padding between rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // BGRA bytes on a little-endian machine read back as 0xAARRGGBB words.
    glReadPixels(0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint32_t> topDown(bottomUp.size());
    // GL's row 0 is the bottom, so row y lands at Height - 1 - y; with Height 3, rows 0, 1, 2 go
    // to 2, 1, 0.
    for (int y = 0; y < Height; ++y)
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(y) * Width, Width,
                    topDown.begin() + static_cast<std::ptrdiff_t>(Height - 1 - y) * Width);
    return topDown;
}

} // namespace Orvanti::Platform
