/*
 * Turns the value into a step n from 0 to 1280 and moves one channel per band of 256 steps.
 */
#include "Graphics/PitchColor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

Color PitchColor(float value) {
    // NaN would pass through the clamp, and casting it to int is undefined.
    const float held = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    const int n = static_cast<int>(held * 1280.0f);
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    if (n < 256) {
        red = 255;
        green = static_cast<uint32_t>(n);
    } else if (n < 512) {
        red = static_cast<uint32_t>(255 - (n - 256));
        green = 255;
    } else if (n < 768) {
        green = 255;
        blue = static_cast<uint32_t>(n - 512);
    } else if (n < 1024) {
        green = static_cast<uint32_t>(255 - (n - 768));
        blue = 255;
    } else {
        // At 1.0, n is 1280 and n - 1024 is 256, one more than a channel holds.
        red = static_cast<uint32_t>(std::min(n - 1024, 255));
        blue = 255;
    }
    return ColorArgb(255, red, green, blue);
}
