/*
 * Turns a wave file into numbers a sound test can check. ReadWave loads the whole file, walks its
 * chunks and keeps the first channel, AudiblePart trims the quiet ends, and DominantFrequency
 * searches a range for the strongest tone. The functions share no state, so a test passes the
 * samples and the rate from one to the next.
 */
#include "WaveAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Least significant byte first: 0x44 0xAC read with size 2 gives 0xAC44, or 44100. Nothing is
// checked here, so the caller must know that at + size lies within the bytes, and size may be at
// most 4.
uint32_t Little(const std::vector<uint8_t>& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value |= static_cast<uint32_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
    }
    return value;
}

const double PI = 3.14159265358979323846;

// The response of a signal at one frequency (Goertzel).
double Power(const std::vector<double>& samples, int rate, double frequency) {
    const double coefficient = 2.0 * std::cos(2.0 * PI * frequency / rate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (const double sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // This is the squared magnitude, without a square root or scaling, which is enough for
    // comparing frequencies over the same samples.
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

}  // namespace

WaveRecording ReadWave(const std::string& path) {
    WaveRecording recording;
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened yields no bytes and leaves here too, before memcmp could read
    // past the end.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return recording;
    }
    int channels = 0;
    int bits = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id(reinterpret_cast<const char*>(bytes.data() + at), 4);
        size_t size = Little(bytes, at + 4, 4);
        const size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            channels = static_cast<int>(Little(bytes, body + 2, 2));
            recording.rate = static_cast<int>(Little(bytes, body + 4, 4));
            bits = static_cast<int>(Little(bytes, body + 14, 2));
        } else if (id == "data") {
            // A recording cut short may not have its sizes filled in: take what is there.
            if (size == 0 || body + size > bytes.size()) {
                size = bytes.size() - body;
            }
            // The format has to come before the data: without it both values are still 0 and the
            // result is empty.
            if (bits != 16 || channels < 1) {
                return WaveRecording{};
            }
            const size_t frame = static_cast<size_t>(channels) * 2;
            // The step covers all channels but only the first is read: in stereo a frame is 4
            // bytes and bytes 0 and 1 are used. An incomplete last frame is dropped.
            for (size_t i = body; i + frame <= body + size; i += frame) {
                recording.samples.push_back(static_cast<int16_t>(Little(bytes, i, 2)) / 32768.0);
            }
            return recording;
        }
        // Chunks start at even offsets, so a body of 5 bytes is followed by one byte of padding.
        at = body + size + (size & 1);
    }
    return WaveRecording{};
}

std::vector<double> AudiblePart(const std::vector<double>& samples, double threshold) {
    size_t first = samples.size();
    size_t last = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) >= threshold) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first > last) {
        return {};
    }
    return std::vector<double>(samples.begin() + static_cast<long>(first),
                               samples.begin() + static_cast<long>(last) + 1);
}

double DominantFrequency(const std::vector<double>& samples, int rate, double low, double high) {
    // A single sample would make the window divide by zero below.
    if (samples.size() < 2 || rate <= 0) {
        return 0.0;
    }
    // A Hann window keeps the partials from leaking into each other.
    std::vector<double> windowed(samples);
    const double last = static_cast<double>(samples.size() - 1);
    for (size_t i = 0; i < windowed.size(); ++i) {
        windowed[i] *= 0.5 - 0.5 * std::cos(2.0 * PI * static_cast<double>(i) / last);
    }
    double best = low;
    // Lower than the response of silence, so the first frequency tried is taken even then.
    double bestPower = -1.0;
    for (double f = low; f <= high; f += 2.0) {
        const double power = Power(windowed, rate, f);
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    // Kept apart from best, which moves during the finer search and would shift its bounds. With a
    // tone at 440.3 and low at 430, the first pass stops at 440 and the second tries 438 to 442 in
    // steps of 0.05. The result may therefore lie up to 2 Hz outside the range.
    const double coarse = best;
    for (double f = coarse - 2.0; f <= coarse + 2.0; f += 0.05) {
        const double power = Power(windowed, rate, f);
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}
