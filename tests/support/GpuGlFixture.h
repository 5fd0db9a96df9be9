// Shared by the GPU tests: a GL 3.3 core context without a window (skipped where the
// machine has none) and reading a GPU framebuffer back as ARGB words.
#pragma once

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/EglHeadlessContext.h"
#include "rendering/gpu/GpuFramebuffer.h"

namespace Orvanti::Testing {

class GpuGlFixture : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            Context = std::make_unique<Platform::EglHeadlessContext>();
        } catch (const std::exception& e) {
            GTEST_SKIP() << e.what();
        }
    }
    std::unique_ptr<Platform::EglHeadlessContext> Context;
};

// Rows in GL order (row 0 = bottom = v near 0), pixels as 0xAARRGGBB.
inline std::vector<uint32_t> ReadBottomUp(const Rendering::Gpu::GpuFramebuffer& fb) {
    std::vector<uint32_t> px(static_cast<size_t>(fb.Width) * static_cast<size_t>(fb.Height));
    glBindFramebuffer(GL_FRAMEBUFFER, fb.Handle);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, fb.Width, fb.Height, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return px;
}

inline int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFFu); }

// The bound framebuffer's GL name (an OffscreenTarget binds its own while it lives).
inline unsigned int BoundFramebuffer() {
    GLint name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return static_cast<unsigned int>(name);
}

} // namespace Orvanti::Testing
