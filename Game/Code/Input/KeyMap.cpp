#include "Input/KeyMap.h"

#include <cctype>
#include <cstdio>

namespace {

struct DefaultBinding {
    int code;
    uint32_t action;
};

// Scan codes W, S, A, D, left Control, Space, F, 1 to 5, Tab.
const DefaultBinding DEFAULT_KEYS[] = {
    {17, 1}, {31, 2}, {30, 3}, {32, 4}, {29, 5}, {57, 6},  {33, 9},
    {2, 10}, {3, 11}, {4, 12}, {5, 13}, {6, 14}, {15, 15},
};

const DefaultBinding DEFAULT_MOUSE_BUTTONS[] = {
    {0, 7},
    {1, 9},
};

// Reads one decimal integer after white space (so either line end reads alike). False when no
// digit follows: the reading of the file ends there. Long digit runs saturate, which keeps
// them out of every table's range.
bool ReadInteger(FILE* file, long long& value) {
    int c = std::fgetc(file);
    while (c != EOF && std::isspace(c)) {
        c = std::fgetc(file);
    }
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::fgetc(file);
    }
    constexpr long long LIMIT = 1LL << 40;
    bool digits = false;
    long long magnitude = 0;
    while (c != EOF && std::isdigit(c)) {
        digits = true;
        if (magnitude < LIMIT) {
            magnitude = magnitude * 10 + (c - '0');
        }
        c = std::fgetc(file);
    }
    if (c != EOF) {
        std::ungetc(c, file);
    }
    value = negative ? -magnitude : magnitude;
    return digits;
}

bool ReadPair(FILE* file, long long& first, long long& second) {
    return ReadInteger(file, first) && ReadInteger(file, second);
}

bool IsAction(long long action) {
    return action >= 0 && action < KeyMap::ACTION_COUNT;
}

}  // namespace

void KeyMap::Clear() {
    keyActions.fill(0);
    mouseActions.fill(0);
}

void KeyMap::Load() {
    Clear();
    FILE* file = std::fopen(FILE_NAME, "r");
    if (file == nullptr) {
        SetDefaults();
        return;
    }
    // Pairs naming no key or button of the tables, or an action outside 0 to 15 (the actions
    // the client's table holds), are skipped; the rest of the file still loads.
    long long code = 0;
    long long action = 0;
    bool mouseSection = false;
    while (!mouseSection && ReadPair(file, code, action)) {
        if (code == -1) {
            mouseSection = true;
        } else if (code >= 0 && code < KEY_COUNT && IsAction(action)) {
            keyActions[code] = static_cast<uint32_t>(action);
        }
    }
    while (mouseSection && ReadPair(file, code, action)) {
        if (code >= 0 && code < MOUSE_BUTTON_COUNT && IsAction(action)) {
            mouseActions[code] = static_cast<uint32_t>(action);
        }
    }
    std::fclose(file);
    Write();
}

void KeyMap::Save() const {
    Write();
}

void KeyMap::SetDefaults() {
    Clear();
    for (const DefaultBinding& binding : DEFAULT_KEYS) {
        keyActions[binding.code] = binding.action;
    }
    for (const DefaultBinding& binding : DEFAULT_MOUSE_BUTTONS) {
        mouseActions[binding.code] = binding.action;
    }
    Write();
}

void KeyMap::Write() const {
    FILE* file = std::fopen(FILE_NAME, "w");
    if (file == nullptr) {
        return;
    }
    for (int code = 0; code < KEY_COUNT; ++code) {
        if (keyActions[code] != 0) {
            std::fprintf(file, "%d %u\n", code, keyActions[code]);
        }
    }
    std::fprintf(file, "-1 -1\n");
    for (int button = 0; button < MOUSE_BUTTON_COUNT; ++button) {
        if (mouseActions[button] != 0) {
            std::fprintf(file, "%d %u\n", button, mouseActions[button]);
        }
    }
    std::fclose(file);
}

void KeyMap::Unbind(uint32_t action) {
    const uint32_t key = FindKey(action);
    if (key != NOT_FOUND) {
        keyActions[key] = 0;
    }
    const uint32_t button = FindMouseButton(action);
    if (button != NOT_FOUND) {
        mouseActions[button] = 0;
    }
}

uint32_t KeyMap::Bind(uint32_t& entry, uint32_t action) {
    const uint32_t previous = entry;
    if (action != 0) {
        Unbind(action);
    }
    entry = action;
    return previous;
}

uint32_t KeyMap::BindKey(int scanCode, uint32_t action) {
    // A code outside the table binds nothing and moves nothing.
    if (scanCode < 0 || scanCode >= KEY_COUNT) {
        return 0;
    }
    return Bind(keyActions[static_cast<size_t>(scanCode)], action);
}

uint32_t KeyMap::BindMouseButton(int button, uint32_t action) {
    if (button < 0 || button >= MOUSE_BUTTON_COUNT) {
        return 0;
    }
    return Bind(mouseActions[static_cast<size_t>(button)], action);
}

uint32_t KeyMap::FindKey(uint32_t action) const {
    for (int code = 0; code < KEY_COUNT; ++code) {
        if (keyActions[code] == action) {
            return static_cast<uint32_t>(code);
        }
    }
    return NOT_FOUND;
}

uint32_t KeyMap::FindMouseButton(uint32_t action) const {
    for (int button = 0; button < MOUSE_BUTTON_COUNT; ++button) {
        if (mouseActions[button] == action) {
            return static_cast<uint32_t>(button);
        }
    }
    return NOT_FOUND;
}
