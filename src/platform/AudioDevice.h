// The output device under the wave-out layer: one block of interleaved samples played
// from its start, paused, restarted, reset, and a count of the bytes actually played.
// Result codes follow the wave-out convention (0 = fine) so the layer above can report
// them the way it always has. No mixing, no streaming, no device selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Orvanti::Platform {

// Wave-out result codes this layer can give.
inline constexpr int kResultOk = 0;
inline constexpr int kResultInvalidHandle = 5;   // no open device
inline constexpr int kResultInvalidParam = 11;   // no data, or a length that is not whole frames
inline constexpr int kResultBadFormat = 32;      // the format cannot be played

struct AudioFormat {
    int SampleRate = 0;
    int Channels = 0;
    int BitsPerSample = 0;
    int FormatTag = 0;   // 1 integer PCM, 3 IEEE float

    int BlockAlign() const { return Channels * BitsPerSample / 8; }
    int BytesPerSecond() const { return SampleRate * Channels * BitsPerSample / 8; }
};

// True for the formats every device here can play: integer 8/16/32 bit, float 32 bit,
// 1..8 channels, 1 Hz..384 kHz.
bool IsPlayableFormat(const AudioFormat& format);

class IAudioDevice {
public:
    virtual ~IAudioDevice() = default;
    // Replaces nothing: the caller resets first. Starts playing at once. The bytes must
    // stay in place until Reset or destruction.
    virtual int Write(const std::byte* data, size_t length) = 0;
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    // Stops, forgets the block and the pause; the played count restarts at 0.
    virtual void Reset() = 0;
    // Bytes of the current block that have been played, whole frames, never past its end.
    virtual int64_t PlayedBytes() = 0;
};

struct AudioDeviceOpenResult {
    std::unique_ptr<IAudioDevice> Device;
    int Code = kResultOk;
};

// The default device: SDL's audio output; when no output device can be opened, a silent
// device that keeps time on the monotonic clock, announced by one warning line on stderr.
// An unplayable format gives kResultBadFormat and no device.
AudioDeviceOpenResult OpenAudioDevice(const AudioFormat& format);

} // namespace Orvanti::Platform
