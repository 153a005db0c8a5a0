#pragma once

// The Hud's lower-left block: the health bar and its frame, the ammunition curve in its box and
// the marker at the selected pitch, which the mouse wheel and the pitch-selection actions move
// and the cast action fires at.
struct AmmoDisplay {
    static constexpr float WHEEL_SENSITIVITY = 0.00025f;
    static constexpr float BAR_WIDTH = 0.2f;
    static constexpr float INITIAL_SELECTION = 0.5f;
    static constexpr const char* GRAPH_TEXTURE = "AmmoGraph";
    static constexpr const char* SELECTION_TEXTURE = "AmmoSelection";
    static constexpr const char* HEALTH_BAR_TEXTURE = "healthbar";
    static constexpr const char* HEALTH_FRAME_TEXTURE = "healthelement";

    // Registers the graph's and the marker's textures and sets the values of a new display; the
    // selection then lasts for the run.
    void Initialize();
    // The health bar (when there is an own player) and its frame, then the ammunition box and
    // the selection marker.
    void Render() const;

    float wheelSensitivity = WHEEL_SENSITIVITY;
    float barWidth = BAR_WIDTH;
    float selection = INITIAL_SELECTION;
};
