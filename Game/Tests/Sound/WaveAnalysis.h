#pragma once

#include <string>
#include <vector>

// The first channel of a 16-bit PCM wave file as samples from -1 to 1, and its rate.
struct WaveRecording {
    int rate = 0;
    std::vector<double> samples;
};

// Reads a RIFF wave file (plain or extensible PCM, 16 bits); empty when it is not one.
WaveRecording ReadWave(const std::string& path);

// The samples from the first to the last whose magnitude reaches the threshold.
std::vector<double> AudiblePart(const std::vector<double>& samples, double threshold);

// The frequency (Hz) with the strongest Hann-windowed response between low and high.
double DominantFrequency(const std::vector<double>& samples, int rate, double low, double high);
