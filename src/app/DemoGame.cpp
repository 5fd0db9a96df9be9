/*
 * Drives the window side of the player: the frame loop calls OnLoad once, then OnUpdateFrame and
 * OnRenderFrame each frame and OnUnload at the end, and this object also gives the loop its clock,
 * sleep, event polling and close check. OnUpdateFrame turns key edges into actions and ticks the
 * host. OnRenderFrame presents either the loading screen's own frame buffer or the host's current
 * frame through the presenter. PlayStarted makes playback start once, whether loading ends through
 * the loading screen or a timeline is already installed.
 */
#include "app/DemoGame.h"

#include <iostream>
#include <thread>

#include "app/HostSeam.h"
#include "app/ProfilingReport.h"
#include "app/WindowTitle.h"
#include "rendering/ParallelRender.h"

namespace Orvanti {

namespace {
// Subtracted from the show's end: with an end of 120 s the window closes once the timeline clock
// reaches 119.85 s.
constexpr float kEndOfShowLeadSeconds = 0.15f; // close just before the last sound
}

// Window is declared before Host and the GL members, so it is built first and, destroyed after
// them, outlives them.
DemoGame::DemoGame(const FrameLoopSettings& loopSettings, const WindowSettings& windowSettings,
                   std::optional<std::string> timelinePath, bool startFullscreen, int renderWidth, int renderHeight,
                   bool autoExit)
    : LoopSettings(loopSettings),
      LoadingClockStart(Clock::now()),
      Window(windowSettings),
      BaseTitle(BaseTitleFrom(windowSettings.Title)),
      Host(CreateDemoHost(renderWidth, renderHeight)),
      TimelinePath(std::move(timelinePath)),
      StartFullscreen(startFullscreen),
      AutoExit(autoExit) {
    // Enough room that collecting a frame's key actions normally does not allocate.
    Actions.reserve(64);
}

DemoGame::~DemoGame() {
    // GL objects go while the context still exists; the window member goes last.
    Window.MakeContextCurrent();
    LoadingFrame.reset();
    LoadingScreen.reset();
    Presenter.reset();
    Host.reset();
}

// This object serves as both the callbacks and the platform of the loop.
void DemoGame::Run() { FrameLoop::Run(*this, *this, LoopSettings.UpdateFrequency); }

// Measured from LoopEpoch, the same epoch SleepUntil adds to, so the loop's times and sleeps
// agree.
double DemoGame::NowSeconds() const { return std::chrono::duration<double>(Clock::now() - LoopEpoch).count(); }

void DemoGame::SleepUntil(double seconds) {
    // Converts loop seconds back to a time point: 2.5 becomes LoopEpoch plus 2.5 s in the steady
    // clock's own tick unit.
    std::this_thread::sleep_until(LoopEpoch + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(seconds)));
}

void DemoGame::OnLoad() {
    // The presenter starts at the host's render size; OnRenderFrame resizes its source to
    // whichever buffer is shown.
    Presenter = std::make_unique<Rendering::OpenGlPresenter>(Host->Width(), Host->Height());
    // An interval of 1 makes each buffer swap wait for one vertical refresh.
    Window.SetSwapInterval(1);
    if (StartFullscreen) Window.SetFullscreen(true);
    PreloadFonts();
    LoadingScreen = CreateLoadingScreen(Host->Width(), Host->Height());
    LoadingFrame = std::make_unique<Rendering::FrameBuffer>(Host->Width(), Host->Height());
    // Restarted here so the loading animation's time excludes presenter setup and font preloading.
    LoadingClockStart = Clock::now();
    // Without a timeline path nothing is loaded.
    if (!TimelinePath) return;

    const std::string& path = *TimelinePath;
    try {
        // A missing file and any exception while checking or starting the load only print a line;
        // the window keeps running.
        if (TimelineExists(path))
            Host->UiLoadTimelineAsync(path);
        else
            std::cerr << "[startup] timeline niet gevonden: " << path << " \u2014 fallback naar manual modus."
                      << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "[startup] kon timeline niet laden (" << path << "): " << e.what() << std::endl;
    }
}

void DemoGame::OnUpdateFrame(double) {
    // Keys are handled before the tick, so their effects count in this frame's simulation and
    // render.
    HandleInput();
    Host->Tick();
    UpdateTitle();
}

void DemoGame::UpdateTitle() {
    std::optional<ShowClock> clock;
    // Show time and soundtrack state appear in the title only while a timeline is installed.
    if (Host->HasInstalledTimeline()) clock = ShowClock{Host->TimelineCurrentTime(), Host->Soundtrack()};
    const char sep = RegionalDecimalSeparator();
    const std::string breakdown =
        ShowStageBreakdown ? ProfilingReport::FormatStageBreakdown(Host->Profiling().Stages, sep) : std::string();
    // Title is reused as the output buffer of every update.
    FormatWindowTitle(Title, BaseTitle, clock, Host->Fps(), breakdown, sep);
    Window.SetTitle(Title);
}

bool DemoGame::PresentSizeAvailable(int& width, int& height) const {
    Window.FramebufferSize(width, height);
    // A minimised window reports a zero size; callers then neither present nor swap.
    return width > 0 && height > 0;
}

