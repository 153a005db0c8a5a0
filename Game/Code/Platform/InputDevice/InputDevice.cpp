/*
 * Turns the window layer's input events into small offset and data pairs and queues them per
 * device until the game reads them. The devices of one InputSystem share a hub, which drains the
 * window's buffer whenever a device is read or newly acquired. Draining removes the events for
 * good, so a read of the keyboard also fills the queue of an acquired mouse. A caller must acquire
 * a device before reading it, and acquire it again after its window has gone behind.
 */
#include "Platform/InputDevice/InputDevice.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "Platform/Window/WindowNative.h"

namespace Platform {

namespace {

// One key in both numberings. The table is searched in either direction, so a scancode or key code
// entered twice would make the two lookups disagree; the first match wins.
struct KeyCodeEntry {
    SDL_Scancode scancode;
    uint32_t keyCode;
};

// Every key of a PC keyboard that has a DirectInput key code.
const KeyCodeEntry KEY_CODES[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100},
    {SDL_SCANCODE_F14, 101},
    {SDL_SCANCODE_F15, 102},
    {SDL_SCANCODE_INTERNATIONAL2, 112},  // kana
    {SDL_SCANCODE_INTERNATIONAL1, 115},  // ABNT_C1
    {SDL_SCANCODE_INTERNATIONAL4, 121},  // convert
    {SDL_SCANCODE_INTERNATIONAL5, 123},  // no convert
    {SDL_SCANCODE_INTERNATIONAL3, 125},  // yen
    {SDL_SCANCODE_KP_EQUALS, 141},
    {SDL_SCANCODE_AUDIOPREV, 144},
    {SDL_SCANCODE_AUDIONEXT, 153},
    {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_MUTE, 160},
    {SDL_SCANCODE_CALCULATOR, 161},
    {SDL_SCANCODE_AUDIOPLAY, 162},
    {SDL_SCANCODE_AUDIOSTOP, 164},
    {SDL_SCANCODE_VOLUMEDOWN, 174},
    {SDL_SCANCODE_VOLUMEUP, 176},
    {SDL_SCANCODE_AC_HOME, 178},
    {SDL_SCANCODE_KP_COMMA, 179},
    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_PRINTSCREEN, 183},
    {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220},
    {SDL_SCANCODE_APPLICATION, 221},
    {SDL_SCANCODE_POWER, 222},
    {SDL_SCANCODE_SLEEP, 223},
    {SDL_SCANCODE_AC_SEARCH, 229},
    {SDL_SCANCODE_AC_BOOKMARKS, 230},
    {SDL_SCANCODE_AC_REFRESH, 231},
    {SDL_SCANCODE_AC_STOP, 232},
    {SDL_SCANCODE_AC_FORWARD, 233},
    {SDL_SCANCODE_AC_BACK, 234},
    {SDL_SCANCODE_COMPUTER, 235},
    {SDL_SCANCODE_MAIL, 236},
    {SDL_SCANCODE_MEDIASELECT, 237},
};

// How many events one pass takes from the window's buffer.
constexpr size_t READ_CHUNK = 64;

}  // namespace

// The devices of one input system, and the distribution of the window's input events to them.
class InputHub {
public:
    // The hub keeps plain pointers and owns no device. The InputDevice constructor and destructor
    // pair these two calls, so no pointer outlives its device.
    void Register(InputDevice* device) { devices.push_back(device); }
    void Unregister(InputDevice* device) {
        devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
    }

    // Takes every event waiting in the window's buffer to the devices it belongs to; a device
    // that is not acquired, or whose window is behind, gets nothing of it.
    void Distribute() {
        // The receivers are picked once, before the drain, so one pass treats all its events
        // alike. With no receivers the loop below still empties the window's buffer, which is how
        // Acquire throws old events away.
        std::vector<InputDevice*> receivers;
        for (InputDevice* device : devices) {
            if (device->IsAcquired() && device->InForeground()) {
                receivers.push_back(device);
            }
        }
        InputEvent events[READ_CHUNK];
        size_t count = 0;
        // Only a read of 0 ends the loop. If each read fills the array as far as it can, 150
        // waiting events come as 64, 64 and 22, then 0.
        while ((count = ReadInputEvents(events, READ_CHUNK)) > 0) {
            for (size_t i = 0; i < count; ++i) {
                Deliver(events[i], receivers);
            }
        }
    }

private:
    // Each receiver of the type gets its own copy, so two acquired keyboards both see the same key
    // press.
    static void Send(InputDeviceType type, uint32_t offset, uint32_t data, const std::vector<InputDevice*>& to) {
        for (InputDevice* device : to) {
            if (device->GetType() == type) {
                device->Take({offset, data});
            }
        }
    }

