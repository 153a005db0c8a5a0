#include "Platform/Window/Window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "Platform/Window/WindowNative.h"

struct Platform::NativeWindow {
    SDL_Window* window = nullptr;
    WindowProcedure procedure = nullptr;
    uint32_t id = 0;
    // Set when another program took the keyboard focus, cleared when the window gets it back. A
    // window that was never told either counts as in front: headless drivers give no focus.
    bool focusLost = false;
};

namespace Platform {

namespace {

// Window messages beyond this many, waiting unanswered, are dropped: the frame loop takes one a
// frame, so only a loop that stopped taking them lets them pile up.
constexpr size_t WINDOW_MESSAGE_CAPACITY = 64;

struct WindowSystem {
    // Each window has its own allocation, so the handles given out stay valid when the vector
    // grows or closes a gap.
    std::vector<std::unique_ptr<NativeWindow>> windows;
    std::deque<WindowMessage> messages;
    std::deque<InputEvent> input;
    bool videoStarted = false;
};

WindowSystem& System() {
    static WindowSystem system;
    return system;
}

// Written by WatchKey during a pump and read from other threads, hence atomic. Press counts are
// not reset, so a reader compares two readings: 3 and later 5 means two presses in between.
std::array<std::atomic<bool>, static_cast<size_t>(WatchedKey::COUNT)> watchedKeys{};
std::array<std::atomic<uint32_t>, static_cast<size_t>(WatchedKey::COUNT)> watchedPresses{};

// Drops what the queues and the watched keys hold; SDL's own queue is left to the caller.
void ClearQueues() {
    WindowSystem& system = System();
    system.messages.clear();
    system.input.clear();
    for (std::atomic<bool>& down : watchedKeys) {
        down = false;
    }
    for (std::atomic<uint32_t>& presses : watchedPresses) {
        presses = 0;
    }
}

// Starts SDL's video (and with it events) on the first window; the process's own signal
// handlers keep SIGINT and SIGTERM.
bool StartVideo() {
    WindowSystem& system = System();
    if (system.videoStarted) {
        return true;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
        return false;
    }
    system.videoStarted = true;
    // The first window begins with nothing of what came before it.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ClearQueues();
    return true;
}

// Does nothing while a window is left. Both queues are emptied, so a window made after a restart
// does not receive events from before it.
void StopVideoWhenUnused() {
    WindowSystem& system = System();
    if (system.videoStarted && system.windows.empty()) {
        system.messages.clear();
        system.input.clear();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        system.videoStarted = false;
    }
}

// The pixel format every window is made with: the GL device draws into an offscreen frame
// buffer of its own and only copies the finished frame here, so no depth or stencil is needed.
void SetWindowPixelFormat() {
    // SDL applies these attributes to windows created afterwards, so MakeWindow sets them before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

WindowHandle MakeWindow(const std::string& title, int x, int y, int width, int height, Uint32 flags,
                        WindowProcedure procedure) {
    if (!StartVideo()) {
        return nullptr;
    }
    SetWindowPixelFormat();
    SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags | SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        // If this was to be the first window, video was started for it alone and is stopped again
        // here.
        StopVideoWhenUnused();
        return nullptr;
    }
    auto native = std::make_unique<NativeWindow>();
    native->window = window;
    native->procedure = procedure;
    native->id = SDL_GetWindowID(window);
    // Taken before the move, which leaves native null.
    NativeWindow* handle = native.get();
    System().windows.push_back(std::move(native));
    return handle;
}

// Null for an id that is not in the list, such as that of a window destroyed while its events were
// still waiting. QueueMessage drops a message without a window, so its callers pass the result on
// unchecked.
NativeWindow* FindWindow(uint32_t id) {
    for (const auto& window : System().windows) {
        if (window->id == id) {
            return window.get();
        }
    }
    return nullptr;
}

// The window a process-wide quit request goes to: the first that has a procedure.
NativeWindow* FirstGameWindow() {
    for (const auto& window : System().windows) {
        if (window->procedure != nullptr) {
            return window.get();
        }
    }
    return nullptr;
}

// When the queue is full the new message is dropped and the older ones keep their order: with 64
// waiting, the 65th is lost.
void QueueMessage(const WindowMessage& message) {
    WindowSystem& system = System();
    if (message.window != nullptr && system.messages.size() < WINDOW_MESSAGE_CAPACITY) {
        system.messages.push_back(message);
    }
}

void QueueInput(const InputEvent& event) {
    WindowSystem& system = System();
    if (system.input.size() < INPUT_BUFFER_CAPACITY) {
        system.input.push_back(event);
    }
}

// SDL counts left 1, middle 2, right 3, so right and middle change places here. The others move
// down by one: the first extra button, 4 in SDL, becomes 3.
int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return sdlButton - 1;
    }
}