void DemoGame::OnRenderFrame(double elapsedSeconds) {
    if (!Presenter) return;
    int viewWidth = 0, viewHeight = 0;

    const int status = Host->LoadStatus();
    // Statuses 1 through 5 show the loading screen, for example 3 while clips warm up; it needs
    // both the screen and its frame buffer.
    if (status >= 1 && status <= 5 && LoadingScreen && LoadingFrame) {
        const float seconds = std::chrono::duration<float>(Clock::now() - LoadingClockStart).count();
        // status == 5 tells the screen the timeline is installed; it returns true once its own
        // finish is done.
        const bool finished = LoadingScreen->Render(Host->LoadProgress(), status == 5, seconds,
                                                    static_cast<float>(elapsedSeconds), Host->LoadStatusText(),
                                                    *LoadingFrame);
        if (finished) {
            // PlayStarted keeps the play request from repeating on later frames.
            if (!PlayStarted) {
                Host->UiPlayTimeline();
                PlayStarted = true;
            }
            // Moving 5 to 6 takes the next frame out of the loading branch; the status is read
            // again so a change since the first read is respected.
            if (Host->LoadStatus() == 5) Host->SetLoadStatus(6);
        }
        if (Presenter->SourceWidth() != LoadingFrame->Width || Presenter->SourceHeight() != LoadingFrame->Height)
            Presenter->SetSourceSize(LoadingFrame->Width, LoadingFrame->Height);
        if (PresentSizeAvailable(viewWidth, viewHeight)) {
            Presenter->Present(*LoadingFrame, viewWidth, viewHeight);
            Window.SwapBuffers();
        }
        // The host frame is not presented in the same frame as the loading screen.
        return;
    }

    const bool installed = Host->HasInstalledTimeline();
    // Covers an installed timeline that did not pass through the loading screen's finish, which
    // starts playback here instead.
    if (!PlayStarted && TimelinePath && installed) {
        Host->UiPlayTimeline();
        PlayStarted = true;
    }
    // Auto-exit is checked only once loading is over or never began (status 0 or 6 and above).
    if (AutoExit && PlayStarted && installed && (status == 0 || status >= 6)) {
        const float end = ShowEndSeconds(Host->TimelineDuration(), Host->TimelineTotalTime());
        // A non-positive end means none is known, and the window stays open.
        if (end > 0.0f && Host->TimelineCurrentTime() >= end - kEndOfShowLeadSeconds) {
            Window.RequestClose();
            return;
        }
    }
    const Rendering::FrameBuffer& frame = Host->CurrentFrame();
    if (Presenter->SourceWidth() != frame.Width || Presenter->SourceHeight() != frame.Height)
        Presenter->SetSourceSize(frame.Width, frame.Height);
    // Nothing is drawn or swapped while minimised; the host still rendered in its Tick.
    if (!PresentSizeAvailable(viewWidth, viewHeight)) return;
    Host->PresentFrame(*Presenter, viewWidth, viewHeight);
    Window.SwapBuffers();
}

void DemoGame::WriteReport() {
    // A path comes back only when a report was written; otherwise nothing is printed.
    if (const std::optional<std::string> path = ProfilingReport::WriteProfilingReport(Host->Profiling(), std::nullopt))
        std::cout << "[profiling] rapport geschreven naar: " << *path << std::endl;
}

void DemoGame::OnUnload() {
    // The report reads the host's profiling data, so it is written before the host is disposed.
    WriteReport();
    if (LoadingScreen) LoadingScreen->Dispose();
    if (Presenter) Presenter->Dispose();
    Host->Dispose();
}

void DemoGame::HandleInput() {
    // Only watched keys are read; comparing with PreviousKeys lets CollectActions fire on changes
    // rather than on held keys.
    for (int key : KeyboardHandler::WatchedKeys()) CurrentKeys[static_cast<size_t>(key)] = Window.IsKeyDown(key);
    KeyboardHandler::CollectActions(CurrentKeys, PreviousKeys, Actions);
    // Copied after collecting, so the next update compares against this frame's states.
    PreviousKeys = CurrentKeys;

    for (const KeyAction& action : Actions) {
        switch (action.Kind) {
        case KeyActionKind::ManualCode:
            Host->OnManualKey(action.Code);
            break;
        case KeyActionKind::GenerateProceduralTexture:
            Host->UiGenerateProceduralTexture();
            break;
        case KeyActionKind::ToggleParallel: {
            // Flipping the shared parallel-render flag affects every later render.
            const bool on = !Rendering::ParallelRender::UseParallel.load();
            Rendering::ParallelRender::UseParallel.store(on);
            std::cout << "[profiling] UseParallel = " << (on ? "True" : "False") << std::endl;
            break;
        }
        case KeyActionKind::ToggleStageBreakdown:
            ShowStageBreakdown = !ShowStageBreakdown;
            // Turning the breakdown on also prints the full report and writes it to a file;
            // turning it off only drops it from the title.
            if (ShowStageBreakdown) {
                std::cout << ProfilingReport::FormatProfilingReport(Host->Profiling()) << std::flush;
                WriteReport();
            }
            break;
        case KeyActionKind::Close:
            Window.RequestClose();
            break;
        case KeyActionKind::ToggleFullscreen:
            Window.SetFullscreen(!Window.IsFullscreen());
            break;
        }
    }
}

} // namespace Orvanti
