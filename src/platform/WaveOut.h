// The soundtrack's output and clock: all decoded samples are handed over once and played
// as one block from a byte offset to the end; play, pause-by-seek, seek and the play
// position in seconds. Linux stand-in for the Windows wave-out device, over an
// IAudioDevice (SDL, or the silent fallback). No streaming, no refills, no callbacks to us.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/AudioDevice.h"

namespace Orvanti::Audio {

class WaveOut {
public:
    using DeviceOpener = std::function<Platform::AudioDeviceOpenResult(const Platform::AudioFormat&)>;

    explicit WaveOut(DeviceOpener openDevice = &Platform::OpenAudioDevice);
    ~WaveOut();
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    // Added to the play position; the player sets 0.15 s.
    double LatencySeconds = 0.0;

    void Init(std::vector<std::byte> pcm, int sampleRate, int channels, int bitsPerSample, int formatTag);
    void Play();
    void Seek(double seconds);
    void Dispose();
    double CurrentTimeSeconds();

    bool IsOpen();    // a device is open
    bool Playing();   // a block is queued and started
    bool Paused();
    int64_t QueuedStart();
    double LengthSeconds();   // the whole Pcm in seconds; 0 without samples

private:
    void InitCore(std::vector<std::byte> pcm, int sampleRate, int channels, int bitsPerSample, int formatTag);
    void QueueFull(int64_t byteOffset);
    void UnqueueCurrent();
    int BlockAlign() const { return Channels * BitsPerSample / 8; }

    // Re-entrant: InitCore disposes an earlier device while holding it.
    std::recursive_mutex Sync;
    DeviceOpener OpenDevice;
    std::unique_ptr<Platform::IAudioDevice> Handle;
    std::vector<std::byte> Pcm;   // never resized while a block is queued: the device reads it
    bool HasPcm = false;
    int64_t QueuedStartByte = 0;
    bool HasQueuedBlock = false;
    int SampleRate = 0, Channels = 0, BitsPerSample = 0;
    int BytesPerSecond = 0;
    bool IsPlaying = false;
    bool IsPaused = false;
};

} // namespace Orvanti::Audio
