// The two-triangle quad over the whole viewport that the compositor, the GPU effects and
// the presenter each own: x, y, u, v per vertex with v = 0 at the bottom edge, as OpenGL
// renders textures, or at the top for the presenter, whose texture row 0 is the CPU
// frame's top row. GL thread only.
#pragma once

namespace Orvanti::Rendering::Gpu {

class FullscreenQuad {
public:
    enum class TexCoordOrigin { Bottom, Top }; // where v = 0 lies

    // Vertex array with attribute 0 = position, 1 = texture coordinate; left unbound.
    static FullscreenQuad Create(TexCoordOrigin origin = TexCoordOrigin::Bottom);

    // Binds the vertex array, draws the six indices, unbinds it.
    void Draw() const;
    // Deletes the index buffer, the vertex buffer, then the vertex array; idempotent.
    void Dispose();

    unsigned int VertexArray = 0;
    unsigned int VertexBuffer = 0;
    unsigned int IndexBuffer = 0;
};

} // namespace Orvanti::Rendering::Gpu
