#include "Input/KeyMap.h"

#include <algorithm>

uint32_t KeyMap::GetKeyAction(uint32_t scanCode) const {
    return scanCode < KEY_COUNT ? keyActions[scanCode] : 0;
}

uint32_t KeyMap::GetMouseButtonAction(uint32_t button) const {
    return button < MOUSE_BUTTON_COUNT ? mouseActions[button] : 0;
}

uint32_t KeyMap::BindKey(uint32_t scanCode, uint32_t action) {
    if (scanCode >= KEY_COUNT) {
        return 0;
    }
    const uint32_t previous = keyActions[scanCode];
    if (action != 0) {
        Unbind(action);
    }
    keyActions[scanCode] = action;
    return previous;
}

void KeyMap::Unbind(uint32_t action) {
    const auto key = std::find(keyActions.begin(), keyActions.end(), action);
    if (key != keyActions.end()) {
        *key = 0;
    }
    const auto button = std::find(mouseActions.begin(), mouseActions.end(), action);
    if (button != mouseActions.end()) {
        *button = 0;
    }
}
