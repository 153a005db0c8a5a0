/*
 * Owns the handle of the game window and sizes it from the App's saved width and height, which
 * Init and Reposition each read afresh. WndProc is static and has no window object, so it reaches
 * the App through the singleton.
 */
#include "Graphics/Windows/Window.h"

#include "System/Application.h"
#include "Utility/Singleton.h"

Window::~Window() {
    // The handle is null here when Init never ran or could not make the window.
    Platform::DestroyWindow(handle);
}

void Window::Init(const std::string& newTitle, const std::string& newClassName,
                  Platform::WindowProcedure windowProcedure) {
    Application* app = Singleton<Application>::Get();
    width = app->GetSetting(Application::WIDTHSAVED);
    height = app->GetSetting(Application::HEIGHTSAVED);
    if (initialized) {
        Platform::DestroyWindow(handle);
        handle = nullptr;
    }
    title = newTitle;
    className = newClassName;
    procedure = windowProcedure;
    // Set before the window is made, so it records that Init ran, not that it succeeded; the
    // handle tells that.
    initialized = true;
    // The window system has no window classes to register: the class name is kept with the
    // window, and the procedure goes with the window itself.
    handle = Platform::CreateGameWindow(title, 0, 0, width, height, procedure);
    if (handle == nullptr) {
        Platform::ShowMessageBox("Error", "Could not initialize window.", nullptr);
        return;
    }
    Platform::HideCursorOverWindows();
}

void Window::Reposition() {
    Application* app = Singleton<Application>::Get();
    width = app->GetSetting(Application::WIDTHSAVED);
    height = app->GetSetting(Application::HEIGHTSAVED);
    Platform::PlaceWindow(handle, 0, 0, width, height, true);
}

long Window::WndProc(const Platform::WindowMessage& message) {
    switch (message.kind) {
        case Platform::WindowMessageKind::CLOSE:
            Singleton<Application>::Get()->Quit();
            return 0;
        case Platform::WindowMessageKind::KEY_DOWN:
            if (message.virtualKey == Platform::VIRTUAL_KEY_ESCAPE) {
                Singleton<Application>::Get()->PressEscape();
            }
            // Every key-down ends here as handled, Escape or not, and does not reach the default
            // procedure.
            return 0;
        default:
            return Platform::DefaultWindowProcedure(message);
    }
}
