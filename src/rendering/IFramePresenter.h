// What the pipeline needs of whatever shows a finished frame in the window.
#pragma once

#include "rendering/FrameBuffer.h"

namespace Orvanti::Rendering {
class IFramePresenter {
public:
    virtual ~IFramePresenter() = default;
    virtual void Present(const FrameBuffer& frame, int windowWidth, int windowHeight) = 0;
};
} // namespace Orvanti::Rendering
