// The audio output through SDL2's audio subsystem (only SDL_INIT_AUDIO, no video). SDL
// pulls buffers of 1024 frames from a callback; the played count is interpolated between
// callbacks from the time since the last one, so it follows what the device has taken
// rather than what we handed it, and it never runs ahead of the data delivered.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/AudioDevice.h"

namespace Orvanti::Platform {

class SdlAudioDevice final : public IAudioDevice {
public:
    // Buffers smaller than this make the interpolated position run ahead of the sound.
    static constexpr int kBufferFrames = 1024;

    // Null when SDL has no usable output device; error gets SDL's reason.
    static std::unique_ptr<SdlAudioDevice> Open(const AudioFormat& format, std::string& error);
    ~SdlAudioDevice() override;

    int Write(const std::byte* data, size_t length) override;
    void Pause() override;
    void Restart() override;
    void Reset() override;
    int64_t PlayedBytes() override;

private:
    SdlAudioDevice(const AudioFormat& format, SDL_AudioDeviceID device, uint8_t silence);
    static void SDLCALL FillCallback(void* self, Uint8* stream, int length);
    void Fill(Uint8* stream, int length);
    int64_t EstimatePlayedLocked() const;   // device lock held

    AudioFormat Format;
    SDL_AudioDeviceID Device = 0;
    uint8_t Silence = 0;

    // Shared with the callback thread, guarded by SDL_LockAudioDevice.
    const std::byte* Data = nullptr;   // the block; owned by the caller until Reset
    int64_t Length = 0;
    int64_t Delivered = 0;             // bytes handed to SDL so far
    int64_t PlayingFrom = 0;           // bytes played when the last callback (or restart) came
    uint64_t PlayingSince = 0;         // performance counter at that moment
    bool Running = false;
    int64_t PausedAt = 0;              // played count frozen by Pause
};

} // namespace Orvanti::Platform
