// The load task warms every clip up through the main pipeline's effects (texture programs,
// text, meshes) while the main thread keeps stepping the host and drawing the loading
// screen with its status text. Built with ThreadSanitizer this test is the race check of
// that path; in other builds it still shows that the show installs and plays afterwards.
// The worker pool is held to one thread so the only threads are the two the player itself
// runs side by side (the pool's library is not instrumented and would report falsely).
#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/DemoHost.h"
#include "app/LoadingScreen.h"
#include "app/ServiceWiring.h"
#include "platform/SilentAudioDevice.h"
#include "support/TempDir.h"

namespace LoadWhileRenderThreadTestFile {

namespace {

using namespace Orvanti;

constexpr int kW = 64;
constexpr int kH = 36;

// Scenes whose warm-up draws text, runs texture programs (text ops included) and meshes.
std::string ShowIncluding(const std::vector<std::string>& scenes) {
    std::string clips;
    for (const std::string& scene : scenes) {
        if (!clips.empty()) clips += ",\n";
        clips += R"({ "$include": ")" + std::string(TOVREL_SOURCE_DIR) + "/assets/scenes/" + scene + R"(.json", "offset": 0 })";
    }
    return "{ \"clips\": [\n" + clips + "\n] }";
}

TEST(LoadWhileRenderThreadTest, WarmupOnTheLoadTaskBesideTheLoadingScreenThenPlayback) {
    tbb::global_control onePoolThread(tbb::global_control::max_allowed_parallelism, 1);
    WireServices();
    Testing::TempDir dir;
    const auto path = dir.Write("show.json", ShowIncluding({"text-title", "texture-studio-test", "blob-text-title",
                                                            "obj-mesh", "metaballs"}));

    std::vector<std::string> errors;
    DemoHostServices services;
    services.AudioExists = [](const std::string&) { return false; };
    services.ErrorLine = [&errors](const std::string& line) { errors.push_back(line); };
    DemoHost host(kW, kH, std::move(services));
    Effects::Modifiers::LoadingScreen screen(kW, kH);
    Rendering::FrameBuffer loadingFrame(kW, kH);

    host.UiLoadTimelineAsync(path.string());
    const auto start = std::chrono::steady_clock::now();
    int loadingFrames = 0;
    while (host.IsLoadRunning()) {
        const float seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
        host.Tick();
        screen.Render(host.LoadProgress(), false, seconds, 1.0f / 60.0f, host.LoadStatusText(), loadingFrame);
        ++loadingFrames;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    host.WaitForLoad();
    for (int i = 0; i < 30 && !host.HasInstalledTimeline(); ++i) host.Tick();
    ASSERT_TRUE(host.HasInstalledTimeline()) << (errors.empty() ? std::string() : errors.front());
    const int64_t before = host.RenderedFrames;
    for (int i = 0; i < 200 && host.RenderedFrames < before + 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        host.Tick();
    }

    EXPECT_GT(loadingFrames, 0);
    EXPECT_GE(host.RenderedFrames, before + 3);
    EXPECT_TRUE(errors.empty()) << errors.front();
    screen.Dispose();
    host.Dispose();
}

} // namespace

} // namespace LoadWhileRenderThreadTestFile
