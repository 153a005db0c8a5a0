#pragma once

#include <array>
#include <cstdint>

// The bindings of the game's actions (1 to 15) to keyboard keys, by DirectInput scan code, and
// to the mouse buttons 0, 1 and 2; 0 means unbound. Loaded from "keymap.ini", rewritten in its
// normal form right after loading, and saved at shutdown.
class KeyMap {
public:
    static constexpr const char* FILE_NAME = "keymap.ini";
    static constexpr int KEY_COUNT = 256;
    static constexpr int MOUSE_BUTTON_COUNT = 3;
    static constexpr uint32_t ACTION_COUNT = 16;  // actions 0 (none) to 15
    static constexpr uint32_t NOT_FOUND = 1000;

    // Fills the tables from the file, or sets the defaults (and writes them) when there is none;
    // then rewrites the file.
    void Load();
    // Writes the file.
    void Save() const;
    // Stores the default bindings into the (cleared) tables and writes the file.
    void SetDefaults();
    // Writes every bound key in scan-code order, the line "-1 -1", then every bound button.
    void Write() const;

    // The action of a scan code 0 to 255, or of a mouse button 0 to 2; 0 for any other number.
    uint32_t GetKeyAction(int scanCode) const {
        return scanCode >= 0 && scanCode < KEY_COUNT ? keyActions[scanCode] : 0;
    }
    uint32_t GetMouseAction(int button) const {
        return button >= 0 && button < MOUSE_BUTTON_COUNT ? mouseActions[button] : 0;
    }

    // Binds the action to the key (0 to 255) and returns the key's previous action; a non-zero
    // action first leaves the lowest key and the lowest button that held it. Another code
    // changes nothing and returns 0.
    uint32_t BindKey(int scanCode, uint32_t action);
    // The same for a mouse button (0 to 2).
    uint32_t BindMouseButton(int button, uint32_t action);
    // The lowest scan code, or button, bound to the action; NOT_FOUND when none.
    uint32_t FindKey(uint32_t action) const;
    uint32_t FindMouseButton(uint32_t action) const;

private:
    // Stores the action into a table entry after unbinding it elsewhere; the entry's old action.
    uint32_t Bind(uint32_t& entry, uint32_t action);
    // Clears the lowest key and the lowest button that hold the action.
    void Unbind(uint32_t action);
    void Clear();

    std::array<uint32_t, KEY_COUNT> keyActions{};
    std::array<uint32_t, MOUSE_BUTTON_COUNT> mouseActions{};
};
