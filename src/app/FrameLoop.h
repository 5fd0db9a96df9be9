// The window's frame loop: load once, then poll events, update and render at most
// `UpdateFrequency` times a second, sleeping for the rest of each period; unload at the
// end. It owns no window: the platform side is behind a five-call interface so the
// pacing can be driven by a fake clock.
#pragma once

namespace Orvanti {

class IFrameCallbacks {
public:
    virtual ~IFrameCallbacks() = default;
    virtual void OnLoad() = 0;
    virtual void OnUpdateFrame(double elapsedSeconds) = 0;
    virtual void OnRenderFrame(double elapsedSeconds) = 0;
    virtual void OnUnload() = 0;
};

class IFrameLoopPlatform {
public:
    virtual ~IFrameLoopPlatform() = default;
    virtual void MakeContextCurrent() = 0;
    virtual void PollEvents() = 0;
    virtual bool ShouldClose() const = 0;
    virtual double NowSeconds() const = 0;
    virtual void SleepUntil(double seconds) = 0;
};

class FrameLoop {
public:
    // Returns after OnUnload once the platform reports a close request. A failure in a
    // callback propagates without OnUnload; the caller still releases the window.
    static void Run(IFrameLoopPlatform& platform, IFrameCallbacks& callbacks, double updateFrequency);
};

} // namespace Orvanti
