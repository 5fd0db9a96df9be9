// The player's window: owns the demo host, the presenter and the loading screen, and
// supplies the frame loop's four callbacks. It turns key presses into commands, keeps
// the title up to date, shows the loading screen while a timeline loads, starts
// playback once, closes at the end of the show and writes the profiling report on exit.
// Main thread only.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameLoop.h"
#include "app/IDemoHost.h"
#include "app/ILoadingScreen.h"
#include "app/KeyboardHandler.h"
#include "platform/WindowSettings.h"
#include "platform/GlfwWindow.h"
#include "rendering/FrameBuffer.h"
#include "rendering/OpenGlPresenter.h"

namespace Orvanti {

class DemoGame final : private IFrameCallbacks, private IFrameLoopPlatform {
public:
    // Opens the window (and its context) and creates the host at the render resolution.
    DemoGame(const FrameLoopSettings& loopSettings, const WindowSettings& windowSettings,
             std::optional<std::string> timelinePath, bool startFullscreen, int renderWidth, int renderHeight,
             bool autoExit);
    ~DemoGame() override;

    // Runs the frame loop until the window closes.
    void Run();

private:
    using Clock = std::chrono::steady_clock;

    void OnLoad() override;
    void OnUpdateFrame(double elapsedSeconds) override;
    void OnRenderFrame(double elapsedSeconds) override;
    void OnUnload() override;
    void HandleInput();
    void UpdateTitle();
    void WriteReport();
    // Presents with the drawable size; nothing while the window is minimised.
    bool PresentSizeAvailable(int& width, int& height) const;

    void MakeContextCurrent() override { Window.MakeContextCurrent(); }
    void PollEvents() override { Platform::GlfwWindow::PollEvents(); }
    bool ShouldClose() const override { return Window.ShouldClose(); }
    double NowSeconds() const override;
    void SleepUntil(double seconds) override;

    FrameLoopSettings LoopSettings;
    Clock::time_point LoadingClockStart; // restarted at the end of OnLoad
    Platform::GlfwWindow Window;
    std::string BaseTitle;
    std::unique_ptr<IDemoHost> Host;
    std::unique_ptr<Rendering::OpenGlPresenter> Presenter;
    std::unique_ptr<ILoadingScreen> LoadingScreen;
    std::unique_ptr<Rendering::FrameBuffer> LoadingFrame;
    std::optional<std::string> TimelinePath;
    bool StartFullscreen = false;
    bool AutoExit = true;
    bool PlayStarted = false;
    bool ShowStageBreakdown = false;

    KeyState CurrentKeys;
    KeyState PreviousKeys;
    std::vector<KeyAction> Actions; // reused every update
    std::string Title;              // reused every update
    Clock::time_point LoopEpoch = Clock::now();
};

} // namespace Orvanti
