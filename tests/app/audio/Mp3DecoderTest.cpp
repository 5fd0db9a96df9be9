#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/audio/Mp3Decoder.h"

namespace Mp3DecoderTestFile {

using namespace Orvanti::Audio;

namespace {

std::string Fixture(const char* name) { return std::string(TOVREL_SOURCE_DIR) + "/tests/fixtures/audio/" + name; }

std::vector<float> Samples(const DecodedAudio& d) {
    std::vector<float> s(d.Pcm.size() / sizeof(float));
    std::memcpy(s.data(), d.Pcm.data(), d.Pcm.size());
    return s;
}

} // namespace

// The fixtures were encoded by lame from sines of amplitude 0.5: 440 Hz stereo at 44.1 kHz
// for 1 s, and 441 Hz mono at 22.05 kHz for 0.5 s. Gapless decoding gives back exactly
// the encoded number of frames. Made with `lame -b 96 --resample 44.1` and
// `lame -b 64 -m m` (a bitrate whose frames can hold the gapless Info tag).
TEST(Mp3DecoderTest, DecodesWholeFilesToFloatWithTheOriginalLength) {
    struct Case { const char* File; int Rate; int Channels; size_t Frames; double Hz; };
    for (Case c : {Case{"sine440-stereo-44k-1s.mp3", 44100, 2, 44100, 440.0},
                   Case{"sine441-mono-22k-halfsecond.mp3", 22050, 1, 11025, 441.0}}) {
        DecodedAudio d = DecodeMp3File(Fixture(c.File));
        EXPECT_EQ(d.SampleRate, c.Rate) << c.File;
        EXPECT_EQ(d.Channels, c.Channels) << c.File;
        EXPECT_EQ(d.BitsPerSample, 32) << c.File;
        EXPECT_EQ(d.FormatTag, 3) << c.File;
        ASSERT_EQ(d.Pcm.size(), c.Frames * c.Channels * 4) << c.File;
        EXPECT_DOUBLE_EQ(d.DurationSeconds(), static_cast<double>(c.Frames) / c.Rate) << c.File;

        // The signal survives: peak near 0.5, and 2 × Hz sign changes a second in the middle.
        std::vector<float> s = Samples(d);
        size_t from = c.Frames / 4, to = 3 * c.Frames / 4;
        float peak = 0.0f;
        int crossings = 0;
        for (size_t f = from; f < to; ++f) {
            float v = s[f * c.Channels];
            peak = std::max(peak, std::fabs(v));
            if (f > from && (v >= 0.0f) != (s[(f - 1) * c.Channels] >= 0.0f)) ++crossings;
        }
        EXPECT_NEAR(peak, 0.5f, 0.05f) << c.File;
        double expected = 2.0 * c.Hz * static_cast<double>(to - from) / c.Rate;
        EXPECT_NEAR(crossings, expected, 2.0) << c.File;
        if (c.Channels == 2) {
            EXPECT_FLOAT_EQ(s[from * 2], s[from * 2 + 1]);
        }
    }
}

TEST(Mp3DecoderTest, ShortPresizedArrayGrowsToTheSameSamples) {
    DecodedAudio whole = DecodeMp3File(Fixture("sine440-stereo-44k-1s.mp3"));
    EXPECT_EQ(whole.EstimatedBytes, static_cast<int64_t>(whole.Pcm.size()));
    for (int64_t initial : {8, 1000, 300000}) {
        DecodedAudio grown = DecodeMp3File(Fixture("sine440-stereo-44k-1s.mp3"), initial);
        EXPECT_TRUE(grown.Pcm == whole.Pcm) << initial;
    }
}

TEST(Mp3DecoderTest, MissingEmptyAndForeignFilesFailWithOneLine) {
    auto dir = std::filesystem::temp_directory_path() / "tovrel-mp3-decoder-test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "empty.mp3").close();
    std::ofstream(dir / "text.mp3") << std::string(20000, 'x');
    for (std::string path : {(dir / "missing.mp3").string(), (dir / "empty.mp3").string(), (dir / "text.mp3").string()}) {
        try {
            DecodeMp3File(path);
            ADD_FAILURE() << "decoded " << path;
        } catch (const std::runtime_error& e) {
            std::string message = e.what();
            EXPECT_EQ(message.rfind("MP3 decoding failed for " + path + ": ", 0), 0u) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(Mp3DecoderTest, SoundtracksOverTheLengthCapAreRefused) {
    const std::string path = Fixture("sine440-stereo-44k-1s.mp3");
    struct Case {
        double MaxSeconds;
        std::string Outcome;
    };
    const Case cases[] = {{0.5, "MP3 decoding failed for " + path + ": longer than 0.5 s"},
                          {0.0, "MP3 decoding failed for " + path + ": longer than 0 s"},
                          {1.5, "decoded"}};
    for (const Case& c : cases) {
        std::string outcome = "decoded";
        try {
            DecodeMp3File(path, 0, c.MaxSeconds);
        } catch (const std::runtime_error& e) {
            outcome = e.what();
        }
        EXPECT_EQ(outcome, c.Outcome);
    }
    // A short pre-size makes the decoder grow the array: the cap holds there too.
    EXPECT_THROW(DecodeMp3File(path, 8, 0.5), std::runtime_error);
    EXPECT_EQ(kMaxSoundtrackSeconds, 1800.0);
}

} // namespace Mp3DecoderTestFile