    static void Deliver(const InputEvent& event, const std::vector<InputDevice*>& to) {
        switch (event.kind) {
            case InputEventKind::KEY_DOWN:
            case InputEventKind::KEY_UP: {
                // The table's key codes start at 1, so 0 can stand for a key without a code, and
                // such a key is dropped.
                const uint32_t code = KeyCodeFromScancode(event.scanCode);
                if (code != 0) {
                    Send(InputDeviceType::KEYBOARD, code, event.kind == InputEventKind::KEY_DOWN ? INPUT_PRESSED : 0,
                         to);
                }
                break;
            }
            case InputEventKind::MOUSE_MOTION:
                // One movement on both axes is two events, one per axis.
                if (event.dx != 0) {
                    // The cast keeps the bits of a negative movement: -3 is stored as 0xFFFFFFFD,
                    // and the reader gets -3 back by casting to int32_t.
                    Send(InputDeviceType::MOUSE, MOUSE_OFFSET_X, static_cast<uint32_t>(event.dx), to);
                }
                if (event.dy != 0) {
                    Send(InputDeviceType::MOUSE, MOUSE_OFFSET_Y, static_cast<uint32_t>(event.dy), to);
                }
                break;
            case InputEventKind::MOUSE_WHEEL:
                if (event.wheel != 0) {
                    // Two notches give 240 and one notch the other way -120. The product is made
                    // in 64 bits because a huge wheel count would overflow 32; the clamp then
                    // holds it at the nearest 32-bit limit instead of letting its sign flip.
                    const int64_t movement = static_cast<int64_t>(event.wheel) * WHEEL_NOTCH;
                    const int32_t held = static_cast<int32_t>(std::clamp<int64_t>(movement, INT32_MIN, INT32_MAX));
                    Send(InputDeviceType::MOUSE, MOUSE_OFFSET_Z, static_cast<uint32_t>(held), to);
                }
                break;
            case InputEventKind::MOUSE_BUTTON_DOWN:
            case InputEventKind::MOUSE_BUTTON_UP:
                // The standard mouse format has four buttons; the others are not reported.
                if (event.button >= 0 && event.button <= 3) {
                    // The button offsets follow one another, so button 2 becomes 12 + 2 = 14,
                    // MOUSE_OFFSET_BUTTON2.
                    Send(InputDeviceType::MOUSE, MOUSE_OFFSET_BUTTON0 + static_cast<uint32_t>(event.button),
                         event.kind == InputEventKind::MOUSE_BUTTON_DOWN ? INPUT_PRESSED : 0, to);
                }
                break;
        }
    }

    std::vector<InputDevice*> devices;
};

// The parameter hides the member of the same name and is empty after the move, so the body has to
// go through this->hub.
InputDevice::InputDevice(std::shared_ptr<InputHub> hub, InputDeviceType type) : hub(std::move(hub)), type(type) {
    this->hub->Register(this);
}

// Unacquire comes first so that an exclusive mouse gives the pointer back; leaving the hub then
// keeps later passes from reaching a destroyed device.
InputDevice::~InputDevice() {
    Unacquire();
    hub->Unregister(this);
}

bool InputDevice::SetBufferSize(size_t events) {
    capacity = std::max<size_t>(events, 1);
    // Shrinking drops the newest events and keeps the oldest, as Take does when the buffer is
    // full: with five buffered and a new size of 3, the first three stay.
    while (buffer.size() > capacity) {
        buffer.pop_back();
    }
    return true;
}

// Only records the choice. The pointer is not captured here but in HoldCursor, once the device is
// acquired.
bool InputDevice::SetCooperativeLevel(WindowHandle owner, bool exclusiveUse) {
    window = owner;
    exclusive = exclusiveUse;
    return true;
}

