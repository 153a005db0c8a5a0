#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The program's top-level windows over SDL: creation, placement, title, the hidden cursor and
// the message boxes; and the process's one event queue, split in two on every pump:
//
//  - window messages (a close request, the Escape key going down, a size change) wait for the
//    frame loop, which takes at most one per frame (PeekWindowMessage) and hands it to the
//    procedure of its window (DispatchWindowMessage);
//  - keyboard and mouse events wait in the input buffer, oldest first, until the input layer
//    (Platform/InputDevice) takes them with ReadInputEvents. They are buffered whatever the
//    frame loop does with window messages, so input never waits behind them. A key held down
//    gives one KEY_DOWN event here (no repeats), while its repeats do reach the window as
//    messages, as a window system reports a held key.
//
// Main thread only.
namespace Platform {

struct NativeWindow;
using WindowHandle = NativeWindow*;

enum class WindowMessageKind {
    CLOSE,         // the user or the window manager asks to close the window
    KEY_DOWN,      // a key went down or repeated; only Escape is reported
    SIZE_CHANGED,  // the window's client area has a new size
};

// The virtual key of Escape, as a KEY_DOWN message carries it.
constexpr uint32_t VIRTUAL_KEY_ESCAPE = 0x1B;

struct WindowMessage {
    WindowHandle window = nullptr;
    WindowMessageKind kind = WindowMessageKind::CLOSE;
    uint32_t virtualKey = 0;  // KEY_DOWN
    int width = 0;            // SIZE_CHANGED
    int height = 0;
};

// Handles one message for a window; what it returns is the message's result.
using WindowProcedure = long (*)(const WindowMessage& message);

// A visible window at (x, y) with a client area of width x height, ready for GL drawing, whose
// messages go to the procedure. Null when the window system cannot make one.
WindowHandle CreateGameWindow(const std::string& title, int x, int y, int width, int height, WindowProcedure procedure);
// The first game window made and not yet destroyed; null while there is none.
WindowHandle GetGameWindow();
// A hidden 1 x 1 window that a GL context can be bound to when it must not draw to the screen.
WindowHandle CreateHiddenWindow();
// Destroys the window and forgets the messages still waiting for it; null does nothing.
void DestroyWindow(WindowHandle window);

void SetWindowTitle(WindowHandle window, const std::string& title);
std::string GetWindowTitle(WindowHandle window);
// Moves and sizes the window, optionally keeps it above the others, and shows it.
void PlaceWindow(WindowHandle window, int x, int y, int width, int height, bool topmost);
// Asks for a new client area size and nothing else.
void ResizeWindow(WindowHandle window, int width, int height);
// The size of the client area in window units (0 x 0 for null).
void GetWindowSize(WindowHandle window, int& width, int& height);
void SetWindowVisible(WindowHandle window, bool visible);
// False while the window is hidden or minimised.
bool IsWindowShown(WindowHandle window);
// Drains the event queue, then tells whether the window (null: the first window that has a
// procedure) is shown and has not lost the keyboard focus to another program.
bool IsWindowInForeground(WindowHandle window);
// Full screen at the window's size (the display's closest mode), or back to a window. True when
// the window system took the request, which is not to say that the display carried it out.
bool SetWindowFullScreen(WindowHandle window, bool fullScreen);
// The mouse cursor disappears whenever it is over one of the program's windows.
void HideCursorOverWindows();

// Drains the event queue, then takes the oldest waiting window message. False when none waits.
bool PeekWindowMessage(WindowMessage& message);
// Runs the procedure of the message's window (the default procedure when it has none).
long DispatchWindowMessage(const WindowMessage& message);
// What a window does with a message its procedure passes on: nothing.
long DefaultWindowProcedure(const WindowMessage& message);

// Keyboard and mouse events for the input layer.
enum class InputEventKind { KEY_DOWN, KEY_UP, MOUSE_MOTION, MOUSE_BUTTON_DOWN, MOUSE_BUTTON_UP, MOUSE_WHEEL };

struct InputEvent {
    InputEventKind kind = InputEventKind::KEY_DOWN;
    uint32_t scanCode = 0;  // keys: the SDL scancode (USB usage); the input layer maps it
    int button = 0;         // buttons: 0 left, 1 right, 2 middle, 3 and up the others
    int dx = 0;             // motion, relative
    int dy = 0;
    int wheel = 0;  // wheel notches, positive away from the user
};

// The buffer keeps at most this many events; later ones are lost until it is read.
constexpr size_t INPUT_BUFFER_CAPACITY = 512;

// Keys whose state a worker thread may read while the main thread is busy elsewhere (the intro
// loading screen's skip keys): the state as of the main thread's last drain of the event queue.
enum class WatchedKey { SPACE, ENTER, COUNT };
// Any thread.
bool IsWatchedKeyDown(WatchedKey key);
// How many times the key has gone down so far (any thread). A tap whose press and release reach
// one drain of the queue leaves the key up but still counts.
uint32_t GetWatchedKeyPresses(WatchedKey key);
// Main thread: drains the event queue into the window messages and the input buffer, as every
// operation here that reads events does. A main thread that runs no frame loop for a while
// calls it to keep the watched keys current.
void PumpWindowEvents();

// Drops every event not yet handled: those waiting in the event queue, the window messages, the
// buffered input, and the watched keys' state and presses (all up, none counted). The program
// does it as it begins, and the window system when its first window is made (after the last
// one of an earlier test went), so that no event of an earlier program or test reaches a later
// one.
void ResetWindowEvents();

// Drains the event queue, then moves up to capacity buffered input events, oldest first, into
// events. Returns how many it moved.
size_t ReadInputEvents(InputEvent* events, size_t capacity);
size_t GetBufferedInputCount();

// A blocking notice with an OK button. The text is always written to standard error too, and
// the box is only shown where someone can answer it: never with no display, on the offscreen
// driver, or in a test run (QUELMARVIK_TEST_RUN set).
void ShowMessageBox(const std::string& text, const std::string& caption, WindowHandle owner);
bool MessageBoxesAreShown();

}  // namespace Platform
