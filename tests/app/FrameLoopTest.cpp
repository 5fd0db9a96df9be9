/*
 * Checks FrameLoop::Run against a fake window that acts as both the platform and the callbacks, on
 * a virtual clock, so pacing can be measured exactly without waiting in real time. Each update and
 * each render moves the clock forward by half of CostSeconds. SleepUntil jumps the clock to its
 * target, and the render count that reaches CloseAfterRenders sets the close flag. The tests check
 * three things: fast frames are spaced one period apart, slow frames run back to back with no
 * catch-up burst, and a close request ends the loop before the next update.
 */
#include "app/FrameLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FrameLoopTestFile {

using namespace Orvanti;

namespace {
// A virtual clock: callbacks cost CostSeconds, SleepUntil jumps the clock forward.
struct FakeWindow final : IFrameLoopPlatform, IFrameCallbacks {
    // The tests only compare differences of this clock, so its starting value drops out.
    double Clock = 100.0;
    // Update and render each add half of this, so one frame costs CostSeconds in all. The default
    // of 1 ms is well under the 60 Hz period of about 16.7 ms, so the loop has to sleep in every
    // frame.
    double CostSeconds = 0.001;
    // At 60 Hz, 600 renders span about 10 s of virtual time.
    int CloseAfterRenders = 600;
    bool CloseRequested = false;
    int Renders = 0;
    std::vector<std::string> Log;
    std::vector<double> Elapsed;
    std::vector<double> UpdateTimes;

    void MakeContextCurrent() override { Log.push_back("current"); }
    void PollEvents() override {}
    bool ShouldClose() const override { return CloseRequested; }
    double NowSeconds() const override { return Clock; }
    // The check fails if the loop ever sleeps to the present time or to a time already passed.
    void SleepUntil(double t) override {
        EXPECT_GT(t, Clock);
        Clock = t;
    }
    void OnLoad() override { Log.push_back("load"); }
    void OnUpdateFrame(double e) override {
        Elapsed.push_back(e);
        // Records the clock at the start of each update, which the first test uses to measure the
        // spacing of frames.
        UpdateTimes.push_back(Clock);
        Clock += CostSeconds / 2;
    }
    void OnRenderFrame(double) override {
        Clock += CostSeconds / 2;
        // The close flag is set during the Nth render, and ShouldClose reports it when the loop
        // next asks.
        if (++Renders == CloseAfterRenders) CloseRequested = true;
    }
    void OnUnload() override { Log.push_back("unload"); }
};
} // namespace

TEST(FrameLoopTest, FastFramesArePacedToTheUpdateFrequency) {
    FakeWindow w;
    FrameLoop::Run(w, w, 60.0);
    ASSERT_EQ(w.Renders, 600);
    EXPECT_EQ(w.Log, (std::vector<std::string>{"current", "load", "unload"}));
    // 600 frames at 60 Hz span 10 s; each frame starts one period after the previous.
    EXPECT_NEAR(w.UpdateTimes.back() - w.UpdateTimes.front(), 599.0 / 60.0, 1e-6);
    // Index 0 is left out, so only the time between consecutive updates is checked.
    for (size_t i = 1; i < w.Elapsed.size(); ++i) EXPECT_NEAR(w.Elapsed[i], 1.0 / 60.0, 1e-9) << i;
}

TEST(FrameLoopTest, SlowFramesRunBackToBackWithoutACatchUpBurst) {
    FakeWindow w;
    w.CostSeconds = 0.050; // 20 frames per second at best
    w.CloseAfterRenders = 40;
    FrameLoop::Run(w, w, 60.0);
    // A 50 ms frame overruns the 16.7 ms period every time, so each elapsed value equals the frame
    // cost rather than the period.
    for (size_t i = 1; i < w.Elapsed.size(); ++i) EXPECT_NEAR(w.Elapsed[i], 0.050, 1e-9) << i;

    // One stall, then fast frames: the loop does not race to make up the lost periods.
    FakeWindow s;
    s.CloseAfterRenders = 30;
    struct Stall final : IFrameCallbacks {
        FakeWindow& W;
        explicit Stall(FakeWindow& w) : W(w) {}
        void OnLoad() override {}
        void OnUpdateFrame(double e) override {
            W.OnUpdateFrame(e);
            // During the update that follows the 10th render, the clock jumps 1 s, which is about
            // 60 periods lost at once.
            if (W.Renders == 10) W.Clock += 1.0;
        }
        void OnRenderFrame(double e) override { W.OnRenderFrame(e); }
        void OnUnload() override {}
    } stall(s);
    FrameLoop::Run(s, stall, 60.0);
    // Entries up to the one that spans the stall are skipped. From index 12 on, no frame comes
    // sooner than one period, so the lost second is never raced back.
    for (size_t i = 12; i < s.Elapsed.size(); ++i) EXPECT_GE(s.Elapsed[i], 1.0 / 60.0 - 1e-9) << i;
}

TEST(FrameLoopTest, CloseRequestedByARenderEndsTheLoopBeforeTheNextUpdate) {
    FakeWindow w;
    w.CloseAfterRenders = 1;
    FrameLoop::Run(w, w, 60.0);
    // With CloseAfterRenders at 1, the first render sets the flag, so exactly one update runs.
    EXPECT_EQ(w.UpdateTimes.size(), 1u);
    EXPECT_EQ(w.Log.back(), "unload");

    FakeWindow closed; // closed before the first period: load and unload only
    closed.CloseRequested = true;
    FrameLoop::Run(closed, closed, 60.0);
    // The context is still made current and load and unload still run, but no update runs at all.
    EXPECT_TRUE(closed.UpdateTimes.empty());
    EXPECT_EQ(closed.Log, (std::vector<std::string>{"current", "load", "unload"}));
}

} // namespace FrameLoopTestFile
