/*
 * Formats printf-style text in a stack buffer and sends it to a channel's file or to the debug
 * console. A channel has to be opened first, because a write to an unknown name, or to one whose
 * file did not open, is dropped. Console text needs no opening: it goes to the provided console,
 * or to standard output when there is none.
 */
#include "Utility/DebugOutput.h"

#include <cstdarg>
#include <cstdio>

#include "Platform/Path/Path.h"
#include "Utility/Singleton.h"

namespace {

const char* const LOG_DIRECTORY = "Code\\Debug Output\\";

}  // namespace

DebugOutput::~DebugOutput() {
    CloseAll();
}

void DebugOutput::OpenLog(const std::string& channel, const std::string& fileName) {
    if (!enabled || channels.count(channel) != 0) {
        return;
    }
    const std::string path = Platform::NativePath(std::string(LOG_DIRECTORY) + fileName);
    channels[channel] = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
}

void DebugOutput::Write(const std::string& channel, const char* format, ...) {
    if (!enabled) {
        return;
    }
    const auto found = channels.find(channel);
    if (found == channels.end() || !found->second || !found->second->is_open()) {
        return;
    }
    char buffer[LOG_BUFFER_SIZE];
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (length < 0) {
        return;
    }
    // vsnprintf returns the length the whole text would have had, so 1500 formatted characters are
    // held here to the 1023 that lie in the buffer.
    const size_t kept = std::min(static_cast<size_t>(length), sizeof(buffer) - 1);
    found->second->write(buffer, static_cast<std::streamsize>(kept));
    // Flushing each write keeps text from waiting in the stream's buffer, where a crash would lose
    // it.
    found->second->flush();
}

void DebugOutput::ConsolePrint(const char* format, ...) {
    char buffer[CONSOLE_BUFFER_SIZE];
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (length < 0) {
        return;
    }
    ConsoleLine(buffer);
}

void DebugOutput::ConsoleLine(const std::string& line) {
    if (ConsolePrinter* console = Singleton<ConsolePrinter>::Find()) {
        console->Print(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void DebugOutput::CloseAll() {
    channels.clear();
}
