// Whole-file MP3 decoding with libmpg123 into interleaved 32-bit float samples in memory.
// Gapless decoding stays on, so encoder padding is trimmed and the length is the
// original's. Nothing here plays or streams; the result is handed to the output as is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvanti::Audio {

struct DecodedAudio {
    std::vector<std::byte> Pcm;     // interleaved samples, whole frames
    int SampleRate = 0;
    int Channels = 0;
    int BitsPerSample = 0;
    int FormatTag = 0;              // 3 IEEE float, 1 integer PCM
    double DecoderDurationSeconds = 0.0;   // the decoder's own figure, before decoding
    int64_t EstimatedBytes = 0;     // the decoder's estimate of the decoded length

    int BytesPerSecond() const { return SampleRate * Channels * BitsPerSample / 8; }
    // The length of what was actually decoded.
    double DurationSeconds() const {
        return BytesPerSecond() > 0 ? static_cast<double>(Pcm.size()) / BytesPerSecond() : 0.0;
    }
};

// A soundtrack longer than this is refused: half an hour of 48 kHz stereo is already
// 0.7 GB of float samples, and a small file of silent frames can say hours.
constexpr double kMaxSoundtrackSeconds = 1800.0;

// Throws std::runtime_error with a one-line reason for a missing, unreadable or non-MP3 file,
// and for one longer than maxSeconds (measured from the frame headers before decoding, and
// held while decoding). initialBytes sizes the sample array before decoding; 0 takes the
// decoder's estimate (4 MiB without one). The array grows when it is short, so any value
// gives the same samples.
DecodedAudio DecodeMp3File(const std::string& path, int64_t initialBytes = 0,
                           double maxSeconds = kMaxSoundtrackSeconds);

} // namespace Orvanti::Audio
