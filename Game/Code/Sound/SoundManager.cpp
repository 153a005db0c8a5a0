/*
 * Loads a fixed set of samples and one music stream through the platform audio layer, and plays
 * samples by name. Start must run before a name can be resolved, because playback looks up handles
 * in the map it fills. Update moves the listener to the local player, and Stop frees the samples
 * and empties the map.
 */
#include "Sound/SoundManager.h"

#include <cmath>

#include "Platform/Path/Path.h"
#include "Utility/Singleton.h"

namespace {

struct SampleFile {
    const char* name;
    const char* path;
};

const SampleFile SAMPLE_FILES[] = {
    {"LOWEST", "Art Assets/Sounds/Lowest.wav"},   {"LOW", "Art Assets/Sounds/Low.wav"},
    {"MIDDLE", "Art Assets/Sounds/Middle.wav"},   {"HIGH", "Art Assets/Sounds/High.wav"},
    {"HIGHEST", "Art Assets/Sounds/Highest.wav"},
};

const char* const MUSIC_FILE = "Art Assets/Sounds/brinstar.mp3";
// Must match a name in SAMPLE_FILES, or the tone lookup yields 0.
const char* const TONE_SAMPLE = "LOWEST";

}  // namespace

SoundManager::SoundManager() : audio(std::make_unique<Platform::Audio>()) {}

SoundManager::~SoundManager() = default;

void SoundManager::Start() {
    audio->Init(MIX_RATE, CHANNEL_COUNT);
    for (const SampleFile& file : SAMPLE_FILES) {
        SampleRecord record;
        record.path = file.path;
        LoadSample(file.name, record);
    }
    // A repeated Start keeps an open stream, though it loads every sample again.
    if (music == 0) {
        OpenMusic(MUSIC_FILE);
    }
}

void SoundManager::Update() {
    // The listener stands where the local player is; before there is one, nothing is asked of
    // the sound library.
    const ListenerSource* source = Singleton<ListenerSource>::Find();
    Vector3 position;
    Vector3 direction;
    if (source != nullptr && source->GetLocalPlayer(position, direction)) {
        PlaceListener(position, direction);
    }
}

void SoundManager::Stop() {
    for (const auto& [name, record] : samples) {
        audio->FreeSample(record.sample);
    }
    // Dropping the freed handles makes later lookups return 0 until Start loads the samples again.
    samples.clear();
}

void SoundManager::PlaySound(const std::string& name) {
    audio->PlaySound(GetSample(name));
}

int SoundManager::ToneFrequency(float pitch) {
    // A pitch from a packet may be anything: the formula is only meant for 0..1.
    const double p = std::isnan(pitch) ? 0.0 : std::fmin(std::fmax(static_cast<double>(pitch), 0.0), 1.0);
    // Rises from 5000 at pitch 0 to 30000 at pitch 1; 0.25 gives a square root of 0.5, a sine of
    // about -0.707 and so 12322.
    return 5000 + static_cast<int>(25000.0 * (1.0 + std::sin((std::sqrt(p) - 1.0) * 1.57079)));
}

void SoundManager::PlayPitchTone(float pitch) {
    const Platform::AudioSample tone = GetSample(TONE_SAMPLE);
    // This changes the same sample that PlaySound uses for that name, and has to come before the
    // tone is played.
    audio->SetSampleDefaults(tone, ToneFrequency(pitch), Platform::Audio::KEEP, Platform::Audio::KEEP,
                             Platform::Audio::KEEP);
    audio->PlaySound(tone);
}

void SoundManager::LoadSample(const std::string& name, SampleRecord record) {
    record.sample = audio->LoadSample(Platform::NativePath(record.path));
    // A name loaded twice would lose its earlier handle when the entry is overwritten, so that one
    // is freed first.
    const auto old = samples.find(name);
    if (old != samples.end()) {
        audio->FreeSample(old->second.sample);
    }
    samples[name] = std::move(record);
}

void SoundManager::OpenMusic(const std::string& fileName) {
    audio->CloseStream(music);
    music = audio->OpenStream(Platform::NativePath(fileName));
}

void SoundManager::PlaceListener(const Vector3& position, const Vector3& direction) {
    audio->SetListener(position, Vector3(0.0f, 0.0f, 0.0f), direction, Vector3(0.0f, 1.0f, 0.0f));
    // The class updates the audio layer only here, so frames without a local player skip it.
    audio->Update();
}

Platform::AudioSample SoundManager::GetSample(const std::string& name) const {
    // Using find keeps an unknown name from adding an entry; callers pass the resulting 0 on
    // unchecked.
    const auto found = samples.find(name);
    return found != samples.end() ? found->second.sample : 0;
}
