// Shows a CPU frame in the window: one texture of the frame's size, one tiny program and
// one quad. Each frame is uploaded whole (ARGB words as GL_BGRA bytes, no conversion)
// and drawn as the largest rectangle of its aspect ratio, centred on black, with
// nearest-texel sampling. Frames with GPU layers are drawn by the GPU compositor instead.
// Every call needs the OpenGL 3.3 core context current on the calling thread.
#pragma once

#include "rendering/FrameBuffer.h"
#include "rendering/gpu/FullscreenQuad.h"

namespace Orvanti::Rendering {

struct LetterboxScale {
    float X = 1.0f; // fraction of the view's width the frame covers
    float Y = 1.0f; // fraction of the view's height
};

class OpenGlPresenter {
public:
    // Throws std::runtime_error with the compiler's or linker's log when the program fails.
    OpenGlPresenter(int width, int height);
    ~OpenGlPresenter();
    OpenGlPresenter(const OpenGlPresenter&) = delete;
    OpenGlPresenter& operator=(const OpenGlPresenter&) = delete;

    // Recreates the texture only when the size changes.
    void SetSourceSize(int width, int height);
    // Draws into the bound framebuffer; the texture must already have the frame's size.
    // A view of 0 pixels (a minimised window) draws nothing.
    void Present(const FrameBuffer& frame, int viewWidth, int viewHeight);
    void Dispose();

    int SourceWidth() const { return SourceWidthPx; }
    int SourceHeight() const { return SourceHeightPx; }

    static LetterboxScale ComputeLetterboxScale(int frameWidth, int frameHeight, int viewWidth, int viewHeight);

private:
    static unsigned int CreateTexture(int width, int height);
    static unsigned int CreateShaderProgram();

    unsigned int Texture = 0;
    unsigned int Program = 0;
    int ScaleLocation = -1;
    int TextureLocation = -1;
    Gpu::FullscreenQuad Quad;
    int SourceWidthPx = 0;
    int SourceHeightPx = 0;
    bool Disposed = false;
};

} // namespace Orvanti::Rendering
