// The render pipeline presents through IFramePresenter; the window's presenter is the
// OpenGL one. This is the whole bridge.
#pragma once

#include "rendering/IFramePresenter.h"
#include "rendering/OpenGlPresenter.h"

namespace Orvanti {

class OpenGlFramePresenter final : public Rendering::IFramePresenter {
public:
    explicit OpenGlFramePresenter(Rendering::OpenGlPresenter& presenter) : Presenter(presenter) {}
    void Present(const Rendering::FrameBuffer& frame, int windowWidth, int windowHeight) override {
        Presenter.Present(frame, windowWidth, windowHeight);
    }

private:
    Rendering::OpenGlPresenter& Presenter;
};

} // namespace Orvanti
