#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Platform/InputDevice/InputDevice.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"

// The system "Input": reads the keyboard and the mouse in buffered mode and broadcasts every
// event on the App's bus as a KeyMessage (the key's code and character) or a MouseMessage
// (a button, or the motion of one axis), so the messages of a frame are handled in the next.
// It listens to nothing.
class Input : public MessageListener, public ClientSystem {
public:
    // Events each device keeps between two frames; more are lost.
    static constexpr size_t BUFFER_SIZE = 50;
    static constexpr int KEY_COUNT = 256;
    static constexpr int BUTTON_COUNT = 3;

    // One key table entry: the payload of the key's messages.
    struct KeyEntry {
        uint32_t scanCode = 0;
        uint32_t character = 0;
    };

    // A button's or the motion's payload: the button (-1 for motion) and the movements.
    struct MouseRecord {
        int32_t button = -1;
        int32_t dx = 0;
        int32_t dy = 0;
        int32_t dz = 0;
    };

    Input();
    ~Input() override;

    // Makes the input interface and both devices for the game window, builds the key table.
    // A device that cannot be made is named in a message box and the start ends there.
    void Start() override;
    // Broadcasts what each device buffered since the last frame, while the window is in front.
    void Update() override;
    // Releases the devices and the interface.
    void Stop() override;

    // Broadcasts one message per keyboard event.
    void ProcessKeyboard(const Platform::DeviceEvent* events, size_t count);
    // Broadcasts one message per mouse event of an axis or of buttons 0 to 2.
    void ProcessMouse(const Platform::DeviceEvent* events, size_t count);
    // Every code its own scan code; the typing keys their character, lower case.
    void BuildKeyTable();
    void InitMouseButtons();

    const KeyEntry& GetKeyEntry(int code) const { return keyTable[static_cast<size_t>(code & 0xFF)]; }
    const MouseRecord& GetMotion() const { return motion; }

private:
    std::unique_ptr<Platform::InputSystem> inputSystem;
    std::unique_ptr<Platform::InputDevice> keyboard;
    std::array<KeyEntry, KEY_COUNT> keyTable{};
    std::unique_ptr<Platform::InputDevice> mouse;
    std::array<MouseRecord, BUTTON_COUNT> buttons{};
    MouseRecord motion;
};
