#include "app/FrameLoop.h"

namespace Orvanti {

void FrameLoop::Run(IFrameLoopPlatform& platform, IFrameCallbacks& callbacks, double updateFrequency) {
    const double period = 1.0 / updateFrequency;
    platform.MakeContextCurrent();
    callbacks.OnLoad();

    double last = platform.NowSeconds();
    double deadline = last;
    while (!platform.ShouldClose()) {
        platform.PollEvents();
        if (platform.ShouldClose()) break;
        const double now = platform.NowSeconds();
        const double elapsed = now - last;
        last = now;
        callbacks.OnUpdateFrame(elapsed);
        callbacks.OnRenderFrame(elapsed);

        deadline += period;
        const double after = platform.NowSeconds();
        // More than a period behind: start counting afresh instead of racing through
        // a burst of back-to-back frames to catch up.
        if (deadline < after - period)
            deadline = after;
        else if (deadline > after)
            platform.SleepUntil(deadline);
    }
    callbacks.OnUnload();
}

} // namespace Orvanti
