/*
 * Owns one GL texture. The constructor allocates RGBA8 storage with no contents, UploadFromArgb
 * replaces all of it from a CPU pixel buffer, and Bind attaches it to a texture unit for sampling.
 */
#include "rendering/gpu/GpuTexture.h"

#include <epoxy/gl.h>

#include <stdexcept>
#include <string>

#include "core/Numeric.h"

namespace Orvanti::Rendering::Gpu {

GpuTexture::GpuTexture(int width, int height) : Width(width), Height(height) {
    glGenTextures(1, &Handle);
    glBindTexture(GL_TEXTURE_2D, Handle);
    // A null pointer allocates storage without supplying texels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GpuTexture::Bind(int unit) const {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, Handle);
}

void GpuTexture::UploadFromArgb(std::span<const uint32_t> pixels) {
    // Computed in 64 bits, so a large width × height cannot overflow int before the check.
    const int64_t required = static_cast<int64_t>(Width) * static_cast<int64_t>(Height);
    if (static_cast<int64_t>(pixels.size()) < required)
        throw std::invalid_argument("Pixel-buffer te klein: " + Core::Num::FormatInt(static_cast<int64_t>(pixels.size())) +
                                    " < " + Core::Num::FormatInt(required));
    glBindTexture(GL_TEXTURE_2D, Handle);
    // Little-endian 0xAARRGGBB words are the bytes B, G, R, A: exactly GL_BGRA.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Width, Height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GpuTexture::Dispose() {
    if (Handle == 0) return;
    glDeleteTextures(1, &Handle);
    Handle = 0;
}

} // namespace Orvanti::Rendering::Gpu
