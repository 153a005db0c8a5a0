/*
 * Reads buffered keyboard and mouse events on each Update and broadcasts them as messages. Start
 * creates the input system and then its devices, and fills the tables that turn key codes and
 * buttons into message contents. Update handles the message queue, then the keyboard, then the
 * mouse. Stop lets go of the devices before the system that made them, and the destructor calls it
 * too.
 */
#include "Input/Input.h"

#include "Platform/Window/Window.h"
#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"
#include "Utility/Singleton.h"

namespace {

const char* const ERROR_CAPTION = "ERROR";

// The characters of the typing keys, by key code. Backspace gives a carriage return and Enter
// a line feed, which the text fields rely on; there is no shift state.
struct KeyCharacters {
    uint32_t firstCode;
    const char* characters;
};

// Each run covers consecutive codes from its first: the run at 2 gives code 2 the '1', code 3 the
// '2', and so on up to code 13 for '='. Codes between runs have no character.
const KeyCharacters KEY_CHARACTERS[] = {
    {2, "1234567890-="}, {14, "\r\t"}, {16, "qwertyuiop[]"}, {28, "\n"},   {30, "asdfghjkl;'~"}, {43, "\\zxcvbnm,./"},
    {57, " "},           {71, "789"},  {75, "456+"},         {79, "1230"}, {156, "\n"},
};

struct MouseButtonOffset {
    uint32_t offset;
    int button;
};

const MouseButtonOffset BUTTON_OFFSETS[] = {
    {Platform::MOUSE_OFFSET_BUTTON0, 0},
    {Platform::MOUSE_OFFSET_BUTTON1, 1},
    {Platform::MOUSE_OFFSET_BUTTON2, 2},
};

}  // namespace

Input::Input() {
    name = "Input";
}

Input::~Input() {
    Stop();
}

void Input::Start() {
    // The window is made by the graphics start, which comes after this one: a device without a
    // window follows the program's game window once there is one.
    const Platform::WindowHandle window = Platform::GetGameWindow();
    inputSystem = Platform::InputSystem::Create();
    // Each failure in this method returns with the devices not yet made still null, which is what
    // Update and Stop test for.
    if (!inputSystem) {
        Platform::ShowMessageBox("CREATING INPUT DEVICE FAILED", ERROR_CAPTION, window);
        return;
    }
    keyboard = inputSystem->CreateDevice(Platform::InputDeviceType::KEYBOARD);
    if (!keyboard) {
        Platform::ShowMessageBox("CREATING KEYBOARD DEVICE FAILED", ERROR_CAPTION, window);
        return;
    }
    keyboard->SetCooperativeLevel(window, false);
    // The same size as the event array in Update, so one read can take a full buffer.
    keyboard->SetBufferSize(BUFFER_SIZE);
    mouse = inputSystem->CreateDevice(Platform::InputDeviceType::MOUSE);
    if (!mouse) {
        Platform::ShowMessageBox("CREATING MOUSE DEVICE FAILED", ERROR_CAPTION, window);
        return;
    }
    mouse->SetCooperativeLevel(window, true);
    mouse->SetBufferSize(BUFFER_SIZE);
    keyboard->Acquire();
    mouse->Acquire();
    BuildKeyTable();
    InitMouseButtons();
}

void Input::Update() {
    // Comes before the early returns, so the queue is handled even when a device is missing or
    // cannot be acquired.
    ProcessQueue();
    // A device that failed to start is never read.
    if (!keyboard || !keyboard->Acquire()) {
        // This skips the mouse as well: without an acquired keyboard no input is read in this
        // update.
        return;
    }
    Platform::DeviceEvent events[BUFFER_SIZE];
    size_t count = BUFFER_SIZE;
    if (keyboard->GetDeviceData(events, count)) {
        ProcessKeyboard(events, count);
    }
    if (!mouse || !mouse->Acquire()) {
        return;
    }
    // The keyboard read left its own event count here. Without the reset, 3 key events would leave
    // room for only 3 mouse events.
    count = BUFFER_SIZE;
    if (mouse->GetDeviceData(events, count)) {
        ProcessMouse(events, count);
    }
    mouse->HoldCursor();
}

