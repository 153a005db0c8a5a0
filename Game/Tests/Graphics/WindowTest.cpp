/*
 * Drives the platform window layer with synthetic SDL events and checks where each one ends up.
 * Events pushed into SDL's queue are sorted by a pump, a peek or an input read into window
 * messages and buffered input, and they also update the state of the watched keys. Escape and
 * close requests become window messages, while keys and mouse events go to the input buffer, so
 * Escape appears in both. These queues and key states are shared by the whole process rather than
 * held by a window, so the fixture empties the queues before each test, and the later tests check
 * that a reset or a new first window clears them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Platform/Window/Window.h"
#include "Platform/Window/WindowNative.h"

namespace {

// Global because the window procedure is a plain function pointer and has no object to record
// into; SetUp clears it for each test.
std::vector<Platform::WindowMessage> received;

long RecordingProcedure(const Platform::WindowMessage& message) {
    received.push_back(message);
    return 7;
}

class PlatformWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The final 0 keeps a value that is already in the environment.
        setenv("QUELMARVIK_TEST_RUN", "1", 0);
        received.clear();
        window = Platform::CreateGameWindow("Window test", 0, 0, 64, 48, &RecordingProcedure);
        ASSERT_NE(nullptr, window);
        Drain();
    }

    void TearDown() override { Platform::DestroyWindow(window); }

    // Forgets what creating the window put in the queues.
    void Drain() {
        Platform::WindowMessage message;
        while (Platform::PeekWindowMessage(message)) {
        }
        Platform::InputEvent events[Platform::INPUT_BUFFER_CAPACITY];
        // One read is enough, because the buffer never holds more than its capacity.
        Platform::ReadInputEvents(events, Platform::INPUT_BUFFER_CAPACITY);
    }

    void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode key, Uint8 repeat = 0) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(Platform::GetSdlWindow(window));
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = key;
        event.key.repeat = repeat;
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative value on error.
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    void PushWindowEvent(Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(Platform::GetSdlWindow(window));
        event.window.event = what;
        ASSERT_EQ(1, SDL_PushEvent(&event));
    }

    std::vector<Platform::InputEvent> ReadInput() {
        std::vector<Platform::InputEvent> events(Platform::INPUT_BUFFER_CAPACITY);
        // The read fills the vector at full capacity and returns how many it wrote; the resize
        // then cuts off the unused tail. Reading also removes the events, so a second call finds
        // none.
        events.resize(Platform::ReadInputEvents(events.data(), events.size()));
        return events;
    }

    Platform::WindowHandle window = nullptr;
};

TEST_F(PlatformWindow, EscapeDownIsAWindowMessageEveryRepeatAndAnInputEventOnce) {
    // The two Escape downs give two window messages but one input event. With the Escape up and
    // the A down, the input buffer holds three events.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 1);
    PushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);

    Platform::WindowMessage message;
    ASSERT_TRUE(Platform::PeekWindowMessage(message));  // one a call
    EXPECT_EQ(Platform::WindowMessageKind::KEY_DOWN, message.kind);
    EXPECT_EQ(Platform::VIRTUAL_KEY_ESCAPE, message.virtualKey);
    EXPECT_EQ(window, message.window);
    // Dispatching calls the window's procedure before it returns and passes its result back, hence
    // the 7 and the one recorded message.
    EXPECT_EQ(7, Platform::DispatchWindowMessage(message));
    ASSERT_EQ(1u, received.size());
    ASSERT_TRUE(Platform::PeekWindowMessage(message));
    EXPECT_EQ(Platform::VIRTUAL_KEY_ESCAPE, message.virtualKey);
    EXPECT_FALSE(Platform::PeekWindowMessage(message));  // other keys are not window messages

    const auto input = ReadInput();
    ASSERT_EQ(3u, input.size());
    EXPECT_EQ(Platform::InputEventKind::KEY_DOWN, input[0].kind);
    EXPECT_EQ(static_cast<uint32_t>(SDL_SCANCODE_ESCAPE), input[0].scanCode);
    EXPECT_EQ(Platform::InputEventKind::KEY_UP, input[1].kind);
    EXPECT_EQ(static_cast<uint32_t>(SDL_SCANCODE_A), input[2].scanCode);
    EXPECT_TRUE(ReadInput().empty());
}

TEST_F(PlatformWindow, TheWatchedKeysFollowSpaceAndBothEnterKeys) {
    const struct {
        SDL_Scancode scancode;
        SDL_Keycode key;
        Platform::WatchedKey watched;
    } cases[] = {
        {SDL_SCANCODE_SPACE, SDLK_SPACE, Platform::WatchedKey::SPACE},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, Platform::WatchedKey::ENTER},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, Platform::WatchedKey::ENTER},
    };
    for (const auto& key : cases) {
        // Read afresh for each case, because Return and keypad Enter raise the same ENTER count.
        const uint32_t presses = Platform::GetWatchedKeyPresses(key.watched);
        PushKey(SDL_KEYDOWN, key.scancode, key.key);
        Platform::PumpWindowEvents();
        EXPECT_TRUE(Platform::IsWatchedKeyDown(key.watched)) << key.scancode;
        PushKey(SDL_KEYUP, key.scancode, key.key);
        Platform::PumpWindowEvents();
        EXPECT_FALSE(Platform::IsWatchedKeyDown(key.watched)) << key.scancode;
        EXPECT_EQ(presses + 1, Platform::GetWatchedKeyPresses(key.watched)) << key.scancode;
    }
    // A held key's repeated downs are one press.
    const uint32_t presses = Platform::GetWatchedKeyPresses(Platform::WatchedKey::SPACE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE, 1);
    PushKey(SDL_KEYUP, SDL_SCANCODE_SPACE, SDLK_SPACE);
    Platform::PumpWindowEvents();
    EXPECT_EQ(presses + 1, Platform::GetWatchedKeyPresses(Platform::WatchedKey::SPACE));
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
    Platform::PumpWindowEvents();
    EXPECT_FALSE(Platform::IsWatchedKeyDown(Platform::WatchedKey::SPACE));
    EXPECT_FALSE(Platform::IsWatchedKeyDown(Platform::WatchedKey::ENTER));
    // The pump leaves the keys for the input layer as well.
    EXPECT_EQ(9u, ReadInput().size());
}

TEST_F(PlatformWindow, MouseEventsWaitInTheInputBufferInOrder) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 5;
    motion.motion.yrel = -3;
    SDL_PushEvent(&motion);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&button);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    SDL_PushEvent(&wheel);
    Platform::WindowMessage message;
    // Mouse events give no window message, but this peek already moves them from SDL's queue to
    // the input buffer.
    EXPECT_FALSE(Platform::PeekWindowMessage(message));
    const auto input = ReadInput();
    ASSERT_EQ(3u, input.size());
    EXPECT_EQ(Platform::InputEventKind::MOUSE_MOTION, input[0].kind);
    EXPECT_EQ(5, input[0].dx);
    EXPECT_EQ(-3, input[0].dy);
    EXPECT_EQ(Platform::InputEventKind::MOUSE_BUTTON_DOWN, input[1].kind);
    // SDL numbers the right button 3; the input layer reports it as 1.
    EXPECT_EQ(1, input[1].button);
    EXPECT_EQ(Platform::InputEventKind::MOUSE_WHEEL, input[2].kind);
    EXPECT_EQ(-1, input[2].wheel);
}

TEST_F(PlatformWindow, TheInputBufferKeepsItsCapacityAndLosesWhatComesAfter) {
    // These downs carry no repeat flag, so each counts as an event of its own. The 20 beyond the
    // capacity are dropped, not held for a later read: the count is 0 after one read.
    for (size_t i = 0; i < Platform::INPUT_BUFFER_CAPACITY + 20; ++i) {
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b);
    }
    const auto input = ReadInput();
    EXPECT_EQ(Platform::INPUT_BUFFER_CAPACITY, input.size());
    EXPECT_EQ(0u, Platform::GetBufferedInputCount());
}

TEST_F(PlatformWindow, AClosedWindowOrAQuitRequestBecomesACloseMessage) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // A quit event names no window, yet its message carries the handle of the open one.
    SDL_PushEvent(&quit);
    Platform::WindowMessage message;
    ASSERT_TRUE(Platform::PeekWindowMessage(message));
    EXPECT_EQ(Platform::WindowMessageKind::CLOSE, message.kind);
    EXPECT_EQ(window, message.window);
    ASSERT_TRUE(Platform::PeekWindowMessage(message));
    EXPECT_EQ(Platform::WindowMessageKind::CLOSE, message.kind);
    EXPECT_EQ(window, message.window);
}

TEST_F(PlatformWindow, MessagesOfADestroyedWindowAreDropped) {
    Platform::WindowHandle other = Platform::CreateGameWindow("other", 0, 0, 10, 10, &RecordingProcedure);
    ASSERT_NE(nullptr, other);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(Platform::GetSdlWindow(other));
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
    Platform::WindowMessage message;
    // Without this step the close event would still sit in SDL's queue when its window goes.
    // Sorting first makes it a waiting message for that window, which destruction then has to
    // remove. A capacity of 0 takes no input.
    Platform::ReadInputEvents(nullptr, 0);  // sorts the queue into the two kinds
    Platform::DestroyWindow(other);
    // Messages for the remaining window may still come, so only the destroyed handle is ruled out.
    while (Platform::PeekWindowMessage(message)) {
        EXPECT_NE(other, message.window);
    }
}

// What waits of the keys a test pressed: Escape messages, key events in the input buffer, and
// the state of Space (held or not, and its presses). A new window's own messages do not count.
struct WaitingKeys {
    size_t escapes = 0;
    size_t keyEvents = 0;
    bool spaceDown = false;
    uint32_t spacePresses = 0;
};

// Empties both queues as it counts. The key state is read last, after the peeks and the read have
// processed everything still in SDL's queue. KEY_DOWN messages count as Escapes because other keys
// produce none.
WaitingKeys WhatWaits() {
    WaitingKeys waiting;
    Platform::WindowMessage message;
    while (Platform::PeekWindowMessage(message)) {
        waiting.escapes += message.kind == Platform::WindowMessageKind::KEY_DOWN ? 1 : 0;
    }
    std::vector<Platform::InputEvent> events(Platform::INPUT_BUFFER_CAPACITY);
    events.resize(Platform::ReadInputEvents(events.data(), events.size()));
    for (const Platform::InputEvent& event : events) {
        waiting.keyEvents += event.kind == Platform::InputEventKind::KEY_DOWN ? 1 : 0;
    }
    waiting.spaceDown = Platform::IsWatchedKeyDown(Platform::WatchedKey::SPACE);
    waiting.spacePresses = Platform::GetWatchedKeyPresses(Platform::WatchedKey::SPACE);
    return waiting;
}

class WindowEventsLeftBehind : public PlatformWindow {
protected:
    // Space held and Escape pressed, both taken from the event queue, and a key still in it.
    void LeaveEventsWaiting() {
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE);
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        Platform::PumpWindowEvents();
        // Pushed after the pump, so A stays in SDL's queue and the buffered count is 2, for Space
        // and Escape.
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
        ASSERT_TRUE(Platform::IsWatchedKeyDown(Platform::WatchedKey::SPACE));
        ASSERT_EQ(2u, Platform::GetBufferedInputCount());
    }

    static void ExpectNothingWaits() {
        const WaitingKeys waiting = WhatWaits();
        EXPECT_EQ(0u, waiting.escapes);
        EXPECT_EQ(0u, waiting.keyEvents);
        EXPECT_FALSE(waiting.spaceDown);
        // Compared with zero and not with an earlier reading: the press count itself must start
        // over.
        EXPECT_EQ(0u, waiting.spacePresses);
    }
};

TEST_F(WindowEventsLeftBehind, AResetDropsEveryWaitingEventAndLetsTheWatchedKeysGo) {
    // Left alone, this would give one Escape message, three key downs (Space, Escape and A) and
    // Space held with a press counted.
    LeaveEventsWaiting();
    Platform::ResetWindowEvents();
    ExpectNothingWaits();
    EXPECT_TRUE(received.empty());
}

// What a test leaves waiting when its last window goes does not reach the next test: the
// next first window begins with nothing.
TEST_F(WindowEventsLeftBehind, TheNextFirstWindowBeginsWithNothingTheLastOneLeft) {
    LeaveEventsWaiting();
    Platform::DestroyWindow(window);
    // Neither a reset nor a drain is called here, so the clearing has to come from destroying the
    // last window or creating the next. Storing the new handle lets TearDown destroy it.
    window = Platform::CreateGameWindow("Window test", 0, 0, 64, 48, &RecordingProcedure);
    ASSERT_NE(nullptr, window);
    ExpectNothingWaits();
}

TEST_F(PlatformWindow, PlacingSizesAndShowsTheWindowAndTheTitleChanges) {
    Platform::SetWindowVisible(window, false);
    EXPECT_FALSE(Platform::IsWindowShown(window));
    // The last argument shows the window, which was hidden just before.
    Platform::PlaceWindow(window, 0, 0, 320, 240, true);
    int width = 0;
    int height = 0;
    Platform::GetWindowSize(window, width, height);
    EXPECT_EQ(320, width);
    EXPECT_EQ(240, height);
    EXPECT_TRUE(Platform::IsWindowShown(window));
    Platform::SetWindowTitle(window, "Quelmarvik - Update Length");
    EXPECT_EQ("Quelmarvik - Update Length", Platform::GetWindowTitle(window));
}

TEST_F(PlatformWindow, AMessageBoxIsWrittenToStandardErrorAndNotShownInATestRun) {
    EXPECT_FALSE(Platform::MessageBoxesAreShown());
    testing::internal::CaptureStderr();
    Platform::ShowMessageBox("Out of video memory creating device", "Quelmarvik", window);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The title comes before the text, the reverse of the argument order.
    EXPECT_EQ("Message box: Quelmarvik: Out of video memory creating device\n", errors);
}

}  // namespace
