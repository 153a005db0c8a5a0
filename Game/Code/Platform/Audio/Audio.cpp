/*
 * Plays wave files through OpenAL on a fixed set of channels, with SDL decoding the files. Init
 * must succeed first; LoadSample then turns a file into an OpenAL buffer behind a handle, and
 * PlaySound attaches that buffer to a free or less important channel. Samples and streams take
 * their handles from one counter that starts at 1, which leaves 0 to mean failure. The listener is
 * only stored when set and reaches OpenAL at the next Update.
 */
#include "Platform/Audio/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace Platform {

namespace {

constexpr int MINIMUM_FREQUENCY = 100;
constexpr int MAXIMUM_FREQUENCY = 705600;
constexpr int DEFAULT_VOLUME = 255;
constexpr int CENTRE_PAN = 128;
constexpr int DEFAULT_PRIORITY = 128;

// The settings a sound starts with. PlaySound reads them once, so a later change does not reach a
// channel that is already playing. The buffer holds its data at nativeRate; frequency is the rate
// to play it at, and their ratio becomes the pitch.
struct LoadedSample {
    ALuint buffer = 0;
    int nativeRate = 0;
    int frequency = 0;
    int volume = DEFAULT_VOLUME;
    int pan = CENTRE_PAN;
    int priority = DEFAULT_PRIORITY;
};

// One OpenAL source and what was last started on it. The sample handle stays after the sound has
// ended, because the buffer is still attached; 0 means none is. The priority is a copy taken at
// the start of the sound.
struct ChannelRecord {
    ALuint source = 0;
    AudioSample sample = 0;
    int priority = 0;
};

struct ListenerState {
    Vector3 position;
    Vector3 velocity;
    // Forward along the game's +z becomes -z in ToMixer, which is also OpenAL's own default
    // direction.
    Vector3 forward{0.0f, 0.0f, 1.0f};
    Vector3 up{0.0f, 1.0f, 0.0f};
};

// The mixer is right-handed: the game's z axis points the other way.
void ToMixer(const Vector3& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// A wave file's samples as signed 16-bit frames of one or two channels.
bool ReadWave(const std::string& path, std::vector<uint8_t>& pcm, int& channels, int& rate) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(path.c_str(), &spec, &data, &length) == nullptr) {
        return false;
    }
    // LoadSample knows only the mono and stereo 16-bit formats, so files with more channels are
    // mixed down to two.
    channels = std::min<int>(spec.channels, 2);
    rate = spec.freq;
    bool converted = false;
    SDL_AudioCVT conversion;
    // The result is 0 when the data already fits, positive when a conversion is needed and
    // negative when SDL cannot do it. The rate goes in and out unchanged: speed is left to the
    // pitch.
    const int built = SDL_BuildAudioCVT(&conversion, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                        static_cast<Uint8>(channels), spec.freq);
    if (built == 0) {
        pcm.assign(data, data + length);
        converted = true;
    } else if (built > 0) {
        // SDL converts in place, so the buffer must have room for the largest intermediate size,
        // len_mult times the input.
        std::vector<uint8_t> work(static_cast<size_t>(length) * static_cast<size_t>(conversion.len_mult));
        std::copy(data, data + length, work.begin());
        conversion.buf = work.data();
        conversion.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&conversion) == 0) {
            work.resize(static_cast<size_t>(conversion.len_cvt));
            pcm = std::move(work);
            converted = true;
        }
    }
    SDL_FreeWAV(data);
    if (!converted || channels < 1 || rate <= 0) {
        return false;
    }
    const size_t frameSize = static_cast<size_t>(channels) * 2;
    // Cuts off an incomplete last frame, which OpenAL would refuse: 1003 bytes of stereo, at 4
    // bytes a frame, become 1000.
    pcm.resize(pcm.size() / frameSize * frameSize);
    return !pcm.empty();
}

// An MPEG audio file starts with an ID3 tag or a frame's sync bits.
bool LooksLikeMpegAudio(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char head[3] = {0, 0, 0};
    const size_t read = std::fread(head, 1, sizeof(head), file);
    std::fclose(file);
    if (read < 2) {
        return false;
    }
    const bool tagged = read == 3 && head[0] == 'I' && head[1] == 'D' && head[2] == '3';
    // The sync is eleven set bits: the whole first byte and the top three of the second. FF FB
    // passes, FF 1B does not.
    const bool framed = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
    return tagged || framed;
}

}  // namespace

struct Audio::Detail {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ChannelRecord> channels;
    std::map<AudioSample, LoadedSample> samples;
    std::map<AudioStream, std::string> streams;
    // Close does not reset this, so a handle kept from before a Close cannot name a sample loaded
    // after it.
    int nextHandle = 1;
    ListenerState listener;
    bool listenerChanged = false;