// Return and the keypad's Enter share one entry. A down, two repeats and an up add one press.
void WatchKey(SDL_Scancode scanCode, bool down) {
    WatchedKey key = WatchedKey::COUNT;
    if (scanCode == SDL_SCANCODE_SPACE) {
        key = WatchedKey::SPACE;
    } else if (scanCode == SDL_SCANCODE_RETURN || scanCode == SDL_SCANCODE_KP_ENTER) {
        key = WatchedKey::ENTER;
    } else {
        return;
    }
    const auto index = static_cast<size_t>(key);
    // Held keys repeat their down events; only the first counts as a press.
    if (down && !watchedKeys[index]) {
        ++watchedPresses[index];
    }
    // Stored last, because the test above needs the state from before this event to tell a press
    // from a repeat.
    watchedKeys[index] = down;
}

void SortEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // A quit request names no window. With no game window to take it, the message is
            // dropped.
            QueueMessage({FirstGameWindow(), WindowMessageKind::CLOSE});
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                QueueMessage({FindWindow(event.window.windowID), WindowMessageKind::CLOSE});
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                       event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                if (NativeWindow* window = FindWindow(event.window.windowID)) {
                    window->focusLost = event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
                }
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // SDL reports size changes made by the program as well as by the user, so a resize
                // in PlaceWindow can come back as this message.
                WindowMessage message{FindWindow(event.window.windowID), WindowMessageKind::SIZE_CHANGED};
                message.width = event.window.data1;
                message.height = event.window.data2;
                QueueMessage(message);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            WatchKey(event.key.keysym.scancode, down);
            // Escape is matched by the symbol the keyboard layout gives, the watched keys by their
            // physical position.
            if (down && event.key.keysym.sym == SDLK_ESCAPE) {
                NativeWindow* window = FindWindow(event.key.windowID);
                // SDL gives window id 0 when none of its windows has the keyboard focus; the first
                // game window then gets the key.
                WindowMessage message{window != nullptr ? window : FirstGameWindow(), WindowMessageKind::KEY_DOWN};
                message.virtualKey = VIRTUAL_KEY_ESCAPE;
                QueueMessage(message);
            }
            if (event.key.repeat == 0) {
                InputEvent input;
                input.kind = down ? InputEventKind::KEY_DOWN : InputEventKind::KEY_UP;
                input.scanCode = static_cast<uint32_t>(event.key.keysym.scancode);
                QueueInput(input);
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            InputEvent input;
            input.kind = InputEventKind::MOUSE_MOTION;
            input.dx = event.motion.xrel;
            input.dy = event.motion.yrel;
            QueueInput(input);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            InputEvent input;
            input.kind =
                event.type == SDL_MOUSEBUTTONDOWN ? InputEventKind::MOUSE_BUTTON_DOWN : InputEventKind::MOUSE_BUTTON_UP;
            input.button = ButtonIndex(event.button.button);
            QueueInput(input);
            break;
        }
        case SDL_MOUSEWHEEL: {
            InputEvent input;
            input.kind = InputEventKind::MOUSE_WHEEL;
            // With reversed ("natural") scrolling SDL flips the sign and says so. Flipping it back
            // makes a reported -1 count as 1, so the same turn of the wheel gives the same sign
            // under either setting.
            input.wheel = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            QueueInput(input);
            break;
        }
        default:
            break;
    }
}

