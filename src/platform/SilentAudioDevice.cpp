/*
 * Keeps a played count without sound: elapsed time is the seconds banked by earlier pauses plus
 * the current run read from the clock. Write starts a fresh block from zero, Pause banks the run,
 * Restart resumes only when a block exists, and Reset drops the block. PlayedBytes turns elapsed
 * time into whole frames, capped at the block's length.
 */
#include "platform/SilentAudioDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Numeric.h"

namespace Orvanti::Platform {

MonotonicClock SteadyClock() {
    return [] {
        auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double>(now).count();
    };
}

SilentAudioDevice::SilentAudioDevice(const AudioFormat& format, MonotonicClock clock)
    : Format(format), Clock(std::move(clock)) {}

int SilentAudioDevice::Write(const std::byte* data, size_t length) {
    if (data == nullptr || length == 0 || length % static_cast<size_t>(Format.BlockAlign()) != 0)
        return kResultInvalidParam;
    BlockLength = static_cast<int64_t>(length);
    EarlierRuns = 0.0;
    RunStart = Clock();
    Running = true;
    return kResultOk;
}

void SilentAudioDevice::Pause() {
    if (!Running) return;
    // Banking the run here lets Restart begin a new run without losing time already played.
    EarlierRuns += Clock() - RunStart;
    Running = false;
}

void SilentAudioDevice::Restart() {
    // Restart while running leaves RunStart alone; after Reset or before any Write there is
    // nothing to resume.
    if (Running || BlockLength == 0) return;
    RunStart = Clock();
    Running = true;
}

void SilentAudioDevice::Reset() {
    BlockLength = 0;
    EarlierRuns = 0.0;
    Running = false;
}

double SilentAudioDevice::ElapsedSeconds() const {
    return EarlierRuns + (Running ? Clock() - RunStart : 0.0);
}

int64_t SilentAudioDevice::PlayedBytes() {
    if (BlockLength == 0) return 0;
    // Whole frames, like a device position: the frame under way is not yet played.
    int64_t frames = Core::Num::ToInt64(std::floor(ElapsedSeconds() * Format.SampleRate));
    // E.g. 0.5 s at 44100 Hz with BlockAlign 4 gives 22050 frames, 88200 bytes; a negative frame
    // count counts as 0, and the total stops at BlockLength.
    int64_t bytes = std::max<int64_t>(frames, 0) * Format.BlockAlign();
    return std::min(bytes, BlockLength);
}

} // namespace Orvanti::Platform
