// A device that plays nothing but keeps time: the played count advances on a monotonic
// clock with the same start/pause/restart/reset rules as a real device. It stands in when
// a machine has no audio output, so the show still runs in sync, silently.
#pragma once

#include <functional>

#include "platform/AudioDevice.h"

namespace Orvanti::Platform {

// Seconds from an arbitrary origin, never going backwards.
using MonotonicClock = std::function<double()>;
MonotonicClock SteadyClock();

class SilentAudioDevice final : public IAudioDevice {
public:
    SilentAudioDevice(const AudioFormat& format, MonotonicClock clock = SteadyClock());

    int Write(const std::byte* data, size_t length) override;
    void Pause() override;
    void Restart() override;
    void Reset() override;
    int64_t PlayedBytes() override;

private:
    double ElapsedSeconds() const;

    AudioFormat Format;
    MonotonicClock Clock;
    int64_t BlockLength = 0;       // bytes of the written block; 0 = nothing to play
    bool Running = false;
    double RunStart = 0.0;         // clock reading when the current run began
    double EarlierRuns = 0.0;      // seconds played before the last pause; reset by Write/Reset
};

} // namespace Orvanti::Platform
