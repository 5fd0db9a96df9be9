// An RGBA8 texture of fixed size that takes a CPU frame as it is: ARGB words go up as
// GL_BGRA bytes, so nothing is converted on the CPU. Linear filtering, clamped edges.
// Not here: resizing (a new size is a new texture). GL thread only.
#pragma once

#include <cstdint>
#include <span>

namespace Orvanti::Rendering::Gpu {

class GpuTexture {
public:
    GpuTexture(int width, int height);
    ~GpuTexture() { Dispose(); }
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;

    // Activates texture unit `unit` and binds the texture there; the unit stays active.
    void Bind(int unit) const;
    // Rows top first (a FrameBuffer's pixels); row 0 lands at v = 0. Values beyond
    // Width × Height are ignored. Fewer: std::invalid_argument("Pixel-buffer te klein: "
    // + count + " < " + Width × Height), nothing uploaded, nothing bound.
    void UploadFromArgb(std::span<const uint32_t> pixels);
    // Idempotent.
    void Dispose();

    const int Width;
    const int Height;
    unsigned int Handle = 0; // 0 once released
};

} // namespace Orvanti::Rendering::Gpu
