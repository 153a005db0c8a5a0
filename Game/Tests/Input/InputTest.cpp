/*
 * Pushes synthetic SDL events at an Input system on a headless window and checks the messages that
 * come out on the App's bus. The Push helpers only queue events; nothing moves until Frame runs
 * Input, then the bus, then the recorder, and returns that frame's log. The fixture therefore owns
 * the whole chain, and the tests differ only in what they queue before a frame and what they
 * expect after it. The tests at the end need no window: they check the conversion between SDL
 * scancodes and key codes, and the table of characters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Input/Input.h"
#include "Platform/InputDevice/InputDevice.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/WindowNative.h"
#include "Support/AppCore.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageBus.h"
#include "System/Event/MessageIds.h"
#include "System/Event/MessageListener.h"

namespace {

// Serves as the window procedure that CreateGameWindow asks for. The tests look at device input
// and not at window messages, so it answers 0 to each of them.
long IgnoreMessage(const Platform::WindowMessage&) {
    return 0;
}

// What one input message carried.
struct Seen {
    // Key messages fill only scanCode and character, mouse messages only button and the three
    // deltas; the rest stay 0. In move and wheel messages button is -1, because 0 already means
    // the left button.
    int id;
    uint32_t scanCode;
    uint32_t character;
    int32_t button;
    int32_t dx;
    int32_t dy;
    int32_t dz;
};

// Records every key and mouse message that reaches the App's bus.
class InputRecorder : public MessageListener {
public:
    // The loop relies on the key and mouse ids forming one unbroken range from MSG_KEY_DOWN to
    // MSG_MOUSE_BUTTON_UP. An input message with an id outside that range would not be recorded,
    // and the tests would not notice it.
    InputRecorder() {
        for (int id = MSG_KEY_DOWN; id <= MSG_MOUSE_BUTTON_UP; ++id) {
            handlers.Bind(id, &InputRecorder::Record);
        }
    }
    // A pointer dynamic_cast gives null on a mismatch, so the message's real type chooses which
    // fields are filled. A message of neither type is still logged with its id and zeros, so it
    // shows up in the counts that the tests assert.
    void Record(const Message& message) {
        Seen seen{message.GetId(), 0, 0, 0, 0, 0, 0};
        if (const auto* key = dynamic_cast<const KeyMessage*>(&message)) {
            seen.scanCode = key->scanCode;
            seen.character = key->character;
        } else if (const auto* mouse = dynamic_cast<const MouseMessage*>(&message)) {
            seen = {message.GetId(), 0, 0, mouse->button, mouse->dx, mouse->dy, mouse->dz};
        }
        log.push_back(seen);
    }
    std::vector<Seen> log;

private:
    // Declared after log, so the bindings are destroyed before the vector that Record writes to.
    BoundHandlers<InputRecorder> handlers{*this, *this};
};

// The Input system on a real (headless) window, fed with events as the window system delivers
// them.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a value that the environment already has.
        setenv("QUELMARVIK_TEST_RUN", "1", 0);
        // A null window ends SetUp at the assertion below, and gtest then skips the test body, so
        // no test runs on an Input that was not started.
        window = Platform::CreateGameWindow("Input", 0, 0, 64, 64, &IgnoreMessage);
        ASSERT_NE(nullptr, window);
        input.Start();
    }

    // Undoes SetUp in reverse order, so that Input stops while its window still exists.
    void TearDown() override {
        input.Stop();
        Platform::DestroyWindow(window);
    }

    // One frame: Input reads the devices, the bus delivers, the recorder handles.
    const std::vector<Seen>& Frame() {
        // Callers get a reference to this same log, so the next Frame empties what an earlier one
        // returned. Tests that go on to use a result copy it into their own vector.
        recorder.log.clear();
        input.Update();
        app->GetMessageBus()->Dispatch();
        recorder.ProcessQueue();
        return recorder.log;
    }

    // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on failure, so a dropped event fails the test here instead of appearing later as a
    // missing message.
    void Push(SDL_Event event) { ASSERT_EQ(1, SDL_PushEvent(&event)); }

    // Only the scancode and the state are filled in. The SDL key symbol stays 0, so the characters
    // the tests expect have to come from the scancode.
    void PushKey(SDL_Scancode scancode, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = scancode;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        Push(event);
    }

    // The event carries the SDL id of the fixture's own window, since a focus change belongs to
    // one particular window.
    void PushFocus(bool gained) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        event.window.windowID = SDL_GetWindowID(Platform::GetSdlWindow(window));
        Push(event);
    }

    // The button's state field stays 0, so the event type alone tells a press from a release.
    void PushButton(Uint8 button, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = button;
        Push(event);
    }

    // Declared first, so the App core exists before Input and the recorder are built and outlives
    // both of them.
    ScopedAppCore app;
    Platform::WindowHandle window = nullptr;
    Input input;
    InputRecorder recorder;
};

// Both events are queued before the single frame. Reading only the key's state at frame time would
// find it up and miss the tap, so this holds Input to working from events.
TEST_F(InputTest, APressAndReleaseInOneFrameGiveDownThenUpWithTheKeysCodeAndCharacter) {
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_A, false);
    const std::vector<Seen> seen = Frame();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(MSG_KEY_DOWN, seen[0].id);
    EXPECT_EQ(MSG_KEY_UP, seen[1].id);
    for (const Seen& message : seen) {
        EXPECT_EQ(30u, message.scanCode);
        EXPECT_EQ(static_cast<uint32_t>('a'), message.character);
    }
    // A second frame without new events stays empty: the events were consumed, and a key is not
    // reported again.
    EXPECT_TRUE(Frame().empty());
}

TEST_F(InputTest, KeysCarryTheirDirectInputCodeAndTheCharacterTheyType) {
    // Character 0 marks a key that types nothing. Keys of the extended set have codes from 128 up:
    // keypad Enter is 156, which is Enter's 28 plus 128, and both type character 10.
    const struct {
        SDL_Scancode scancode;
        uint32_t code;
        uint32_t character;
    } keys[] = {
        {SDL_SCANCODE_LSHIFT, 42, 0},       {SDL_SCANCODE_A, 30, 'a'},        {SDL_SCANCODE_BACKSPACE, 14, 13},
        {SDL_SCANCODE_RETURN, 28, 10},      {SDL_SCANCODE_KP_ENTER, 156, 10}, {SDL_SCANCODE_TAB, 15, 9},
        {SDL_SCANCODE_ESCAPE, 1, 0},        {SDL_SCANCODE_GRAVE, 41, '~'},    {SDL_SCANCODE_0, 11, '0'},
        {SDL_SCANCODE_BACKSLASH, 43, '\\'}, {SDL_SCANCODE_M, 50, 'm'},        {SDL_SCANCODE_SPACE, 57, ' '},
        {SDL_SCANCODE_KP_PLUS, 78, '+'},    {SDL_SCANCODE_KP_0, 82, '0'},     {SDL_SCANCODE_RCTRL, 157, 0},
        {SDL_SCANCODE_RALT, 184, 0},        {SDL_SCANCODE_CAPSLOCK, 58, 0},   {SDL_SCANCODE_UP, 200, 0},
    };
    // Shift is held through the rest: there is no shift state, letters stay lower case.
    for (const auto& key : keys) {
        // Eighteen presses in one frame stay below the fifty events that a device keeps, so none
        // is lost and the order of the table is the order of the messages.
        PushKey(key.scancode, true);
    }
    const std::vector<Seen> seen = Frame();
    ASSERT_EQ(std::size(keys), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(MSG_KEY_DOWN, seen[i].id);
        EXPECT_EQ(keys[i].code, seen[i].scanCode) << i;
        EXPECT_EQ(keys[i].character, seen[i].character) << i;
    }
}

// One SDL motion event with both axes changed becomes two messages, x before y, each with the
// other axis at 0. With the wheel message that makes three messages from two events.
TEST_F(InputTest, MotionGivesOneMessagePerAxisAndAWheelNotchIs120) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 5;
    motion.motion.yrel = -3;
    Push(motion);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    Push(wheel);
    const std::vector<Seen> seen = Frame();
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(MSG_MOUSE_MOVE, seen[0].id);
    // The four numbers are button, dx, dy and dz.
    EXPECT_EQ((std::vector<int32_t>{-1, 5, 0, 0}),
              (std::vector<int32_t>{seen[0].button, seen[0].dx, seen[0].dy, seen[0].dz}));
    EXPECT_EQ(MSG_MOUSE_MOVE, seen[1].id);
    EXPECT_EQ((std::vector<int32_t>{-1, 0, -3, 0}),
              (std::vector<int32_t>{seen[1].button, seen[1].dx, seen[1].dy, seen[1].dz}));
    EXPECT_EQ(MSG_MOUSE_WHEEL, seen[2].id);
    EXPECT_EQ((std::vector<int32_t>{-1, 0, 0, -120}),
              (std::vector<int32_t>{seen[2].button, seen[2].dx, seen[2].dy, seen[2].dz}));
    // The frame's motion can also be read from Input directly, and it is still there after the
    // messages have been handled.
    EXPECT_EQ(-120, input.GetMotion().dz);
}

// SDL numbers the buttons left 1, middle 2, right 3, while the messages use left 0, right 1,
// middle 2, so the conversion is a swap and not just a subtraction of one.
TEST_F(InputTest, ButtonsZeroToTwoHaveRecordsAndAFourthPostsNothing) {
    PushButton(SDL_BUTTON_LEFT, true);
    PushButton(SDL_BUTTON_RIGHT, true);
    // A release with no press before it is still posted; no pairing is required.
    PushButton(SDL_BUTTON_MIDDLE, false);
    PushButton(SDL_BUTTON_X1, true);
    const std::vector<Seen> seen = Frame();
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(MSG_MOUSE_BUTTON_DOWN, seen[0].id);
    EXPECT_EQ(0, seen[0].button);
    EXPECT_EQ(MSG_MOUSE_BUTTON_DOWN, seen[1].id);
    EXPECT_EQ(1, seen[1].button);
    EXPECT_EQ(MSG_MOUSE_BUTTON_UP, seen[2].id);
    EXPECT_EQ(2, seen[2].button);
    for (const Seen& message : seen) {
        EXPECT_EQ(0, message.dx + message.dy + message.dz);
    }
}

// The press and the click are queued behind the focus loss and read in the same frame, so the loss
// has to take effect before the devices are read.
TEST_F(InputTest, NothingIsReadWhileTheWindowIsBehindAndWhatCameThenIsLost) {
    PushFocus(false);
    PushKey(SDL_SCANCODE_W, true);
    PushButton(SDL_BUTTON_LEFT, true);
    EXPECT_TRUE(Frame().empty());
    EXPECT_TRUE(Frame().empty());
    PushFocus(true);
    // Getting the focus back does not replay the W press or the click from the time behind.
    EXPECT_TRUE(Frame().empty());
    // The release arrives although its press was lost, so a listener has to cope with a key-up
    // that had no key-down.
    PushKey(SDL_SCANCODE_W, false);
    const std::vector<Seen> seen = Frame();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(MSG_KEY_UP, seen[0].id);
    EXPECT_EQ(17u, seen[0].scanCode);
}

// Thirty rounds queue 60 key events and 30 button events. The keyboard is cut to 50 and the mouse
// keeps its 30, which gives 80 messages. Each device has its own limit, so a flood of keys does
// not cost mouse events.
TEST_F(InputTest, EachDeviceKeepsFiftyEventsAFrameAndLosesTheRest) {
    for (int i = 0; i < 30; ++i) {
        PushKey(SDL_SCANCODE_D, true);
        PushKey(SDL_SCANCODE_D, false);
        PushButton(SDL_BUTTON_LEFT, i % 2 == 0);
    }
    const std::vector<Seen> seen = Frame();
    ASSERT_EQ(80u, seen.size());
    // Keyboard messages come before mouse messages, whatever order the events were pushed in. Each
    // round pushes a press and then a release, so even positions are downs.
    for (size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(i % 2 == 0 ? MSG_KEY_DOWN : MSG_KEY_UP, seen[i].id) << i;
    }
    for (size_t i = 50; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i].id == MSG_MOUSE_BUTTON_DOWN || seen[i].id == MSG_MOUSE_BUTTON_UP) << i;
    }
    // The ten key events over the limit are gone and do not spill into the next frame.
    EXPECT_TRUE(Frame().empty());
}

TEST_F(InputTest, AStoppedSystemReadsNothingAndAStartMakesItsDevicesAnew) {
    input.Stop();
    // This press comes while the system is stopped and must not surface after the restart; the one
    // message expected below is the release.
    PushKey(SDL_SCANCODE_S, true);
    EXPECT_TRUE(Frame().empty());
    input.Start();
    PushKey(SDL_SCANCODE_S, false);
    const std::vector<Seen> seen = Frame();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(31u, seen[0].scanCode);
}

TEST(InputDevice, EveryKeyCodeMapsBackToItsScancode) {
    EXPECT_EQ(17u, Platform::KeyCodeFromScancode(SDL_SCANCODE_W));
    EXPECT_EQ(29u, Platform::KeyCodeFromScancode(SDL_SCANCODE_LCTRL));
    EXPECT_EQ(208u, Platform::KeyCodeFromScancode(SDL_SCANCODE_DOWN));
    // Code 0 means no key. It is the answer both for a real key without a code and for a number
    // beyond SDL's scancodes.
    EXPECT_EQ(0u, Platform::KeyCodeFromScancode(SDL_SCANCODE_F24));
    EXPECT_EQ(0u, Platform::KeyCodeFromScancode(100000));
    int mapped = 0;
    // Starts at 1 because 0 is the code for no key. Codes without a scancode are skipped, so the
    // final count is needed to stop an empty mapping from passing.
    for (uint32_t code = 1; code < 256; ++code) {
        const uint32_t scancode = Platform::ScancodeFromKeyCode(code);
        if (scancode != 0) {
            EXPECT_EQ(code, Platform::KeyCodeFromScancode(scancode)) << code;
            ++mapped;
        }
    }
    EXPECT_GE(mapped, 100);
}

TEST(InputKeyTable, EveryEntryIsItsOwnScanCodeAndOnlyTypingKeysHaveCharacters) {
    Input input;
    // The table can be built without starting the system, so this test needs neither a window nor
    // the App.
    input.BuildKeyTable();
    int withCharacter = 0;
    for (int code = 0; code < Input::KEY_COUNT; ++code) {
        EXPECT_EQ(static_cast<uint32_t>(code), input.GetKeyEntry(code).scanCode);
        withCharacter += input.GetKeyEntry(code).character != 0 ? 1 : 0;
    }
    // Digits, minus, equals, Backspace, Tab, the letters and punctuation, Enter twice, Space
    // and the numeric pad's digits and plus.
    EXPECT_EQ(63, withCharacter);
    EXPECT_EQ(static_cast<uint32_t>(';'), input.GetKeyEntry(39).character);
    EXPECT_EQ(static_cast<uint32_t>('\''), input.GetKeyEntry(40).character);
    EXPECT_EQ(static_cast<uint32_t>('/'), input.GetKeyEntry(53).character);
    // Code 71 is the 7 of the numeric pad, which types the same character as the main row's 7
    // under a different code.
    EXPECT_EQ(static_cast<uint32_t>('7'), input.GetKeyEntry(71).character);
}

}  // namespace