    LoadedSample* FindSample(AudioSample sample) {
        const auto found = samples.find(sample);
        return found != samples.end() ? &found->second : nullptr;
    }

    // Only AL_PLAYING counts as busy. The preset value makes a source whose query fails look free.
    bool IsSourcePlaying(const ChannelRecord& channel) const {
        ALint state = AL_STOPPED;
        alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    // A free channel, else the one playing the least important sound that is not more important
    // than the new one; -1 when every channel plays something more important.
    int ChooseChannel(int priority) const {
        int lowest = -1;
        for (size_t i = 0; i < channels.size(); ++i) {
            if (!IsSourcePlaying(channels[i])) {
                return static_cast<int>(i);
            }
            // With priorities 200, 50 and 90 playing, a new sound of 100 takes the channel with
            // 50, and one of 40 gets none. An equal priority may be displaced, and among equals
            // the first channel is taken.
            if (channels[i].priority <= priority && (lowest < 0 || channels[i].priority < channels[lowest].priority)) {
                lowest = static_cast<int>(i);
            }
        }
        return lowest;
    }
};

Audio::Audio() : detail(std::make_unique<Detail>()) {}

Audio::~Audio() {
    Close();
}

// When already open, the arguments are ignored and the existing channels stay.
bool Audio::Init(int mixRate, int channelCount) {
    if (IsOpen()) {
        return true;
    }
    detail->device = alcOpenDevice(nullptr);
    if (detail->device == nullptr) {
        return false;
    }
    // Pairs of key and value, ended by a zero. The source counts are requests that the device need
    // not meet.
    const ALCint attributes[] = {ALC_FREQUENCY, mixRate, ALC_MONO_SOURCES, channelCount, ALC_STEREO_SOURCES,
                                 channelCount,  0};
    detail->context = alcCreateContext(detail->device, attributes);
    if (detail->context == nullptr || alcMakeContextCurrent(detail->context) == ALC_FALSE) {
        // Close copes with a half-built state, since it checks the context and the device
        // separately.
        Close();
        return false;
    }
    for (int i = 0; i < channelCount; ++i) {
        ChannelRecord channel;
        // Clears any earlier error, so that the check below speaks for this source alone.
        alGetError();
        alGenSources(1, &channel.source);
        if (alGetError() != AL_NO_ERROR) {
            // Running out of sources is no failure: the channels made so far are used, and Init
            // still succeeds.
            break;
        }
        // Positions are taken relative to the listener, so a moving listener does not shift the
        // pan set by PlaySound.
        alSourcei(channel.source, AL_SOURCE_RELATIVE, AL_TRUE);
        detail->channels.push_back(channel);
    }
    return true;
}

bool Audio::IsOpen() const {
    return detail->device != nullptr;
}

// The order matters. Sources go before buffers, because an attached buffer cannot be deleted; both
// need the context to be current; and the context must be gone before its device is closed. When
// nothing is open, only the containers are cleared.
void Audio::Close() {
    if (detail->context != nullptr) {
        alcMakeContextCurrent(detail->context);
        for (const ChannelRecord& channel : detail->channels) {
            alSourceStop(channel.source);
            alSourcei(channel.source, AL_BUFFER, 0);
            alDeleteSources(1, &channel.source);
        }
        for (const auto& [handle, sample] : detail->samples) {
            alDeleteBuffers(1, &sample.buffer);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(detail->context);
    }
    if (detail->device != nullptr) {
        alcCloseDevice(detail->device);
    }
    detail->channels.clear();
    detail->samples.clear();
    detail->streams.clear();
    detail->context = nullptr;
    detail->device = nullptr;
}

AudioSample Audio::LoadSample(const std::string& path) {
    if (!IsOpen()) {
        return 0;
    }
    std::vector<uint8_t> pcm;
    int channels = 0;
    int rate = 0;
    if (!ReadWave(path, pcm, channels, rate)) {
        return 0;
    }
    LoadedSample sample;
    alGetError();
    alGenBuffers(1, &sample.buffer);
    if (alGetError() != AL_NO_ERROR) {
        return 0;
    }
    alBufferData(sample.buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size()), rate);
    if (alGetError() != AL_NO_ERROR) {
        // No record holds this buffer yet, so it would be lost if it were not deleted here.
        alDeleteBuffers(1, &sample.buffer);
        return 0;
    }
    sample.nativeRate = rate;
    // Only the playing rate is clamped. A 50 Hz file gets a frequency of 100 and so plays at pitch
    // 2.
    sample.frequency = std::clamp(rate, MINIMUM_FREQUENCY, MAXIMUM_FREQUENCY);
    const AudioSample handle = detail->nextHandle++;
    detail->samples[handle] = sample;
    return handle;
}

void Audio::FreeSample(AudioSample sample) {
    LoadedSample* record = detail->FindSample(sample);
    if (record == nullptr) {
        return;
    }
    // A buffer still attached to a channel cannot be deleted.
    for (ChannelRecord& channel : detail->channels) {
        if (channel.sample == sample) {
            alSourceStop(channel.source);
            alSourcei(channel.source, AL_BUFFER, 0);
            channel.sample = 0;
        }
    }
    alDeleteBuffers(1, &record->buffer);
    // The record points into this map, so the erase has to come after its last use.
    detail->samples.erase(sample);
}

// KEEP leaves a setting as it is; other values are clamped to their range. An unknown handle is
// ignored.
void Audio::SetSampleDefaults(AudioSample sample, int frequency, int volume, int pan, int priority) {
    LoadedSample* record = detail->FindSample(sample);
    if (record == nullptr) {
        return;
    }
    if (frequency != KEEP) {
        record->frequency = std::clamp(frequency, MINIMUM_FREQUENCY, MAXIMUM_FREQUENCY);
    }
    if (volume != KEEP) {
        record->volume = std::clamp(volume, 0, 255);
    }
    if (pan != KEEP) {
        record->pan = std::clamp(pan, 0, 255);
    }
    if (priority != KEEP) {
        record->priority = std::clamp(priority, 0, 255);
    }
}

int Audio::GetSampleFrequency(AudioSample sample) const {
    const LoadedSample* record = detail->FindSample(sample);
    return record != nullptr ? record->frequency : 0;
}

// Returns the channel's index, or -1 for an unknown sample or when all channels play something
// more important. The index names the channel and not the sound: once another sound takes the
// channel over, IsPlaying answers for that one.
int Audio::PlaySound(AudioSample sample) {
    const LoadedSample* record = detail->FindSample(sample);
    if (record == nullptr) {
        return -1;
    }
    const int index = detail->ChooseChannel(record->priority);
    if (index < 0) {
        return -1;
    }
    ChannelRecord& channel = detail->channels[static_cast<size_t>(index)];
    // OpenAL refuses a new buffer on a playing source, so a displaced sound has to be stopped
    // first.
    alSourceStop(channel.source);
    alSourcei(channel.source, AL_BUFFER, static_cast<ALint>(record->buffer));
    // A 44100 Hz sample set to 22050 gets pitch 0.5: half the speed and an octave lower.
    alSourcef(channel.source, AL_PITCH,
              static_cast<ALfloat>(record->frequency) / static_cast<ALfloat>(record->nativeRate));
    alSourcef(channel.source, AL_GAIN, static_cast<ALfloat>(record->volume) / 255.0f);
    // A pan is a direction on the listener's unit circle, from left through ahead to right.
    const float side = std::clamp((static_cast<float>(record->pan) - CENTRE_PAN) / (CENTRE_PAN - 1), -1.0f, 1.0f);
    // Pan 128 gives (0, 0, -1), straight ahead, and 255 gives (1, 0, 0), fully right. Pan 0 comes
    // to -128/127, and without the clamp the root would be taken of a negative number. The
    // distance is 1 for any pan, so panning does not change the loudness.
    alSource3f(channel.source, AL_POSITION, side, 0.0f, -std::sqrt(1.0f - side * side));
    alSourcePlay(channel.source);
    channel.sample = sample;
    channel.priority = record->priority;
    return index;
}

bool Audio::IsPlaying(int channel) const {
    // Also catches the -1 of a PlaySound that found no channel.
    if (channel < 0 || static_cast<size_t>(channel) >= detail->channels.size()) {
        return false;
    }
    return detail->IsSourcePlaying(detail->channels[static_cast<size_t>(channel)]);
}

// Checks the first bytes of the file and closes it again; the handle stands for the path alone.
AudioStream Audio::OpenStream(const std::string& path) {
    if (!IsOpen() || !LooksLikeMpegAudio(path)) {
        return 0;
    }
    const AudioStream handle = detail->nextHandle++;
    detail->streams[handle] = path;
    return handle;
}

void Audio::CloseStream(AudioStream stream) {
    detail->streams.erase(stream);
}

// Several calls before one Update leave only the last in effect.
void Audio::SetListener(const Vector3& position, const Vector3& velocity, const Vector3& forward, const Vector3& up) {
    detail->listener = ListenerState{position, velocity, forward, up};
    detail->listenerChanged = true;
}

void Audio::Update() {
    if (!IsOpen() || !detail->listenerChanged) {
        return;
    }
    ALfloat position[3];
    ALfloat velocity[3];
    ALfloat orientation[6];
    ToMixer(detail->listener.position, position);
    ToMixer(detail->listener.velocity, velocity);
    ToMixer(detail->listener.forward, orientation);
    // OpenAL expects six numbers here, forward first and then up.
    ToMixer(detail->listener.up, orientation + 3);
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_VELOCITY, velocity);
    alListenerfv(AL_ORIENTATION, orientation);
    detail->listenerChanged = false;
}

}  // namespace Platform
