// Picture-in-picture: shows a named render target in a small window that rolls in from a
// frame edge, turning and with wobbling edges, and settles with a solid border. In its
// auto-show mode each source name keeps a show state (entering, shown, leaving, hidden)
// driven by whether that target was rendered this frame. The show states are updated on the
// calling thread and are not guarded, so one instance renders from one thread at a time;
// only the window's pixel rows are spread over the pool.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/pip/PictureInPictureParams.h"

namespace Orvanti::Effects::Sources {

class PictureInPictureSourceEffect final : public ISourceEffect {
public:
    using PictureInPictureParams = Core::Effects::Params::PictureInPictureParams;

    enum class PipPhase : int32_t { Hidden = 0, Entering = 1, Shown = 2, Leaving = 3 };

    struct PerSourceState {
        PipPhase Phase = PipPhase::Hidden;
        float PhaseStartTime = 0.0f;  // frame time of the last presence change
        float FromProgress = 0.0f;
        float ToProgress = 0.0f;
        bool SourceSeen = false;      // presence at the previous render
        bool Exiting = false;         // true after the source vanished
    };

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // The progress of `state` at `time`; ends the transition (Shown or Hidden) once it is over.
    static float SampleAutoProgress(const PictureInPictureParams& params, PerSourceState& state, float time);

    // Show states by exact (case-sensitive) source name; made on first use, never cleared.
    std::map<std::string, PerSourceState, std::less<>> States;

private:
    struct Window;
    static void DrawWindow(const Window& win, const Rendering::FrameBuffer& source, Rendering::FrameBuffer& target);
    static void DrawWindowRows(const Window& win, const Rendering::FrameBuffer& source, Rendering::FrameBuffer& target,
                               int rowStart, int rowEnd);
};

} // namespace Orvanti::Effects::Sources
