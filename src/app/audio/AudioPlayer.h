// The soundtrack player: decodes the whole MP3 asset on the load task, owns the output
// and reads its play position as the show's clock. Nothing is decoded during playback.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/AssetFile.h"
#include "platform/WaveOut.h"

namespace Orvanti::Audio {

// Gives the decoder a real file for an asset path (a temporary copy of an embedded one).
using FileMaterializer = std::function<Core::AssetFile(const std::string& path)>;

class AudioPlayer {
public:
    static constexpr double kLatencySeconds = 0.15;

    // Defaults: AssetLoader::MaterializeToFile, and the SDL output with its silent fallback.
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
    // The file the decoder read; a temporary copy is deleted by DisposePlayback.
    const std::optional<Core::AssetFile>& File() const { return FileHandle; }

private:
    WaveOut::DeviceOpener OpenDevice;
    FileMaterializer Materialize;
    std::unique_ptr<WaveOut> OutputDevice;
    std::optional<Core::AssetFile> FileHandle;
    double DurationSeconds = 0.0;
};

} // namespace Orvanti::Audio
