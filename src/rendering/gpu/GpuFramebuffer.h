// A framebuffer object that renders into one GpuTexture of its size (colour attachment 0,
// no depth or stencil). Cleared to transparent black when made, so a layer whose effect
// never drew shows nothing rather than whatever the driver left in fresh memory.
// GL thread only.
#pragma once

#include <string>

#include "rendering/gpu/GpuTexture.h"

namespace Orvanti::Rendering::Gpu {

class GpuFramebuffer {
public:
    // Incomplete: binds framebuffer 0, releases everything and throws
    // std::runtime_error("FBO incomplete: " + status name).
    GpuFramebuffer(int width, int height);
    ~GpuFramebuffer() { Dispose(); }
    GpuFramebuffer(const GpuFramebuffer&) = delete;
    GpuFramebuffer& operator=(const GpuFramebuffer&) = delete;

    // Binds the framebuffer and sets the viewport to its size.
    void Bind() const;
    // Idempotent; releases the texture too.
    void Dispose();

    // "FramebufferIncompleteAttachment" and the like; the number for unknown values.
    static std::string StatusName(unsigned int status);

    const int Width;
    const int Height;
    GpuTexture Texture;
    unsigned int Handle = 0; // 0 once released
};

} // namespace Orvanti::Rendering::Gpu
