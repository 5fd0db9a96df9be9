/*
 * Builds and draws one indexed quad covering clip space. Create uploads four vertices of x, y, u,
 * v and six indices into buffers that a vertex array records, Draw replays that vertex array, and
 * Dispose releases all three objects. The choice of vertex table only decides which screen edge
 * gets v = 0.
 */
#include "rendering/gpu/FullscreenQuad.h"

#include <epoxy/gl.h>

namespace Orvanti::Rendering::Gpu {

namespace {
constexpr float kVerticesBottomOrigin[16] = {
    -1.0f, -1.0f, 0.0f, 0.0f,
    1.0f, -1.0f, 1.0f, 0.0f,
    1.0f, 1.0f, 1.0f, 1.0f,
    -1.0f, 1.0f, 0.0f, 1.0f,
};
// The same positions with v mirrored, so the first texture row shows at the top of the screen.
constexpr float kVerticesTopOrigin[16] = {
    -1.0f, -1.0f, 0.0f, 1.0f,
    1.0f, -1.0f, 1.0f, 1.0f,
    1.0f, 1.0f, 1.0f, 0.0f,
    -1.0f, 1.0f, 0.0f, 0.0f,
};
// Two triangles, 0-1-2 and 2-3-0, sharing the diagonal from vertex 0 to vertex 2.
constexpr GLuint kIndices[6] = {0, 1, 2, 2, 3, 0};
constexpr GLsizei kStride = 4 * sizeof(float);
} // namespace

FullscreenQuad FullscreenQuad::Create(TexCoordOrigin origin) {
    const float* vertices = origin == TexCoordOrigin::Top ? kVerticesTopOrigin : kVerticesBottomOrigin;
    FullscreenQuad quad;
    glGenVertexArrays(1, &quad.VertexArray);
    glGenBuffers(1, &quad.VertexBuffer);
    glGenBuffers(1, &quad.IndexBuffer);
    glBindVertexArray(quad.VertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, quad.VertexBuffer);
    // Both tables hold 16 floats, so either one's size is the right byte count.
    glBufferData(GL_ARRAY_BUFFER, sizeof kVerticesBottomOrigin, vertices, GL_STATIC_DRAW);
    // The vertex array is already bound, so it records this index buffer, and Draw relies on that
    // record.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad.IndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glEnableVertexAttribArray(1);
    // Texture coordinates start 8 bytes into each 16-byte vertex.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    return quad;
}

void FullscreenQuad::Draw() const {
    glBindVertexArray(VertexArray);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

void FullscreenQuad::Dispose() {
    if (IndexBuffer != 0) glDeleteBuffers(1, &IndexBuffer);
    if (VertexBuffer != 0) glDeleteBuffers(1, &VertexBuffer);
    if (VertexArray != 0) glDeleteVertexArrays(1, &VertexArray);
    IndexBuffer = VertexBuffer = VertexArray = 0;
}

} // namespace Orvanti::Rendering::Gpu
