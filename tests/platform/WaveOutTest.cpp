/*
 * Tests WaveOut's playback clock, seeking, error reporting and device lifetime, mostly through a
 * silent device whose time is a counter the test moves by hand, plus one real-time run through
 * SDL's dummy driver. In every case the clock reads bytes played divided by bytes per second, plus
 * LatencySeconds, so each expected value below is a byte count over 352800 plus 0.15. Seek lands
 * on whole 8-byte frames and is clamped to the buffer's ends. Failing device calls throw
 * runtime_error with the call and code in the message.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/SilentAudioDevice.h"
#include "platform/WaveOut.h"

namespace WaveOutTestFile {

using namespace Orvanti::Audio;
using namespace Orvanti::Platform;

namespace {

constexpr int kRate = 44100;
constexpr double kBytesPerSecond = 352800.0;   // 44100 × 2 channels × 4 bytes

struct FakeClock {
    // Only differences from this starting time matter to the expectations below.
    double Now = 1000.0;
};

// A WaveOut on the silent device whose time only moves when the test says so.
struct SilentOutput {
    std::shared_ptr<FakeClock> Clock = std::make_shared<FakeClock>();
    // The factory lambda keeps its own copy of the shared pointer, so each device it opens reads
    // the same clock that Advance moves.
    WaveOut Out{[clock = Clock](const AudioFormat& f) {
        return AudioDeviceOpenResult{std::make_unique<SilentAudioDevice>(f, [clock] { return clock->Now; })};
    }};

    explicit SilentOutput(double seconds) {
        Out.LatencySeconds = 0.15;
        // seconds × kRate frames of 8 bytes each (2 channels × 4 bytes), all zero; 10 s gives
        // 3,528,000 bytes.
        Out.Init(std::vector<std::byte>(static_cast<size_t>(seconds * kRate) * 8), kRate, 2, 32, 3);
    }
    void Advance(double seconds) { Clock->Now += seconds; }
};

} // namespace

TEST(WaveOutTest, ClockReadsLatencyUntilPlayThenRunsWithThePlayedBytes) {
    SilentOutput s(10.0);
    // Before Play the clock reads only the latency, and moving time does not change that.
    EXPECT_DOUBLE_EQ(s.Out.CurrentTimeSeconds(), 0.15);
    s.Advance(3.0);
    EXPECT_DOUBLE_EQ(s.Out.CurrentTimeSeconds(), 0.15);
    s.Out.Play();
    EXPECT_DOUBLE_EQ(s.Out.CurrentTimeSeconds(), 0.15);
    s.Advance(0.5);
    // Half a second is 176400 bytes played, so 0.5 + 0.15 = 0.65.
    EXPECT_DOUBLE_EQ(s.Out.CurrentTimeSeconds(), 176400.0 / kBytesPerSecond + 0.15);
    s.Out.Play();   // a second Play while playing changes nothing
    s.Advance(0.25);
    // Another 0.25 s adds 88200 bytes, 264600 in all, still counted from the first Play.
    EXPECT_DOUBLE_EQ(s.Out.CurrentTimeSeconds(), 264600.0 / kBytesPerSecond + 0.15);
}

TEST(WaveOutTest, SeekQueuesFromTheWholeFrameBelowTheByteOffset) {
    SilentOutput s(13.0);
    s.Out.Play();
    s.Advance(1.0);
    s.Out.Seek(12.345);   // 352800 × 12.345 = 4,355,316 → frame boundary 4,355,312
    EXPECT_EQ(s.Out.QueuedStart(), 4355312);
    EXPECT_TRUE(s.Out.Playing());
    EXPECT_FALSE(s.Out.Paused());
    // After a seek the clock restarts from the queued start, not from the bytes played before it.
    EXPECT_DOUBLE_EQ(s.Out.CurrentTimeSeconds(), 4355312.0 / kBytesPerSecond + 0.15);
    s.Advance(0.25);
    EXPECT_DOUBLE_EQ(s.Out.CurrentTimeSeconds(), (4355312.0 + 88200.0) / kBytesPerSecond + 0.15);
}

TEST(WaveOutTest, SeekBeforePlayAndWhilePausedHoldsThePositionUntilPlay) {
    SilentOutput s(10.0);
    s.Out.Seek(2.0);   // before the first Play: prepared, paused at 2 s
    EXPECT_TRUE(s.Out.Playing());
    EXPECT_TRUE(s.Out.Paused());
    s.Advance(1.0);
    // Paused at 2 s, the clock holds 2 + 0.15 although a second passes.
    EXPECT_DOUBLE_EQ(s.Out.CurrentTimeSeconds(), 2.15);

    s.Out.Seek(3.0);   // while paused: stays paused
    EXPECT_TRUE(s.Out.Paused());
    s.Advance(1.0);
    EXPECT_DOUBLE_EQ(s.Out.CurrentTimeSeconds(), 3.15);

    s.Out.Play();      // resumes at the sought place
    EXPECT_FALSE(s.Out.Paused());
    s.Advance(0.5);
    // 3 s from the seek, plus 0.5 s played, plus 0.15 latency.
    EXPECT_DOUBLE_EQ(s.Out.CurrentTimeSeconds(), 3.65);
}

TEST(WaveOutTest, ClockStopsAtTheEndAndSeeksAtOrPastItReadAsEnded) {
    SilentOutput s(1.0);
    s.Out.Play();
    s.Advance(5.0);
    // The 1 s buffer is 352800 bytes; once all of it has played the clock stops at 1 + 0.15,
    // though 5 s passed.
    EXPECT_DOUBLE_EQ(s.Out.CurrentTimeSeconds(), 1.15);

    struct Case { double Seconds; bool PlayingBefore; };
    for (Case c : {Case{1.0, true}, Case{7.5, true}, Case{1.0, false}}) {
        SilentOutput t(1.0);
        if (c.PlayingBefore) t.Out.Play();
        t.Out.Seek(c.Seconds);
        // Seeking exactly to the end, far past it, or before any Play all clamp to the buffer
        // length.
        EXPECT_EQ(t.Out.QueuedStart(), 352800) << c.Seconds;
        t.Out.Play();
        t.Advance(2.0);
        EXPECT_DOUBLE_EQ(t.Out.CurrentTimeSeconds(), 1.15) << c.Seconds;
    }
}

TEST(WaveOutTest, NegativeByteOffsetsQueueFromTheStart) {
    SilentOutput s(2.0);
    s.Out.Play();
    s.Advance(1.0);
    s.Out.Seek(-0.5);
    // -0.5 s gives a negative byte offset, clamped to 0, so only the latency remains.
    EXPECT_EQ(s.Out.QueuedStart(), 0);
    EXPECT_DOUBLE_EQ(s.Out.CurrentTimeSeconds(), 0.15);
}

TEST(WaveOutTest, DeviceFailuresCarryTheirCallAndCode) {
    struct FailingWrite final : IAudioDevice {
        int Write(const std::byte*, size_t) override { return kResultInvalidParam; }
        void Pause() override {}
        void Restart() override {}
        void Reset() override {}
        int64_t PlayedBytes() override { return 0; }
    };
    // Returns the runtime_error's text, or "no failure" if the action threw nothing.
    auto message = [](auto&& action) {
        try {
            action();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };

    WaveOut refused([](const AudioFormat&) { return AudioDeviceOpenResult{nullptr, kResultBadFormat}; });
    // The factory's code appears in the message, and the WaveOut stays closed.
    EXPECT_EQ(message([&] { refused.Init(std::vector<std::byte>(80), kRate, 2, 32, 3); }),
              "waveOutOpen faalde met code 32");
    EXPECT_FALSE(refused.IsOpen());

    // An unplayable format is refused before any device is tried.
    WaveOut unplayable;
    EXPECT_EQ(message([&] { unplayable.Init(std::vector<std::byte>(80), kRate, 0, 32, 3); }),
              "waveOutOpen faalde met code 32");

    WaveOut writeFails([](const AudioFormat&) { return AudioDeviceOpenResult{std::make_unique<FailingWrite>()}; });
    writeFails.Init(std::vector<std::byte>(80), kRate, 2, 32, 3);
    // Play and Seek both write to the device, so each surfaces kResultInvalidParam as code 11.
    EXPECT_EQ(message([&] { writeFails.Play(); }), "waveOutWrite faalde met code 11");
    EXPECT_EQ(message([&] { writeFails.Seek(0.0); }), "waveOutWrite faalde met code 11");
}

TEST(WaveOutTest, DisposeClosesTheDeviceAndInitReplacesAnEarlierOne) {
    int opened = 0, alive = 0;
    // Counts live devices through a shared int, so the test sees when WaveOut destroys them.
    struct Counted final : IAudioDevice {
        int* Alive;
        explicit Counted(int* alive) : Alive(alive) { ++*Alive; }
        ~Counted() override { --*Alive; }
        int Write(const std::byte*, size_t) override { return kResultOk; }
        void Pause() override {}
        void Restart() override {}
        void Reset() override {}
        int64_t PlayedBytes() override { return 0; }
    };
    WaveOut out([&](const AudioFormat&) {
        ++opened;
        return AudioDeviceOpenResult{std::make_unique<Counted>(&alive)};
    });
    out.Init(std::vector<std::byte>(800), kRate, 2, 32, 3);
    out.Play();
    out.Init(std::vector<std::byte>(800), kRate, 2, 32, 3);   // disposes the first under the same lock
    EXPECT_EQ(opened, 2);
    // Two opens but one live device: the second Init destroyed the first, and the playing state
    // went with it.
    EXPECT_EQ(alive, 1);
    EXPECT_FALSE(out.Playing());
    out.Dispose();
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(out.IsOpen());
    // After Dispose the clock reads 0.0, not the latency.
    EXPECT_EQ(out.CurrentTimeSeconds(), 0.0);
}

// Through SDL's dummy driver, which consumes buffers in real time: the clock must follow
// the wall clock within a buffer or two and stop exactly at the end.
TEST(WaveOutSdlDummyTest, ClockFollowsPlaybackAndStopsAtTheEnd) {
    // Set before Init so the default device opens on SDL's dummy driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WaveOut out;
    out.LatencySeconds = 0.15;
    out.Init(std::vector<std::byte>(static_cast<size_t>(0.6 * kRate) * 8), kRate, 2, 32, 3);
    ASSERT_TRUE(out.IsOpen());
    auto start = std::chrono::steady_clock::now();
    out.Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double t = out.CurrentTimeSeconds();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NEAR(t, wall + 0.15, 0.1);
    // 1024 frames at 44100 Hz is about 23 ms.
    EXPECT_LE(t, wall + 0.15 + 1024.0 / kRate);   // never ahead by more than one buffer

    double before = t;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GT(out.CurrentTimeSeconds(), before);

    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // 1.1 s have passed, more than the 0.6 s buffer, so the clock sits exactly at 26460 × 8 /
    // 352800 + 0.15 = 0.75.
    EXPECT_DOUBLE_EQ(out.CurrentTimeSeconds(), static_cast<double>(26460 * 8) / kBytesPerSecond + 0.15);
    out.Dispose();
}

} // namespace WaveOutTestFile