// Takes everything SDL has, whichever caller asked: what that caller does not want waits in its
// own queue. Without video there are no windows and nothing to read.
void PumpEvents() {
    if (!System().videoStarted) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        SortEvent(event);
    }
}

bool IsHeadlessDriver(const char* name) {
    return name != nullptr && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

bool HasText(const char* value) {
    return value != nullptr && value[0] != '\0';
}

}  // namespace

bool IsWatchedKeyDown(WatchedKey key) {
    const auto index = static_cast<size_t>(key);
    // The bounds test also covers COUNT, whose index equals the array size: it reads as not held,
    // and as 0 presses below.
    return index < watchedKeys.size() && watchedKeys[index];
}

uint32_t GetWatchedKeyPresses(WatchedKey key) {
    const auto index = static_cast<size_t>(key);
    return index < watchedPresses.size() ? watchedPresses[index].load() : 0;
}

void PumpWindowEvents() {
    PumpEvents();
}

void ResetWindowEvents() {
    if (System().videoStarted) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    ClearQueues();
}

SDL_Window* GetSdlWindow(WindowHandle window) {
    return window != nullptr ? window->window : nullptr;
}

WindowHandle CreateGameWindow(const std::string& title, int x, int y, int width, int height,
                              WindowProcedure procedure) {
    // Sizes below 1 are raised to 1, so 0 x 480 becomes 1 x 480.
    return MakeWindow(title, x, y, std::max(width, 1), std::max(height, 1), SDL_WINDOW_SHOWN, procedure);
}

WindowHandle GetGameWindow() {
    return FirstGameWindow();
}

// Having no procedure, this window is passed over by FirstGameWindow, so quit requests do not go
// to it.
WindowHandle CreateHiddenWindow() {
    return MakeWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN, nullptr);
}

void DestroyWindow(WindowHandle window) {
    if (window == nullptr) {
        return;
    }
    WindowSystem& system = System();
    // Compares addresses only, so a handle that is not in the list is turned away without being
    // read.
    const auto found = std::find_if(system.windows.begin(), system.windows.end(),
                                    [window](const auto& owned) { return owned.get() == window; });
    if (found == system.windows.end()) {
        return;
    }
    // Waiting messages hold the raw handle, so they must go before the window's entry is freed.
    system.messages.erase(std::remove_if(system.messages.begin(), system.messages.end(),
                                         [window](const WindowMessage& m) { return m.window == window; }),
                          system.messages.end());
    SDL_DestroyWindow(window->window);
    // Frees the entry that window points to, so the SDL window has to be destroyed first.
    // StopVideoWhenUnused comes after it because it looks for an empty list.
    system.windows.erase(found);
    StopVideoWhenUnused();
}

void SetWindowTitle(WindowHandle window, const std::string& title) {
    if (window != nullptr) {
        SDL_SetWindowTitle(window->window, title.c_str());
    }
}

std::string GetWindowTitle(WindowHandle window) {
    return window != nullptr ? SDL_GetWindowTitle(window->window) : "";
}

void PlaceWindow(WindowHandle window, int x, int y, int width, int height, bool topmost) {
    if (window == nullptr) {
        return;
    }
    SDL_SetWindowPosition(window->window, x, y);
    SDL_SetWindowSize(window->window, std::max(width, 1), std::max(height, 1));
    SDL_SetWindowAlwaysOnTop(window->window, topmost ? SDL_TRUE : SDL_FALSE);
    SDL_ShowWindow(window->window);
}

void ResizeWindow(WindowHandle window, int width, int height) {
    if (window != nullptr) {
        SDL_SetWindowSize(window->window, std::max(width, 1), std::max(height, 1));
    }
}