void Input::Stop() {
    // Each pointer is tested and then cleared, so a second Stop, such as the one from the
    // destructor, finds nothing to release.
    if (mouse) {
        mouse->Unacquire();
        mouse.reset();
    }
    if (keyboard) {
        keyboard->Unacquire();
        keyboard.reset();
    }
    inputSystem.reset();
}

void Input::ProcessKeyboard(const Platform::DeviceEvent* events, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const KeyEntry& entry = GetKeyEntry(static_cast<int>(events[i].offset));
        KeyMessage message(entry.scanCode, entry.character);
        message.SetId((events[i].data & Platform::INPUT_PRESSED) != 0 ? MSG_KEY_DOWN : MSG_KEY_UP);
        Broadcast(message);
    }
}

void Input::ProcessMouse(const Platform::DeviceEvent* events, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Platform::DeviceEvent& event = events[i];
        // Movement is signed but shares its field with the button flags: the bits 0xFFFFFFFF read
        // as -1.
        const int32_t movement = static_cast<int32_t>(event.data);
        // Stays -1 for an offset that matches no case and no button, which the test below takes as
        // nothing to send.
        int id = -1;
        const MouseRecord* payload = &motion;
        switch (event.offset) {
            case Platform::MOUSE_OFFSET_X:
                // The whole record is replaced, so the other axes are 0 and nothing carries over
                // from the last event. A diagonal move therefore arrives as two messages, one for
                // each axis.
                motion = {-1, movement, 0, 0};
                id = MSG_MOUSE_MOVE;
                break;
            case Platform::MOUSE_OFFSET_Y:
                motion = {-1, 0, movement, 0};
                id = MSG_MOUSE_MOVE;
                break;
            case Platform::MOUSE_OFFSET_Z:
                motion = {-1, 0, 0, movement};
                id = MSG_MOUSE_WHEEL;
                break;
            default:
                // A fourth button has no record: it posts nothing.
                for (const MouseButtonOffset& button : BUTTON_OFFSETS) {
                    if (button.offset == event.offset) {
                        // Button records hold the button number with zero movement, whereas motion
                        // records hold -1 as the button.
                        payload = &buttons[static_cast<size_t>(button.button)];
                        id = (event.data & Platform::INPUT_PRESSED) != 0 ? MSG_MOUSE_BUTTON_DOWN : MSG_MOUSE_BUTTON_UP;
                    }
                }
                break;
        }
        if (id < 0) {
            continue;
        }
        MouseMessage message(payload->button, payload->dx, payload->dy, payload->dz);
        message.SetId(id);
        Broadcast(message);
    }
}

void Input::BuildKeyTable() {
    for (int code = 0; code < KEY_COUNT; ++code) {
        // Every code first gets itself and character 0, so keys outside the runs still have a
        // usable entry.
        keyTable[static_cast<size_t>(code)] = {static_cast<uint32_t>(code), 0};
    }
    for (const KeyCharacters& run : KEY_CHARACTERS) {
        uint32_t code = run.firstCode;
        for (const char* c = run.characters; *c != '\0'; ++c, ++code) {
            // The highest code in the runs, 156, must stay below KEY_COUNT, as the index is not
            // checked here. The cast through unsigned char keeps a character above 127 from
            // turning into a huge value by sign extension.
            keyTable[code].character = static_cast<uint32_t>(static_cast<unsigned char>(*c));
        }
    }
}

void Input::InitMouseButtons() {
    for (int button = 0; button < BUTTON_COUNT; ++button) {
        buttons[static_cast<size_t>(button)] = {button, 0, 0, 0};
    }
}
