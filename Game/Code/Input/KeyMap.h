#pragma once

#include <array>
#include <cstdint>

// The bindings of game actions (1 to 15; 0 is unbound) to keyboard keys, by DirectInput scan
// code, and to mouse buttons 0, 1 and 2.
class KeyMap {
public:
    static constexpr uint32_t KEY_COUNT = 256;
    static constexpr uint32_t MOUSE_BUTTON_COUNT = 3;

    // The action bound to a key; 0 for an unbound key or a scan code outside the table.
    uint32_t GetKeyAction(uint32_t scanCode) const;
    // The action bound to a mouse button; 0 for an unbound or unknown button.
    uint32_t GetMouseButtonAction(uint32_t button) const;
    // Binds the action to the key and returns the key's previous action. A non-zero action is
    // first taken from the lowest key and the lowest mouse button that held it.
    uint32_t BindKey(uint32_t scanCode, uint32_t action);

private:
    void Unbind(uint32_t action);

    std::array<uint32_t, KEY_COUNT> keyActions{};
    std::array<uint32_t, MOUSE_BUTTON_COUNT> mouseActions{};
};
