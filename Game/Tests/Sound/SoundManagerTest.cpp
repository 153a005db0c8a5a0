/*
 * Checks that SoundManager loads its samples and music, plays them by name or pitch, frees them on
 * Stop and stays silent when files are missing or unreadable. Tests that need real sounds declare
 * a SoundDirectory before the manager, so the manager is destroyed first, while its files and
 * working directory still exist. Playback is judged by whether any channel is busy, not by what is
 * heard.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SoundFixture.h"
#include "WaveAnalysis.h"

namespace {

const char* const SAMPLE_NAMES[] = {"LOWEST", "LOW", "MIDDLE", "HIGH", "HIGHEST"};

// Looks at every channel, so a test need not know which one a sound was given.
bool AnyChannelPlaying(SoundManager& sound) {
    for (int channel = 0; channel < SoundManager::CHANNEL_COUNT; ++channel) {
        if (sound.GetAudio().IsPlaying(channel)) {
            return true;
        }
    }
    return false;
}

// Frequencies run from 5000 to 30000. Not-a-number needs its own case because it compares false
// with both limits; it is expected to give the lowest tone.
TEST(SoundManager, ToneFrequenciesFollowThePitch) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, int>> cases = {
        {0.0f, 5000},
        {0.25f, 12322},
        {0.5f, 18899},
        {0.75f, 24777},
        {1.0f, 30000},
        // A pitch from a packet outside 0..1 is held to it first.
        {-0.5f, 5000},
        {1.5f, 30000},
        {nan, 5000},
        {infinity, 30000},
        {-infinity, 5000},
    };
    for (const auto& [pitch, frequency] : cases) {
        EXPECT_EQ(frequency, SoundManager::ToneFrequency(pitch)) << pitch;
    }
}

TEST(SoundManager, StartLoadsTheFiveSamplesAndOpensTheMusic) {
    SoundDirectory directory;
    SoundManager sound;
    sound.Start();
    ASSERT_TRUE(sound.GetAudio().IsOpen()) << "the null output should open (ALSOFT_DRIVERS=null)";
    for (const char* name : SAMPLE_NAMES) {
        EXPECT_NE(0, sound.GetSample(name)) << name;
    }
    EXPECT_NE(0, sound.GetMusic());
    // The samples are the generated tones, read at their own rate.
    const WaveRecording lowest = ReadWave("Art Assets/Sounds/Lowest.wav");
    // Holds only before a pitch tone is played, since PlayPitchTone changes this sample's
    // frequency.
    EXPECT_EQ(lowest.rate, sound.GetAudio().GetSampleFrequency(sound.GetSample("LOWEST")));
}

TEST(SoundManager, PlaySoundPlaysAKnownSampleAndIgnoresOtherNames) {
    SoundDirectory directory;
    SoundManager sound;
    sound.Start();
    sound.PlaySound("NOT A SAMPLE");
    EXPECT_FALSE(AnyChannelPlaying(sound));
    sound.PlaySound("HIGH");
    EXPECT_TRUE(AnyChannelPlaying(sound));
}

// The tone is made by changing the frequency of the LOWEST sample itself, and the change remains
// after the call until another tone replaces it.
TEST(SoundManager, ThePitchToneFrequencyStaysTheSamplesDefault) {
    SoundDirectory directory;
    SoundManager sound;
    sound.Start();
    sound.PlayPitchTone(0.25f);
    EXPECT_TRUE(AnyChannelPlaying(sound));
    EXPECT_EQ(12322, sound.GetAudio().GetSampleFrequency(sound.GetSample("LOWEST")));
    sound.PlayPitchTone(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(5000, sound.GetAudio().GetSampleFrequency(sound.GetSample("LOWEST")));
}

// Stop drops the samples but keeps the music stream, so the same handle is expected after Stop and
// again after the second Start. Playing a known name in between does nothing.
TEST(SoundManager, StopFreesTheSamplesAndARestartLoadsThemAgain) {
    SoundDirectory directory;
    SoundManager sound;
    sound.Start();
    const Platform::AudioStream music = sound.GetMusic();
    sound.PlaySound("LOW");
    sound.Stop();
    EXPECT_EQ(0, sound.GetSample("LOW"));
    EXPECT_FALSE(AnyChannelPlaying(sound));
    EXPECT_EQ(music, sound.GetMusic());
    sound.PlaySound("LOW");
    EXPECT_FALSE(AnyChannelPlaying(sound));
    sound.Start();
    EXPECT_NE(0, sound.GetSample("LOW"));
    EXPECT_EQ(music, sound.GetMusic());
}

TEST(SoundManager, MissingFilesOnlyMakeTheGameSilent) {
    TemporaryWorkingDirectory directory;
    SoundManager sound;
    sound.Start();
    for (const char* name : SAMPLE_NAMES) {
        EXPECT_EQ(0, sound.GetSample(name)) << name;
    }
    EXPECT_EQ(0, sound.GetMusic());
    sound.PlaySound("HIGH");
    sound.PlayPitchTone(0.5f);
    sound.PlaceListener(Vector3(1.0f, 2.0f, 3.0f), Vector3(0.0f, 0.0f, -1.0f));
    EXPECT_FALSE(AnyChannelPlaying(sound));
}

// Here the files exist but hold plain text, so it is the decoding that fails, and the handles stay
// 0 just as for missing files.
TEST(SoundManager, FilesThatAreNotSoundDoNotLoad) {
    TemporaryWorkingDirectory directory;
    WriteTextFile("Art Assets/Sounds/High.wav", "RIFF but not really a wave file");
    WriteTextFile("Art Assets/Sounds/brinstar.mp3", "not mpeg audio");
    SoundManager sound;
    sound.Start();
    EXPECT_EQ(0, sound.GetSample("HIGH"));
    EXPECT_EQ(0, sound.GetMusic());
}

}  // namespace
