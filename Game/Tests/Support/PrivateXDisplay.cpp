/*
 * Starts an Xvfb child process, points DISPLAY and SDL_VIDEODRIVER at it, and undoes both on
 * destruction. The constructor learns the display number through a pipe and changes the
 * environment only once that number has arrived, so an earlier failure leaves server at -1 and
 * both variables as they were. The destructor and ReadWindow do their work only when a server was
 * recorded. ReadWindow opens an X connection for each call and closes it again.
 */
#include "Support/PrivateXDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Long enough for a server started on a loaded machine; Xvfb is ready in well under a second.
constexpr int START_TIMEOUT_MS = 20000;

void Restore(const char* variable, bool had, const std::string& value) {
    if (had) {
        setenv(variable, value.c_str(), 1);
    } else {
        unsetenv(variable);
    }
}

// The flag tells an unset variable from one set to an empty string, which Restore has to bring
// back differently. The value is copied because a later setenv may invalidate the pointer getenv
// returned.
void Remember(const char* variable, bool& had, std::string& value) {
    const char* current = std::getenv(variable);
    had = current != nullptr;
    value = had ? current : "";
}

}  // namespace

PrivateXDisplay::PrivateXDisplay() {
    // The server picks a free display number itself and writes it to this pipe once it takes
    // connections.
    int ready[2] = {-1, -1};
    if (pipe(ready) != 0) {
        return;
    }
    // Only the read end closes on exec: the child must inherit the write end, whose descriptor
    // number it gets after -displayfd.
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    const std::string readyFd = std::to_string(ready[1]);
    const std::string screen = std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) + "x24";
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", readyFd, "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        // These pointers lead into the strings' own buffers, so arguments must stay unchanged
        // until the spawn.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a server that dies early gives end of file,
    // and the loop below stops at once instead of waiting out the timeout.
    close(ready[1]);
    if (spawned != 0) {
        close(ready[0]);
        return;
    }
    std::string number;
    pollfd waiting{ready[0], POLLIN, 0};
    // The timeout applies to each wait, not to the whole number. The bytes '9', '9' and a newline
    // make the number "99" and so the name ":99".
    while (poll(&waiting, 1, START_TIMEOUT_MS) > 0) {
        char c = 0;
        if (read(ready[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    close(ready[0]);
    if (number.empty()) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        return;
    }
    server = child;
    name = ":" + number;
    Remember("DISPLAY", hadDisplay, previousDisplay);
    Remember("SDL_VIDEODRIVER", hadDriver, previousDriver);
    setenv("DISPLAY", name.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
}

PrivateXDisplay::~PrivateXDisplay() {
    if (server <= 0) {
        return;
    }
    Restore("DISPLAY", hadDisplay, previousDisplay);
    Restore("SDL_VIDEODRIVER", hadDriver, previousDriver);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

std::vector<uint32_t> PrivateXDisplay::ReadWindow(unsigned long window, uint32_t& width, uint32_t& height) const {
    width = 0;
    height = 0;
    std::vector<uint32_t> pixels;
    if (!IsRunning()) {
        return pixels;
    }
    Display* connection = XOpenDisplay(name.c_str());
    if (connection == nullptr) {
        return pixels;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection, window, &attributes) != 0 && attributes.width > 0 && attributes.height > 0) {
        XImage* image = XGetImage(connection, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image != nullptr) {
            width = static_cast<uint32_t>(attributes.width);
            height = static_cast<uint32_t>(attributes.height);
            pixels.resize(static_cast<size_t>(width) * height);
            for (uint32_t y = 0; y < height; ++y) {
                for (uint32_t x = 0; x < width; ++x) {
                    // With a width of 1280, the pixel at x = 5, y = 2 lands at 2 * 1280 + 5 =
                    // 2565. The mask clears whatever lies above the 24 colour bits.
                    pixels[static_cast<size_t>(y) * width + x] =
                        static_cast<uint32_t>(XGetPixel(image, static_cast<int>(x), static_cast<int>(y))) & 0x00FFFFFF;
                }
            }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(connection);
    return pixels;
}
