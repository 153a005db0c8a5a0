#pragma once

#include <map>
#include <memory>
#include <string>

#include "Platform/Audio/Audio.h"
#include "Platform/Math/Math.h"
#include "System/System.h"

// Where the local player stands and faces, for the listener: the client's replicas above know
// it, and provide themselves as Singleton<ListenerSource>.
class ListenerSource {
public:
    // False while there is no local player.
    virtual bool GetLocalPlayer(Vector3& position, Vector3& direction) const = 0;

protected:
    ~ListenerSource() = default;
};

// A loaded sample: the handle (0 when the file did not load) and its file.
struct SampleRecord {
    Platform::AudioSample sample = 0;
    std::string path;
};

// The game's sounds: five samples named after pitch bands, played by name when a packet asks
// for one, a tone whose frequency follows a shot's pitch, and a music stream that is opened
// but not played. The first client system.
class SoundManager : public ClientSystem {
public:
    static constexpr int MIX_RATE = 44100;
    static constexpr int CHANNEL_COUNT = 32;

    SoundManager();
    ~SoundManager() override;

    // Opens the sound library, loads the five samples and opens the music stream.
    void Start() override;
    // Places the 3D listener at the local player, once there is one.
    void Update() override;
    // Frees every sample; the library and the music stream stay open.
    void Stop() override;

    // Plays the named sample once on a free channel; a name without a sample plays nothing.
    void PlaySound(const std::string& name);
    // Plays "LOWEST" at the tone frequency of the pitch, which stays the sample's frequency.
    void PlayPitchTone(float pitch);
    // The tone's frequency in Hz: 5000 + trunc(25000 (1 + sin((sqrt(p) - 1) 1.57079))), for a
    // pitch held to 0..1 first (a NaN counts as 0).
    static int ToneFrequency(float pitch);

    // Loads the record's file and keeps it under the name.
    void LoadSample(const std::string& name, SampleRecord record);
    // Opens the file as the music stream.
    void OpenMusic(const std::string& fileName);

    // Places the 3D listener at an entity: its position, no velocity, facing its direction with
    // up (0, 1, 0); then lets the library update.
    void PlaceListener(const Vector3& position, const Vector3& direction);

    // The sample under the name (0 when none is loaded), and the music stream (0 when closed).
    Platform::AudioSample GetSample(const std::string& name) const;
    Platform::AudioStream GetMusic() const { return music; }
    Platform::Audio& GetAudio() { return *audio; }

private:
    std::map<std::string, SampleRecord> samples;
    Platform::AudioStream music = 0;
    std::unique_ptr<Platform::Audio> audio;
};
