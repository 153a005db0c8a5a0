#pragma once

// The Hud's ammunition block: the pitch the player fires at (the selection), which the wheel
// and the pitch-selection actions move.
struct AmmoDisplay {
    static constexpr float WHEEL_SENSITIVITY = 0.00025f;
    static constexpr float BAR_WIDTH = 0.2f;
    static constexpr float INITIAL_SELECTION = 0.5f;

    // The values of a new game's display; the selection then lasts for the run.
    void Initialize() {
        wheelSensitivity = WHEEL_SENSITIVITY;
        barWidth = BAR_WIDTH;
        selection = INITIAL_SELECTION;
    }

    float wheelSensitivity = WHEEL_SENSITIVITY;
    float barWidth = BAR_WIDTH;
    float selection = INITIAL_SELECTION;
};
