/*
 * Checks two things about audio output. Opening audio with an SDL driver that cannot exist must
 * still succeed, returning a silent device and printing exactly one warning line. The silent
 * device must also count played bytes from an injected clock, which the second test steps by hand
 * through pause, restart and reset.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/AudioDevice.h"
#include "platform/SilentAudioDevice.h"

namespace AudioDeviceTestFile {

using namespace Orvanti::Platform;

TEST(AudioDeviceTest, WithoutAnOutputDeviceFallsBackToSilenceWithOneWarningLine) {
    // The last argument 1 overwrites any driver already set, so opening fails whatever the
    // environment holds.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    AudioDeviceOpenResult opened = OpenAudioDevice({44100, 2, 32, 3});
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(opened.Code, kResultOk);
    ASSERT_NE(opened.Device, nullptr);
    EXPECT_NE(dynamic_cast<SilentAudioDevice*>(opened.Device.get()), nullptr);
    // rfind from position 0 returns 0 only when the captured text begins with the prefix.
    EXPECT_EQ(err.rfind("[audio] no audio output device", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(AudioDeviceTest, SilentDeviceCountsWholeFramesOfTheBlockOnly) {
    double now = 0.0;
    // The clock lambda reads now by reference, so each step below moves the device's time. The
    // block of 400 bytes holding 100 frames implies 4 bytes a frame at 1000 frames a second:
    // 0.0105 s gives 10 whole frames, or 40 bytes, and after the restart a further 0.02 s adds 20
    // frames, giving 120.
    SilentAudioDevice device({1000, 2, 16, 1}, [&] { return now; });
    std::vector<std::byte> block(400);   // 100 frames = 0.1 s
    EXPECT_EQ(device.PlayedBytes(), 0);
    ASSERT_EQ(device.Write(block.data(), block.size()), kResultOk);
    struct Step { double Advance; const char* Action; int64_t Played; };
    const Step steps[] = {
        {0.0105, "", 40},          // 10.5 frames → 10 whole frames
        {0.0, "pause", 40},
        {5.0, "", 40},             // paused: time passes, nothing plays
        {0.0, "restart", 40},
        {0.02, "", 120},
        {1.0, "", 400},            // never past the block
        {0.0, "reset", 0},
    };
    for (const Step& s : steps) {
        now += s.Advance;
        std::string action = s.Action;
        if (action == "pause") device.Pause();
        if (action == "restart") device.Restart();
        if (action == "reset") device.Reset();
        EXPECT_EQ(device.PlayedBytes(), s.Played) << "after +" << s.Advance << " " << action;
    }
    // 3 bytes is less than one 4-byte frame.
    EXPECT_EQ(device.Write(block.data(), 3), kResultInvalidParam);   // not whole frames
}

} // namespace AudioDeviceTestFile
