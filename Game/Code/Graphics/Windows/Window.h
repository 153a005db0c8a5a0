#pragma once

#include <string>

#include "Platform/Window/Window.h"

// The program's one top-level window, made by the Graphics start. Its procedure holds the
// window side of the quit rule: each Escape key-down counts a press (the App quits at the
// second unacknowledged one), and closing the window ends the program as "KillGame" does.
// The mouse cursor is hidden over it.
class Window {
public:
    Window() = default;
    // Destroys the system window with the object that made it.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Makes the window at (0, 0), WIDTHSAVED x HEIGHTSAVED. A second call replaces the window.
    // When the window system cannot make one, a message box says so and start-up goes on.
    void Init(const std::string& title, const std::string& className, Platform::WindowProcedure procedure);
    // At (0, 0), topmost, WIDTHSAVED x HEIGHTSAVED, shown (after a resolution change).
    void Reposition();
    Platform::WindowHandle GetHandle() const { return handle; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    const std::string& GetTitle() const { return title; }
    const std::string& GetClassName() const { return className; }

    static long WndProc(const Platform::WindowMessage& message);

private:
    Platform::WindowHandle handle = nullptr;
    int width = 0;
    int height = 0;
    std::string title;
    std::string className;
    bool initialized = false;
    Platform::WindowProcedure procedure = nullptr;
};
