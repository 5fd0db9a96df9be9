/*
 * Drives AudioPlayer against a silent output device whose clock is a shared fake that the tests
 * move by hand, so playback time is checked without sound hardware. Each player is built from a
 * device opener and a function that turns a path into an AssetFile. The helpers here supply an
 * opener bound to the fake clock, plus lookups that either read the file in place or make a
 * temporary copy. The tests cover the clock after Load, Play and Seek, clamping at the track's
 * ends, DisposePlayback releasing the output and deleting temporary copies, and failed loads
 * leaving the player empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/audio/AudioPlayer.h"
#include "platform/SilentAudioDevice.h"
#include "support/ScopedAssetsRoot.h"
#include "support/TempDir.h"

namespace AudioPlayerTestFile {

using namespace Orvanti::Audio;
using namespace Orvanti::Platform;
using Orvanti::Core::AssetFile;

namespace {

// One second of 44.1 kHz stereo decoded to 4-byte samples, so a second of audio is 44,100 × 2 × 4
// = 352,800 bytes.
const std::string kStereoFixture = std::string(TOVREL_SOURCE_DIR) + "/tests/fixtures/audio/sine440-stereo-44k-1s.mp3";

struct FakeClock {
    // Starting at 50 rather than 0 means the expected times hold only if the player measures
    // elapsed clock time, not the clock's absolute value.
    double Now = 50.0;
};

// Each opening gets a fresh SilentAudioDevice in the format the player asks for, reading time from
// the shared fake clock, so raising clock->Now moves playback.
WaveOut::DeviceOpener SilentOn(std::shared_ptr<FakeClock> clock) {
    return [clock](const AudioFormat& f) {
        return AudioDeviceOpenResult{std::make_unique<SilentAudioDevice>(f, [clock] { return clock->Now; })};
    };
}

// The false flag marks a file the player must leave in place, unlike the true flag that
// TemporaryCopy passes.
AssetFile FromDisk(const std::string& path) { return AssetFile(path, false); }

// A temporary copy made here, so the deletion is checked without the asset lookup.
AssetFile TemporaryCopy(const std::string& path) {
    // The counter gives each copy its own name, so a second Load's copy does not overwrite the
    // first and the first one's deletion can be checked.
    static int counter = 0;
    auto copy = std::filesystem::temp_directory_path() / ("tovrel-player-test-" + std::to_string(++counter) + ".mp3");
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    return AssetFile(copy.string(), true);
}

} // namespace

TEST(AudioPlayerTest, LoadedSoundtrackClockStartsAtLatencyAndFollowsPlay) {
    auto clock = std::make_shared<FakeClock>();
    AudioPlayer player(SilentOn(clock), &FromDisk);
    // With nothing loaded there is no output and the clock reads zero.
    EXPECT_EQ(player.CurrentTime(), 0.0f);
    player.Load(kStereoFixture);
    EXPECT_DOUBLE_EQ(player.Duration(), 1.0);   // 44,100 decoded frames
    ASSERT_NE(player.Output(), nullptr);
    EXPECT_DOUBLE_EQ(player.Output()->LatencySeconds, 0.15);
    // Even before Play the clock reads the device latency, so the reported time is the playback
    // position plus 0.15 s.
    EXPECT_EQ(player.CurrentTime(), 0.15f);
    player.Output()->Play();
    clock->Now += 0.25;
    EXPECT_EQ(player.CurrentTime(), static_cast<float>(0.25 + 0.15));
    clock->Now += 10.0;
    // After 10.25 s on a 1 s track the time holds at duration plus latency and does not run on.
    EXPECT_EQ(player.CurrentTime(), static_cast<float>(1.0 + 0.15));   // stays at the end
}

TEST(AudioPlayerTest, SeekClampsToTheSoundtrack) {
    // QueuedStart is the byte offset the output starts from; a seek to 0.5 s gives 0.5 × 352,800 =
    // 176,400.
    struct Case { double Seconds; int64_t QueuedStart; double Clock; };
    // A negative or NaN seek lands on the start, and anything at or past the duration lands on the
    // end.
    const Case cases[] = {
        {-3.0, 0, 0.15},
        {0.5, 176400, 0.65},
        {1.0, 352800, 1.15},       // the end: nothing queued, reads as ended
        {99.0, 352800, 1.15},
        {std::nan(""), 0, 0.15},
    };
    for (const Case& c : cases) {
        auto clock = std::make_shared<FakeClock>();
        AudioPlayer player(SilentOn(clock), &FromDisk);
        player.Load(kStereoFixture);
        player.Seek(c.Seconds);
        EXPECT_EQ(player.Output()->QueuedStart(), c.QueuedStart) << c.Seconds;
        EXPECT_TRUE(player.Output()->Paused()) << c.Seconds;   // sought before Play
        // Two seconds pass while still paused, and the time must not move.
        clock->Now += 2.0;
        EXPECT_EQ(player.CurrentTime(), static_cast<float>(c.Clock)) << c.Seconds;
        player.Output()->Play();
        clock->Now += 4.0;   // the clock must end at the track, not run on
        EXPECT_EQ(player.CurrentTime(), static_cast<float>(1.15)) << c.Seconds;
    }
}

TEST(AudioPlayerTest, DisposePlaybackReleasesOutputAndDeletesTheTemporaryCopy) {
    auto clock = std::make_shared<FakeClock>();
    AudioPlayer player(SilentOn(clock), &TemporaryCopy);
    player.Load(kStereoFixture);
    ASSERT_TRUE(player.File().has_value());
    std::string copy = player.File()->Path();
    EXPECT_TRUE(std::filesystem::exists(copy));
    player.Output()->Play();
    // Disposing while playing must still release the output and delete the copy.
    player.DisposePlayback();
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(player.Output(), nullptr);
    EXPECT_FALSE(player.File().has_value());
    EXPECT_EQ(player.Duration(), 0.0);
    EXPECT_EQ(player.CurrentTime(), 0.0f);
    player.Seek(0.5);   // no output: nothing happens

    // A second Load replaces the first soundtrack and its copy.
    player.Load(kStereoFixture);
    std::string first = player.File()->Path();
    // The second Load deletes the first copy before taking the new one, so only the newest copy
    // stays on disk.
    player.Load(kStereoFixture);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(player.File()->Path()));
}

// The embedded soundtrack through the real asset lookup: with nothing on disk it is copied
// to a temporary file for the decoder, and that copy goes with DisposePlayback.
TEST(AudioPlayerTest, EmbeddedSoundtrackPlaysFromATemporaryCopyThatDisposeDeletes) {
    // Pointing the assets root at an empty folder keeps any file on disk from being found.
    Orvanti::Testing::TempDir emptyRoot;
    Orvanti::Testing::ScopedAssetsRoot scoped(emptyRoot.Str());
    auto clock = std::make_shared<FakeClock>();
    AudioPlayer player(SilentOn(clock), [](const std::string& p) { return Orvanti::Core::AssetLoader::MaterializeToFile(p); });
    player.Load("Fenwuzz.mp3");
    ASSERT_TRUE(player.File().has_value());
    EXPECT_TRUE(player.File()->IsTemporary());
    std::string copy = player.File()->Path();
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_NEAR(player.Duration(), 167.571, 0.001);   // 96 bars at 140 BPM and a 3 s tail
    player.Seek(96.0);                                 // the second drop
    player.Output()->Play();
    clock->Now += 0.5;
    // 96 s sought, plus 0.5 s played, plus 0.15 s latency gives 96.65.
    EXPECT_NEAR(player.CurrentTime(), 96.65f, 1e-4f);
    player.DisposePlayback();
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(player.CurrentTime(), 0.0f);
}

TEST(AudioPlayerTest, LoadFailuresPassOutUnchanged) {
    // Each failure must reach the caller as std::runtime_error; its message is matched as a prefix
    // with rfind(..., 0), so details after it may vary.
    auto dir = std::filesystem::temp_directory_path() / "tovrel-player-failures";
    std::filesystem::create_directories(dir);
    std::string missing = (dir / "missing.mp3").string();
    std::string text = (dir / "notes.mp3").string();
    // 5000 bytes of text under an .mp3 name pass the file lookup and fail in the decoder instead.
    std::ofstream(text) << std::string(5000, 'x');

    struct Case { std::string Path; std::string Message; };
    // This player is built with its defaults, and only what it leaves behind after each failed
    // Load is checked.
    AudioPlayer onDisk;   // the default lookup of files
    for (const Case& c : {Case{missing, "Asset niet gevonden: " + missing},
                          Case{text, "MP3 decoding failed for " + text + ": "}}) {
        try {
            onDisk.Load(c.Path);
            ADD_FAILURE() << c.Path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << e.what();
        }
        // A failed Load leaves no output, zero duration and a zero clock, the same as a fresh
        // player.
        EXPECT_EQ(onDisk.Output(), nullptr);
        EXPECT_EQ(onDisk.Duration(), 0.0);
        EXPECT_EQ(onDisk.CurrentTime(), 0.0f);
    }
    std::filesystem::remove_all(dir);
}

} // namespace AudioPlayerTestFile
