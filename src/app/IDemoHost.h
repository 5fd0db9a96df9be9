// What the window asks of the demo host: one Tick per update, the finished frame and
// its presentation, the load state for the loading screen, the clock for the title and
// the end of the show, key commands for the manual sequencer, and the telemetry for the
// profiling report. The window never reaches past this interface.
#pragma once

#include <string>
#include <string_view>

#include "app/ProfilingReport.h"
#include "rendering/FrameBuffer.h"

namespace Orvanti::Rendering {
class OpenGlPresenter;
}

namespace Orvanti {

enum class SoundtrackState {
    Stopped, // no soundtrack, no output device, or not started
    Playing,
    Paused,
};

class IDemoHost {
public:
    virtual ~IDemoHost() = default;

    virtual int Width() const = 0; // render resolution
    virtual int Height() const = 0;

    virtual void Tick() = 0; // queued actions, simulation steps, the next CPU frame
    virtual void UiLoadTimelineAsync(const std::string& path) = 0;
    virtual void UiPlayTimeline() = 0;
    virtual void UiGenerateProceduralTexture() = 0;
    virtual void OnManualKey(int code) = 0; // the manual sequencer's OnKeyPressed

    // A timeline is installed (present, with its root data).
    virtual bool HasInstalledTimeline() const = 0;
    virtual float TimelineCurrentTime() const = 0;
    virtual float TimelineTotalTime() const = 0;
    virtual float TimelineDuration() const = 0; // the installed timeline's own length; 0 without one
    virtual SoundtrackState Soundtrack() const = 0;

    // 0 none, 1..4 loading, 5 loaded, 6 finished or failed; written by the load task.
    virtual int LoadStatus() const = 0;
    virtual void SetLoadStatus(int status) = 0;
    virtual float LoadProgress() const = 0; // read atomically
    virtual std::string_view LoadStatusText() const = 0;

    virtual float Fps() const = 0;

    // The finished frame of the pipeline that presents (double resolution when on).
    virtual const Rendering::FrameBuffer& CurrentFrame() const = 0;
    // Presents that frame through the same pipeline (with its Present timing).
    virtual void PresentFrame(Rendering::OpenGlPresenter& presenter, int viewWidth, int viewHeight) = 0;

    // Telemetry of the main pipeline; spans stay valid until the next Tick.
    virtual ProfilingInput Profiling() const = 0;

    virtual void Dispose() = 0;
};

} // namespace Orvanti