void GetWindowSize(WindowHandle window, int& width, int& height) {
    width = 0;
    height = 0;
    if (window != nullptr) {
        SDL_GetWindowSize(window->window, &width, &height);
    }
}

void SetWindowVisible(WindowHandle window, bool visible) {
    if (window == nullptr) {
        return;
    }
    if (visible) {
        SDL_ShowWindow(window->window);
    } else {
        SDL_HideWindow(window->window);
    }
}

bool IsWindowShown(WindowHandle window) {
    if (window == nullptr) {
        return false;
    }
    const Uint32 flags = SDL_GetWindowFlags(window->window);
    return (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

bool IsWindowInForeground(WindowHandle window) {
    // The focus flag changes only while events are sorted, so without this pump the answer could
    // be out of date.
    PumpEvents();
    NativeWindow* subject = window != nullptr ? window : FirstGameWindow();
    return subject != nullptr && IsWindowShown(subject) && !subject->focusLost;
}

bool SetWindowFullScreen(WindowHandle window, bool fullScreen) {
    if (window == nullptr) {
        return false;
    }
    // SDL_WINDOW_FULLSCREEN takes over the display with a video mode of its own, unlike SDL's
    // desktop full screen; 0 returns to a window. SDL answers 0 on success.
    return SDL_SetWindowFullscreen(window->window, fullScreen ? SDL_WINDOW_FULLSCREEN : 0) == 0;
}

// A call before the first window exists has no effect and is not remembered, so make a window
// first.
void HideCursorOverWindows() {
    if (System().videoStarted) {
        SDL_ShowCursor(SDL_DISABLE);
    }
}

// When nothing waits, message keeps what it held.
bool PeekWindowMessage(WindowMessage& message) {
    PumpEvents();
    WindowSystem& system = System();
    if (system.messages.empty()) {
        return false;
    }
    message = system.messages.front();
    system.messages.pop_front();
    return true;
}

// The message's window must still exist. DestroyWindow removes waiting messages, but cannot reach
// one that PeekWindowMessage has already handed out.
long DispatchWindowMessage(const WindowMessage& message) {
    if (message.window != nullptr && message.window->procedure != nullptr) {
        return message.window->procedure(message);
    }
    return DefaultWindowProcedure(message);
}

long DefaultWindowProcedure(const WindowMessage&) {
    return 0;
}

// The array needs room for capacity events. With 6 waiting and a capacity of 4, one call moves 4
// and the next moves 2, if nothing new arrives.
size_t ReadInputEvents(InputEvent* events, size_t capacity) {
    PumpEvents();
    WindowSystem& system = System();
    const size_t count = std::min(capacity, system.input.size());
    for (size_t i = 0; i < count; ++i) {
        events[i] = system.input.front();
        system.input.pop_front();
    }
    return count;
}

// Does not pump, so events still in SDL's own queue are not counted.
size_t GetBufferedInputCount() {
    return System().input.size();
}

// The environment is checked first, which works before any window exists; a variable set to an
// empty text counts as unset. The last test asks SDL for the driver actually running, which it may
// have chosen without SDL_VIDEODRIVER.
bool MessageBoxesAreShown() {
    if (HasText(std::getenv("QUELMARVIK_TEST_RUN"))) {
        return false;
    }
    if (!HasText(std::getenv("DISPLAY")) && !HasText(std::getenv("WAYLAND_DISPLAY"))) {
        return false;
    }
    if (IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER"))) {
        return false;
    }
    return !(System().videoStarted && IsHeadlessDriver(SDL_GetCurrentVideoDriver()));
}

void ShowMessageBox(const std::string& text, const std::string& caption, WindowHandle owner) {
    // Written and flushed before the box opens, because the box blocks until it is answered.
    std::fprintf(stderr, "Message box: %s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    if (MessageBoxesAreShown()) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), GetSdlWindow(owner));
    }
}

}  // namespace Platform
