#include "app/audio/AudioPlayer.h"

#include <cmath>

#include "platform/AssetLoader.h"
#include "app/audio/Mp3Decoder.h"
#include "core/Numeric.h"

namespace Orvanti::Audio {

namespace {

Core::AssetFile MaterializeAsset(const std::string& path) { return Core::AssetLoader::MaterializeToFile(path); }

} // namespace

AudioPlayer::AudioPlayer() : AudioPlayer(&Platform::OpenAudioDevice, &MaterializeAsset) {}

AudioPlayer::AudioPlayer(WaveOut::DeviceOpener openDevice, FileMaterializer materialize)
    : OpenDevice(std::move(openDevice)), Materialize(std::move(materialize)) {}

AudioPlayer::~AudioPlayer() { DisposePlayback(); }

void AudioPlayer::Load(const std::string& path) {
    DisposePlayback();
    FileHandle = Materialize(path);
    DecodedAudio decoded = DecodeMp3File(FileHandle->Path());
    // The decoded length, not the decoder's estimate: a longer estimate would make the
    // host wait for an end the clock never reaches.
    DurationSeconds = decoded.DurationSeconds();
    auto output = std::make_unique<WaveOut>(OpenDevice);
    output->LatencySeconds = kLatencySeconds;
    output->Init(std::move(decoded.Pcm), decoded.SampleRate, decoded.Channels, decoded.BitsPerSample,
                 decoded.FormatTag);
    OutputDevice = std::move(output);
}

float AudioPlayer::CurrentTime() {
    return OutputDevice ? static_cast<float>(OutputDevice->CurrentTimeSeconds()) : 0.0f;
}

void AudioPlayer::Seek(double seconds) {
    if (!OutputDevice) return;
    // NaN seeks to the start rather than into undefined territory.
    double clamped = std::isnan(seconds) ? 0.0 : Core::Num::Clamp(seconds, 0.0, DurationSeconds);
    OutputDevice->Seek(clamped);
}

void AudioPlayer::DisposePlayback() {
    if (OutputDevice) OutputDevice->Dispose();
    OutputDevice.reset();
    if (FileHandle) FileHandle->Dispose();   // deletes a temporary copy
    FileHandle.reset();
    DurationSeconds = 0.0;
}

} // namespace Orvanti::Audio
