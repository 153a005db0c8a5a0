#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "SoundFixture.h"
#include "Support/TestSupport.h"
#include "WaveAnalysis.h"

namespace {

// The output goes to a wave file: the mixer reads its configuration once, on first use, so
// this is set before any test runs, for the whole process.
struct WaveOutput {
    WaveOutput() {
        directory = MakeTemporaryDirectory("quelmarvik-wave");
        recording = directory / "output.wav";
        const std::filesystem::path config = directory / "alsoft.conf";
        WriteTextFile(config,
                      "[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\nfrequency=44100\n[wave]\nfile=" +
                          recording.string() + "\n");
        unsetenv("ALSOFT_DRIVERS");
        setenv("ALSOFT_CONF", config.c_str(), 1);
    }
    ~WaveOutput() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    std::filesystem::path directory;
    std::filesystem::path recording;
};

const WaveOutput& Output() {
    static const WaveOutput output;
    return output;
}

const WaveOutput& outputBeforeMain = Output();

bool AnyChannelPlaying(const Platform::Audio& audio) {
    for (int channel = 0; channel < SoundManager::CHANNEL_COUNT; ++channel) {
        if (audio.IsPlaying(channel)) {
            return true;
        }
    }
    return false;
}

// Seconds of mono 16-bit sound the recording holds so far (the file grows as the mixer writes).
double RecordedSeconds() {
    constexpr double WAVE_HEADER_BYTES = 44.0;
    constexpr double BYTES_PER_SECOND = 2.0 * 44100.0;
    std::error_code error;
    const auto bytes = std::filesystem::file_size(Output().recording, error);
    return error ? 0.0 : (static_cast<double>(bytes) - WAVE_HEADER_BYTES) / BYTES_PER_SECOND;
}

// Plays through a started SoundManager, waits on the mixer until every channel has finished and
// the recording holds at least the given seconds, and closes the device, which completes the
// recording; returns what was recorded.
template <typename Play>
WaveRecording Record(Play play, double leastSeconds) {
    constexpr auto DEADLINE = std::chrono::seconds(20);
    SoundDirectory directory;
    {
        auto sound = std::make_unique<SoundManager>();
        sound->Start();
        EXPECT_TRUE(sound->GetAudio().IsOpen());
        play(*sound);
        const auto end = std::chrono::steady_clock::now() + DEADLINE;
        while ((AnyChannelPlaying(sound->GetAudio()) || RecordedSeconds() < leastSeconds) &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(AnyChannelPlaying(sound->GetAudio()));
    }
    return ReadWave(Output().recording.string());
}

// The frequency the generated sample's own tone has at its own rate, its rate and length.
double SampleTone(const char* file, int& rate, size_t& length) {
    const WaveRecording sample = ReadWave(GameDirectory() / "Art Assets" / "Sounds" / file);
    rate = sample.rate;
    length = sample.samples.size();
    return DominantFrequency(AudiblePart(sample.samples, 0.01), sample.rate, 50.0, 2000.0);
}

TEST(SoundWave, ThePitchToneIsTheLowestSampleAtTheToneFrequency) {
    int rate = 0;
    size_t length = 0;
    const double tone = SampleTone("Lowest.wav", rate, length);
    ASSERT_GT(rate, 0);
    for (const float pitch : {0.0f, 0.5f, 1.0f}) {
        // The sample lasts its length over the frequency it plays at.
        const double playing = static_cast<double>(length) / SoundManager::ToneFrequency(pitch);
        const WaveRecording recording = Record([pitch](SoundManager& sound) { sound.PlayPitchTone(pitch); }, playing);
        ASSERT_EQ(44100, recording.rate);
        const std::vector<double> heard = AudiblePart(recording.samples, 0.01);
        ASSERT_FALSE(heard.empty()) << pitch;
        const double expected = tone * SoundManager::ToneFrequency(pitch) / rate;
        EXPECT_NEAR(expected, DominantFrequency(heard, recording.rate, 20.0, 1000.0), expected * 0.015) << pitch;
    }
}

TEST(SoundWave, PlaySoundPlaysTheNamedSampleAndAnUnknownNameNothing) {
    int rate = 0;
    size_t length = 0;
    const double tone = SampleTone("High.wav", rate, length);
    ASSERT_GT(rate, 0);
    const double playing = static_cast<double>(length) / rate;
    const WaveRecording high = Record([](SoundManager& sound) { sound.PlaySound("HIGH"); }, playing);
    const std::vector<double> heard = AudiblePart(high.samples, 0.01);
    ASSERT_FALSE(heard.empty());
    EXPECT_NEAR(tone, DominantFrequency(heard, high.rate, 50.0, 2000.0), tone * 0.015);

    const WaveRecording nothing = Record([](SoundManager& sound) { sound.PlaySound("high"); }, 0.25);
    EXPECT_FALSE(nothing.samples.empty());
    EXPECT_TRUE(AudiblePart(nothing.samples, 0.001).empty());
}

}  // namespace
