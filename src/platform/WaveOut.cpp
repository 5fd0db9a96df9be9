/*
 * Plays one PCM buffer through an IAudioDevice obtained from the injected opener, writing
 * everything from a frame-aligned byte offset to the end in a single Write. The device handle,
 * samples, queue offset and play/pause flags are guarded by the recursive mutex Sync. Public
 * methods take the lock, and the private helpers run under it. Init must come before Play or Seek
 * does anything. Seek resets the device and queues again from the new offset, staying paused
 * unless it was playing unpaused. The clock is the queued start byte plus the bytes the device
 * reports played, over bytes per second, plus LatencySeconds.
 */
#include "platform/WaveOut.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/Numeric.h"

namespace Orvanti::Audio {

namespace {

// Reports a failed device call as std::runtime_error whose message carries the call's name and the
// numeric code.
[[noreturn]] void Fail(const char* call, int code) {
    throw std::runtime_error(std::string(call) + " faalde met code " + std::to_string(code));
}

} // namespace

WaveOut::WaveOut(DeviceOpener openDevice) : OpenDevice(std::move(openDevice)) {}

WaveOut::~WaveOut() { Dispose(); }

void WaveOut::Init(std::vector<std::byte> pcm, int sampleRate, int channels, int bitsPerSample, int formatTag) {
    std::lock_guard lock(Sync);
    InitCore(std::move(pcm), sampleRate, channels, bitsPerSample, formatTag);
}

void WaveOut::InitCore(std::vector<std::byte> pcm, int sampleRate, int channels, int bitsPerSample,
                       int formatTag) {
    std::lock_guard lock(Sync);
    // Drops any earlier device and its queued block before Pcm is replaced, so no device is still
    // reading the old buffer.
    Dispose();
    Pcm = std::move(pcm);
    HasPcm = true;
    SampleRate = sampleRate;
    Channels = channels;
    BitsPerSample = bitsPerSample;
    // A trailing partial frame can never be played; dropping it keeps every block whole frames.
    if (BlockAlign() > 0) Pcm.resize(Pcm.size() - Pcm.size() % static_cast<size_t>(BlockAlign()));
    // Example: 44100 Hz, 2 channels, 16 bits gives 176400 bytes per second, the divisor for every
    // time conversion here.
    BytesPerSecond = sampleRate * channels * bitsPerSample / 8;
    Platform::AudioFormat format{sampleRate, channels, bitsPerSample, formatTag};
    auto opened = OpenDevice(format);
    // A success code with a null device is still treated as failure, reported as a bad format.
    // Handle then stays null while HasPcm is already true.
    if (opened.Code != Platform::kResultOk || !opened.Device)
        Fail("waveOutOpen", opened.Code != Platform::kResultOk ? opened.Code : Platform::kResultBadFormat);
    Handle = std::move(opened.Device);
}

void WaveOut::QueueFull(int64_t byteOffset) {
    if (!HasPcm) return;
    // At least 1, so the modulo below never divides by zero when the format gives a zero block
    // align.
    int64_t align = std::max(BlockAlign(), 1);
    // Rounds down to a frame boundary. Example: align 4 turns 10 into 8, and a negative -6 becomes
    // -4, which the next line then clamps to 0.
    byteOffset -= byteOffset % align;
    int64_t length = static_cast<int64_t>(Pcm.size());
    int64_t start = byteOffset >= 0 ? std::min(byteOffset, length) : 0;
    QueuedStartByte = start;
    // At the end there is nothing left to play: queue nothing, the clock reads the end.
    if (start == length) return;
    // Only reached with samples left to play; without a device it throws with the invalid-handle
    // code.
    if (!Handle) Fail("waveOutPrepareHeader", Platform::kResultInvalidHandle);
    int result = Handle->Write(Pcm.data() + start, static_cast<size_t>(length - start));
    if (result != Platform::kResultOk) Fail("waveOutWrite", result);
    // Set only after a successful write, so CurrentTimeSeconds asks the device for played bytes
    // only while a block is really queued.
    HasQueuedBlock = true;
}

void WaveOut::UnqueueCurrent() {
    if (!Handle) return;
    // Reset discards the queued block, so the device's played-byte count no longer applies to the
    // old offset.
    Handle->Reset();
    HasQueuedBlock = false;
}

void WaveOut::Play() {
    std::lock_guard lock(Sync);
    if (!Handle || !HasPcm) return;
    // Resuming a paused block only restarts the device. Calling Play while already playing
    // unpaused does nothing.
    if (IsPaused) {
        Handle->Restart();
        IsPaused = false;
    } else if (!IsPlaying) {
        // First start: queue the whole buffer from byte 0.
        QueueFull(0);
        IsPlaying = true;
    }
}

void WaveOut::Seek(double seconds) {
    std::lock_guard lock(Sync);
    if (!HasPcm || BytesPerSecond == 0) return;
    bool wasPlaying = IsPlaying;
    bool wasPaused = IsPaused;
    // The old block must go before the new one is queued, or the clock would add played bytes from
    // the previous position.
    UnqueueCurrent();
    IsPlaying = false;
    IsPaused = false;
    // Compared in seconds against the same expression as LengthSeconds, so a seek to the
    // reported length lands on the end and not one rounding step before it.
    int64_t offset = seconds >= LengthSeconds() ? static_cast<int64_t>(Pcm.size())
                                                : Core::Num::ToInt64(static_cast<double>(BytesPerSecond) * seconds);
    // Example: at 176400 bytes per second, a seek to 1.5 s gives offset 264600, which QueueFull
    // then rounds to a whole frame.
    QueueFull(offset);
    IsPlaying = true;
    // After a seek the block is left paused unless it was playing and not paused. A seek before
    // any Play therefore leaves Playing and Paused both true, and the next Play resumes through
    // Restart.
    if (wasPaused || !wasPlaying) {
        if (Handle) Handle->Pause();
        IsPaused = true;
    }
}

double WaveOut::CurrentTimeSeconds() {
    std::lock_guard lock(Sync);
    if (!Handle || BytesPerSecond == 0) return 0.0;
    int64_t played = HasQueuedBlock ? Handle->PlayedBytes() : 0;
    // Example: start byte 176400, 88200 bytes played at 176400 bytes per second, latency 0.15
    // gives 1.65 s.
    double seconds = static_cast<double>(QueuedStartByte + played) / BytesPerSecond + LatencySeconds;
    // A negative latency can push the sum below zero, so the clock is floored at 0.
    return std::max(seconds, 0.0);
}

// Keeps Pcm and HasPcm, so LengthSeconds still reports the buffer after disposal. Runs from the
// destructor and from InitCore.
void WaveOut::Dispose() {
    std::lock_guard lock(Sync);
    UnqueueCurrent();
    Handle.reset();
    IsPlaying = false;
    IsPaused = false;
}

bool WaveOut::IsOpen() {
    std::lock_guard lock(Sync);
    return Handle != nullptr;
}
bool WaveOut::Playing() {
    std::lock_guard lock(Sync);
    return IsPlaying;
}
bool WaveOut::Paused() {
    std::lock_guard lock(Sync);
    return IsPaused;
}
int64_t WaveOut::QueuedStart() {
    std::lock_guard lock(Sync);
    return QueuedStartByte;
}
// Called from Seek with Sync already held; the recursive mutex lets it lock again.
double WaveOut::LengthSeconds() {
    std::lock_guard lock(Sync);
    if (!HasPcm || BytesPerSecond == 0) return 0.0;
    return static_cast<double>(Pcm.size()) / BytesPerSecond;
}

} // namespace Orvanti::Audio
