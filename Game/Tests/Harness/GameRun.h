#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A start-up script that only reports that start-up is complete, with READY_LINE on standard
// output, and leaves the program in its frame loop. A run that sends SIGTERM on that line ends
// a program that is sure to be up, however slowly it started.
inline constexpr const char* READY_SCRIPT = "io.write('quelmarvik ready\\n') io.flush()";
inline constexpr const char* READY_LINE = "quelmarvik ready";

// How one run of the real program goes.
struct GameRunOptions {
    // When not empty, written to "Scripts/GameInitialize.lua" before the run.
    std::string startupScript;
    // More files to write first, by path relative to the working directory.
    std::map<std::string, std::string> files;
    // The run is killed after this many seconds and reported as timed out.
    double timeLimit = 60.0;
    // When zero or more, SIGTERM is sent this many seconds after the start (a slow start may
    // still be loading the program then: terminateWhenOutput with READY_LINE waits for it).
    double terminateAfter = -1.0;
    // When not empty, SIGTERM is sent as soon as standard output contains this text.
    std::string terminateWhenOutput;
    // When not null, SIGTERM is sent as soon as another thread sets the flag.
    const std::atomic<bool>* terminateWhenSet = nullptr;
    // Extra "NAME=value" entries for the program's environment.
    std::vector<std::string> environment;
};

struct GameRunResult {
    int exitCode = -1;  // the exit status; -1 when a signal ended the program
    int signal = 0;     // the signal that ended it; 0 when it exited
    bool timedOut = false;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// A working directory holding the run-time tree (a copy of "Scripts/", the shipped "Art Assets/"
// and "Code/Shaders/", empty "Code/Debug Output/" and "Screenshots/"), in which the program
// built at build/game/quelmarvik runs headless. The directory goes when the object does, unless
// QUELMARVIK_KEEP_RUNS is set in the environment.
class GameRun {
public:
    GameRun();
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    const std::filesystem::path& GetDirectory() const { return directory; }
    // Runs the program once in the directory and waits for it to end.
    GameRunResult Run(const GameRunOptions& options);

    bool HasFile(const std::string& relativePath) const;
    std::string ReadFile(const std::string& relativePath) const;
    void WriteFile(const std::string& relativePath, const std::string& text) const;

private:
    std::filesystem::path directory;  // the working directory of the runs
    std::filesystem::path logs;       // where the runs' output is kept, outside the tree
};
