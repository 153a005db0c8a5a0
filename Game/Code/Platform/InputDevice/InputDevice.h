#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "Platform/Window/Window.h"

// A keyboard and a mouse shaped like DirectInput 8's buffered devices, over the window layer's
// input buffer. Keys are reported by their DirectInput key codes (the numbers "keymap.ini"
// holds); the mouse by the offsets of the standard mouse data format, its axes in relative
// units and its wheel in notches of 120. Each device keeps its own buffer of a set size, which
// fills only while the device is acquired: events beyond the size are lost, as are events that
// arrive while the device's window is in the background.
//
// Main thread only.
namespace Platform {

enum class InputDeviceType { KEYBOARD, MOUSE };

// What an event's offset names for the mouse.
enum MouseOffset : uint32_t {
    MOUSE_OFFSET_X = 0,
    MOUSE_OFFSET_Y = 4,
    MOUSE_OFFSET_Z = 8,  // the wheel
    MOUSE_OFFSET_BUTTON0 = 12,
    MOUSE_OFFSET_BUTTON1 = 13,
    MOUSE_OFFSET_BUTTON2 = 14,
    MOUSE_OFFSET_BUTTON3 = 15,
};

// The bit of a key's or button's data that says it went down.
constexpr uint32_t INPUT_PRESSED = 0x80;
// The wheel movement of one notch.
constexpr int32_t WHEEL_NOTCH = 120;

// One buffered event: for the keyboard the key code and INPUT_PRESSED or 0; for the mouse the
// offset and, for an axis, the signed movement stored in the 32 bits.
struct DeviceEvent {
    uint32_t offset = 0;
    uint32_t data = 0;
};

class InputHub;

// One device of an input system.
class InputDevice {
public:
    ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    InputDeviceType GetType() const { return type; }
    // How many events the device buffers between reads (at least 1).
    bool SetBufferSize(size_t events);
    // The window the device belongs to; null follows the program's first game window. The
    // device reads only while that window is in front. An exclusive mouse holds the system
    // pointer inside the window while acquired.
    bool SetCooperativeLevel(WindowHandle window, bool exclusive);
    // Starts (or keeps) buffering; false while the window is not in front.
    bool Acquire();
    // Stops buffering and forgets what was buffered.
    void Unacquire();
    bool IsAcquired() const { return acquired; }
    // Moves up to count buffered events, oldest first, into events and sets count to how many
    // it moved; false (and count 0) when the device is not acquired or its window went behind.
    bool GetDeviceData(DeviceEvent* events, size_t& count);
    // Keeps the system pointer where an exclusive mouse holds it; nothing for a keyboard.
    void HoldCursor();

private:
    friend class InputSystem;
    friend class InputHub;
    InputDevice(std::shared_ptr<InputHub> hub, InputDeviceType type);
    bool InForeground() const;
    void Take(const DeviceEvent& event);

    std::shared_ptr<InputHub> hub;
    InputDeviceType type;
    WindowHandle window = nullptr;
    bool exclusive = false;
    bool acquired = false;
    size_t capacity = 1;
    std::deque<DeviceEvent> buffer;
};

// The input interface: makes the devices, which share one reading of the window's input buffer.
class InputSystem {
public:
    // Null when the window system's event handling cannot start.
    static std::unique_ptr<InputSystem> Create();
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // The system keyboard or mouse; null when it cannot be made.
    std::unique_ptr<InputDevice> CreateDevice(InputDeviceType type);

private:
    InputSystem();
    std::shared_ptr<InputHub> hub;
};

// The DirectInput key code of a key by its SDL scancode (USB usage); 0 for a key that has none.
uint32_t KeyCodeFromScancode(uint32_t scancode);
// The SDL scancode of a DirectInput key code; 0 for a code no key gives.
uint32_t ScancodeFromKeyCode(uint32_t keyCode);

}  // namespace Platform
