#pragma once

#include <memory>
#include <string>

#include "Platform/Math/Math.h"

namespace Platform {

// Handles of loaded samples and opened streams; 0 is none, and every operation given 0 does
// nothing.
using AudioSample = int;
using AudioStream = int;

// The sound library the game plays through: a mixing device with a fixed number of channels,
// samples loaded from wave files and played on a free channel at their default frequency,
// volume and pan, music streams, and the 3D listener. Failures leave the sound silent; nothing
// here reports them.
class Audio {
public:
    static constexpr int KEEP = -1;  // SetSampleDefaults: leave this value as it is

    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the output device at the mixing rate with the given number of channels; true when
    // it is open (a second call while open keeps the device).
    bool Init(int mixRate, int channelCount);
    bool IsOpen() const;
    // Stops every channel, frees every sample and stream and closes the device.
    void Close();

    // Loads a wave file as a sample played without position (2D); 0 when it does not load.
    // The default frequency is the file's own rate, the volume 255 and the pan 128 (centre).
    AudioSample LoadSample(const std::string& path);
    void FreeSample(AudioSample sample);
    // Sets the frequency (Hz, held to 100..705600), volume (0..255), pan (0 left..255 right)
    // and priority (0..255) the sample plays with; KEEP leaves one as it is.
    void SetSampleDefaults(AudioSample sample, int frequency, int volume, int pan, int priority);
    // The sample's default frequency; 0 for no sample.
    int GetSampleFrequency(AudioSample sample) const;

    // Plays the sample once on a free channel (or on one playing something of no higher
    // priority when none is free); the channel, or -1 when it does not play.
    int PlaySound(AudioSample sample);
    bool IsPlaying(int channel) const;

    // Opens an MPEG audio file as a stream; 0 when it does not open as one.
    AudioStream OpenStream(const std::string& path);
    void CloseStream(AudioStream stream);

    // The listener for positioned sounds: position, velocity per second, facing and up, in the
    // game's left-handed coordinates. Takes effect at the next Update.
    void SetListener(const Vector3& position, const Vector3& velocity, const Vector3& forward, const Vector3& up);
    // Commits the listener to the mixer.
    void Update();

private:
    struct Detail;
    std::unique_ptr<Detail> detail;
};

}  // namespace Platform
