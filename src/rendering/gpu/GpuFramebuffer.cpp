/*
 * Wraps a framebuffer object around one freshly made texture of the same size. The constructor
 * checks completeness, clears the texture and leaves the default framebuffer bound. Bind later
 * makes it the draw target with a matching viewport, and Dispose releases the framebuffer and then
 * its texture.
 */
#include "rendering/gpu/GpuFramebuffer.h"

#include <epoxy/gl.h>

#include <stdexcept>
#include <string>

#include "core/Numeric.h"

namespace Orvanti::Rendering::Gpu {

// Texture is declared before Handle and built first, so its handle exists when it is attached.
GpuFramebuffer::GpuFramebuffer(int width, int height) : Width(width), Height(height), Texture(width, height) {
    glGenFramebuffers(1, &Handle);
    glBindFramebuffer(GL_FRAMEBUFFER, Handle);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Texture.Handle, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The destructor does not run when a constructor throws, so Dispose releases the
        // framebuffer here. The texture's own destructor then finds it already released.
        Dispose();
        throw std::runtime_error("FBO incomplete: " + StatusName(status));
    }
    // Fresh texture memory is undefined; a layer that draws nothing must stay invisible.
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GpuFramebuffer::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, Handle);
    // The viewport is not part of framebuffer state, so it is set again on each bind.
    glViewport(0, 0, Width, Height);
}

void GpuFramebuffer::Dispose() {
    if (Handle != 0) {
        glDeleteFramebuffers(1, &Handle);
        Handle = 0;
    }
    Texture.Dispose();
}

std::string GpuFramebuffer::StatusName(unsigned int status) {
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE: return "FramebufferComplete";
    case GL_FRAMEBUFFER_UNDEFINED: return "FramebufferUndefined";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "FramebufferIncompleteAttachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "FramebufferIncompleteMissingAttachment";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: return "FramebufferIncompleteDrawBuffer";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: return "FramebufferIncompleteReadBuffer";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "FramebufferUnsupported";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "FramebufferIncompleteMultisample";
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS: return "FramebufferIncompleteLayerTargets";
    // Codes without a case come back as their decimal number.
    default: return Core::Num::FormatInt(static_cast<int64_t>(status));
    }
}

} // namespace Orvanti::Rendering::Gpu
