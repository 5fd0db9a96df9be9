// What the window asks of the loading screen shown while a timeline loads.
#pragma once

#include <string_view>

#include "rendering/FrameBuffer.h"

namespace Orvanti {

class ILoadingScreen {
public:
    virtual ~ILoadingScreen() = default;
    // Draws one frame into target; true once the closing animation has finished.
    virtual bool Render(float progress, bool loaded, float seconds, float deltaSeconds, std::string_view statusText,
                        Rendering::FrameBuffer& target) = 0;
    virtual void Dispose() = 0;
};

} // namespace Orvanti
