/*
 * Fills a black frame once when constructed and then only presents it. Tick counts frames into a
 * frames-per-second figure refreshed about once a second, PresentFrame times each present, and
 * Profiling copies that telemetry into a ProfilingInput for the report.
 */
#include "app/PlaceholderDemoHost.h"

#include "rendering/OpenGlPresenter.h"
#include "rendering/ParallelRender.h"

namespace Orvanti {

PlaceholderDemoHost::PlaceholderDemoHost(int width, int height) : Frame(width, height) {
    // Every pixel gets the top byte set and the colour bytes cleared, so the presenter shows solid
    // opaque black.
    Frame.Pixels.assign(Frame.PixelCount(), 0xFF000000u);
}

void PlaceholderDemoHost::Tick() {
    ++FrameCount;
    const double seconds = std::chrono::duration<double>(Clock::now() - FpsStart).count();
    // The rate is the frames counted since FpsStart divided by the elapsed seconds. For example,
    // 61 ticks over 1.02 s give about 59.8; the count and the window start then begin again.
    if (seconds >= 1.0) {
        FramesPerSecond = static_cast<float>(FrameCount / seconds);
        FrameCount = 0;
        FpsStart = Clock::now();
    }
}

void PlaceholderDemoHost::PresentFrame(Rendering::OpenGlPresenter& presenter, int viewWidth, int viewHeight) {
    const Clock::time_point start = Clock::now();
    presenter.Present(Frame, viewWidth, viewHeight);
    // Only the present is timed, in milliseconds; the other stage timings are never sampled here.
    Stages[static_cast<size_t>(Rendering::PipelineStage::Present)].AddSample(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

ProfilingInput PlaceholderDemoHost::Profiling() const {
    ProfilingInput in;
    in.Width = Frame.Width;
    in.Height = Frame.Height;
    in.Fps = FramesPerSecond;
    in.UseSimd = true;
    in.UseParallel = Rendering::ParallelRender::UseParallel.load();
    in.LogicalProcessors = Rendering::ParallelRender::ProcessorCount();
    in.Quality = Quality;
    in.Stages = Stages;
    in.Sources = Sources;
    return in;
}

} // namespace Orvanti
