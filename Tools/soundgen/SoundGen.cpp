// Writes the game's sounds: five short tones, one per pitch band, as 16-bit mono wave files,
// and the music stream, a run of silent MPEG-1 Layer III frames.
//   soundgen <output directory>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int SAMPLE_RATE = 22050;
constexpr double SECONDS = 0.4;
constexpr double PI = 3.14159265358979323846;

struct Tone {
    const char* file;
    double frequency;  // the fundamental, the loudest partial
};

// A fifth and an octave apart, from the lowest band to the highest.
const Tone TONES[] = {
    {"Lowest.wav", 220.0}, {"Low.wav", 330.0}, {"Middle.wav", 440.0}, {"High.wav", 660.0}, {"Highest.wav", 880.0},
};

// Relative strength of the partials 1, 2 and 3 of each tone.
const double PARTIALS[] = {1.0, 0.25, 0.1};

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutText(std::vector<uint8_t>& out, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
        out.push_back(static_cast<uint8_t>(*c));
    }
}

// A plucked tone: 5 ms of attack, then an exponential fall with a 0.12 s time constant.
std::vector<int16_t> MakeTone(double frequency) {
    const int count = static_cast<int>(SAMPLE_RATE * SECONDS);
    std::vector<int16_t> samples(static_cast<size_t>(count));
    double strength = 0.0;
    for (const double partial : PARTIALS) {
        strength += partial;
    }
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        const double envelope = std::fmin(t / 0.005, 1.0) * std::exp(-t / 0.12);
        double value = 0.0;
        for (size_t k = 0; k < std::size(PARTIALS); ++k) {
            value += PARTIALS[k] * std::sin(2.0 * PI * frequency * static_cast<double>(k + 1) * t);
        }
        samples[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(value / strength * envelope * 0.8 * 32767.0));
    }
    return samples;
}

std::vector<uint8_t> WaveFile(const std::vector<int16_t>& samples) {
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    PutText(out, "RIFF");
    PutLittleEndian(out, 36 + dataSize, 4);
    PutText(out, "WAVE");
    PutText(out, "fmt ");
    PutLittleEndian(out, 16, 4);
    PutLittleEndian(out, 1, 2);  // PCM
    PutLittleEndian(out, 1, 2);  // mono
    PutLittleEndian(out, SAMPLE_RATE, 4);
    PutLittleEndian(out, SAMPLE_RATE * 2, 4);
    PutLittleEndian(out, 2, 2);
    PutLittleEndian(out, 16, 2);
    PutText(out, "data");
    PutLittleEndian(out, dataSize, 4);
    for (const int16_t sample : samples) {
        PutLittleEndian(out, static_cast<uint16_t>(sample), 2);
    }
    return out;
}

// MPEG-1 Layer III at 128 kbit/s and 44100 Hz, mono: a 4-byte header, 17 bytes of side
// information and the main data. All-zero side information codes no spectral values, so each
// frame decodes to 1152 samples of silence.
std::vector<uint8_t> SilentMpegStream(int frames) {
    constexpr int FRAME_BYTES = 144 * 128000 / 44100;
    const uint8_t header[4] = {0xFF, 0xFB, 0x90, 0xC0};
    std::vector<uint8_t> out;
    for (int f = 0; f < frames; ++f) {
        out.insert(out.end(), header, header + 4);
        out.insert(out.end(), FRAME_BYTES - 4, 0);
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen <output directory>\n");
        return 2;
    }
    const std::string directory = argv[1];
    bool ok = true;
    for (const Tone& tone : TONES) {
        ok = WriteFile(directory + "/" + tone.file, WaveFile(MakeTone(tone.frequency))) && ok;
    }
    // About ten seconds: 44100 / 1152 frames a second.
    ok = WriteFile(directory + "/brinstar.mp3", SilentMpegStream(383)) && ok;
    return ok ? 0 : 1;
}
