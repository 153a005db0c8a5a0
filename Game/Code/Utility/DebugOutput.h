#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <string>

// Where console lines go: the debug console implements it and provides itself as
// Singleton<ConsolePrinter> while it exists.
class ConsolePrinter {
public:
    virtual void Print(const std::string& line) = 0;

protected:
    ~ConsolePrinter() = default;
};

// Named log channels, each a text file under "Code\Debug Output\", written printf-style with no
// levels or time stamps; and a printf-style shortcut that adds a line to the debug console.
class DebugOutput {
public:
    static constexpr size_t LOG_BUFFER_SIZE = 1024;     // a write keeps at most 1023 characters
    static constexpr size_t CONSOLE_BUFFER_SIZE = 260;  // a console line keeps at most 259

    ~DebugOutput();

    // Opens (truncating) the channel's file unless the channel already has a stream. A file that
    // cannot be opened still gives the channel a stream, one that is not open and skips writes.
    void OpenLog(const std::string& channel, const std::string& fileName);
    // Formats into the channel's file; no line end is added.
    void Write(const std::string& channel, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Formats one line onto the debug console.
    void ConsolePrint(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Puts the line onto the debug console as it is. Without a console it only goes to
    // standard output, as every console line also does.
    void ConsoleLine(const std::string& line);
    // Closes every file and forgets every channel.
    void CloseAll();

private:
    std::map<std::string, std::unique_ptr<std::ofstream>> channels;
    bool enabled = true;
};
