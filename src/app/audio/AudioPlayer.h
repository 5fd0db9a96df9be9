// The soundtrack player: decodes the whole MP3 asset on the load task, owns the output
// and reads its play position as the show's clock. Nothing is decoded during playback.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/WaveOut.h"

namespace Orvanti::Audio {

// The real file the decoder reads. Owner keeps a temporary copy of an embedded asset
// alive; releasing it deletes the copy. A file on disk needs no owner.
struct SoundtrackFile {
    std::string Path;
    std::shared_ptr<void> Owner;
};
using FileMaterializer = std::function<SoundtrackFile(const std::string& path)>;

class AudioPlayer {
public:
    static constexpr double kLatencySeconds = 0.15;

    // Defaults: the asset lookup for files, the SDL output (silent fallback) for the device.
    AudioPlayer();
    AudioPlayer(WaveOut::DeviceOpener openDevice, FileMaterializer materialize);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Decodes the soundtrack and opens the output; failures pass out unchanged.
    void Load(const std::string& path);
    // Play position + 0.15 s; 0 without an output.
    float CurrentTime();
    // Length of the decoded samples in seconds; 0 without a soundtrack.
    double Duration() const { return DurationSeconds; }
    // Clamped to [0, Duration].
    void Seek(double seconds);
    void DisposePlayback();
    void Dispose() { DisposePlayback(); }

    WaveOut* Output() { return OutputDevice.get(); }
    const std::optional<SoundtrackFile>& File() const { return FileHandle; }

private:
    WaveOut::DeviceOpener OpenDevice;
    FileMaterializer Materialize;
    std::unique_ptr<WaveOut> OutputDevice;
    std::optional<SoundtrackFile> FileHandle;
    double DurationSeconds = 0.0;
};

} // namespace Orvanti::Audio