bool InputDevice::InForeground() const {
    return IsWindowInForeground(window);
}

// Calling this again on an acquired device in front keeps its buffered events; only the change
// from unacquired to acquired discards what was waiting. Other acquired devices still receive
// their share of a pass made here.
bool InputDevice::Acquire() {
    if (!InForeground()) {
        Unacquire();
        // What arrives while no device takes it is not kept for later.
        hub->Distribute();
        return false;
    }
    if (!acquired) {
        // Events from before the acquisition belong to no one.
        hub->Distribute();
        // Set after the pass above, so this device was not among its receivers and starts with an
        // empty buffer.
        acquired = true;
    }
    // Runs on every successful call, so relative mode comes back if something turned it off in the
    // meantime. It tests the acquired flag, which must be set by now.
    HoldCursor();
    return true;
}

void InputDevice::Unacquire() {
    // Relative mode is one setting for the whole program, so only an acquired exclusive mouse
    // turns it off. The flag is therefore tested before it is cleared below.
    if (acquired && type == InputDeviceType::MOUSE && exclusive && SDL_GetRelativeMouseMode() == SDL_TRUE) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
    }
    acquired = false;
    buffer.clear();
}

bool InputDevice::GetDeviceData(DeviceEvent* events, size_t& count) {
    // count is both the room in the caller's array and the result. It is saved and zeroed first so
    // that each early return reports no events.
    const size_t wanted = count;
    count = 0;
    if (!acquired) {
        return false;
    }
    if (!InForeground()) {
        // A window that went behind takes the device's acquisition with it.
        Unacquire();
        return false;
    }
    // Draining before copying lets this read include events that arrived since the last one. With
    // ten buffered and room for four, the oldest four are moved and six wait for the next call.
    hub->Distribute();
    while (count < wanted && !buffer.empty()) {
        events[count++] = buffer.front();
        buffer.pop_front();
    }
    return true;
}

void InputDevice::HoldCursor() {
    // Relative mode keeps the pointer still and hidden in the window and reports raw motion; the
    // headless drivers have no pointer to hold.
    if (acquired && type == InputDeviceType::MOUSE && exclusive && SDL_GetRelativeMouseMode() == SDL_FALSE) {
        SDL_SetRelativeMouseMode(SDL_TRUE);
    }
}

// A full buffer refuses the new event and leaves the older ones in order. The size starts at 1, so
// a caller that expects more than one event between reads has to call SetBufferSize.
void InputDevice::Take(const DeviceEvent& event) {
    if (buffer.size() < capacity) {
        buffer.push_back(event);
    }
}

// Every device holds a share of the hub as well, so a device destroyed after its system can still
// unregister.
InputSystem::InputSystem() : hub(std::make_shared<InputHub>()) {}

InputSystem::~InputSystem() {
    // Balances the SDL_InitSubSystem call in Create. SDL counts these calls, so other users of its
    // events keep them running.
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

std::unique_ptr<InputSystem> InputSystem::Create() {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        return nullptr;
    }
    // The object is built only after SDL has started, so the destructor always has a start to
    // undo. The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<InputSystem>(new InputSystem());
}

std::unique_ptr<InputDevice> InputSystem::CreateDevice(InputDeviceType type) {
    return std::unique_ptr<InputDevice>(new InputDevice(hub, type));
}

uint32_t KeyCodeFromScancode(uint32_t scancode) {
    for (const KeyCodeEntry& entry : KEY_CODES) {
        if (static_cast<uint32_t>(entry.scancode) == scancode) {
            return entry.keyCode;
        }
    }
    return 0;
}

// The reverse search of the same table: 28 gives the main Return key and 156 the keypad's Enter.
// The result 0 is SDL_SCANCODE_UNKNOWN, so it cannot be mistaken for a key.
uint32_t ScancodeFromKeyCode(uint32_t keyCode) {
    for (const KeyCodeEntry& entry : KEY_CODES) {
        if (entry.keyCode == keyCode) {
            return static_cast<uint32_t>(entry.scancode);
        }
    }
    return 0;
}

}  // namespace Platform
