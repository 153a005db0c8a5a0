/*
 * Runs the game as a child process in a temporary directory and collects its exit code or signal
 * and everything it printed. The constructor lays out the directory, with the scripts copied and
 * the art and shaders linked; Run adds the files of the options, forks, and polls until the child
 * ends, is told to stop or runs out of time. The directory lasts as long as the object, so a
 * further Run sees the files the earlier one left, while the logs are written anew. The destructor
 * removes both directories.
 */
#include "Harness/GameRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A missing target is skipped without a word. The parent directory has to exist before the link
// can be made in it.
void LinkIfPresent(const fs::path& target, const fs::path& link) {
    if (fs::exists(target)) {
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(target, link);
    }
}

// The environment of a headless run: no display, no sound device, no message boxes.
std::vector<std::string> RunEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test. ASAN_OPTIONS is dropped here because it is put back in extended form below.
        if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            text.rfind("ASAN_OPTIONS=", 0) != 0) {
            entries.push_back(text);
        }
    }
    // The program loads the video and sound drivers, which leave allocations in modules they
    // unload: leak checking is off for it, the address and undefined-behaviour checks stay on.
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    // Options the caller had are kept and the leak setting goes last, so it wins over an earlier
    // one: "a=1" becomes "a=1:detect_leaks=0".
    entries.push_back(std::string("ASAN_OPTIONS=") + (asanOptions != nullptr ? std::string(asanOptions) + ":" : "") +
                      "detect_leaks=0");
    entries.push_back("QUELMARVIK_TEST_RUN=1");
    entries.push_back("SDL_VIDEODRIVER=offscreen");
    entries.push_back("SDL_AUDIODRIVER=dummy");
    // A caller who has configured OpenAL keeps that choice.
    if (std::getenv("ALSOFT_DRIVERS") == nullptr && std::getenv("ALSOFT_CONF") == nullptr) {
        entries.push_back("ALSOFT_DRIVERS=null");
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

}  // namespace

GameRun::GameRun()
    : directory(MakeTemporaryDirectory("quelmarvik-run")), logs(MakeTemporaryDirectory("quelmarvik-run-logs")) {
    const fs::path game = GameDirectory();
    if (fs::exists(game / "Scripts")) {
        // Copied and not linked, because Run writes Scripts/GameInitialize.lua; through a link it
        // would overwrite the game's own script.
        fs::copy(game / "Scripts", directory / "Scripts", fs::copy_options::recursive);
    } else {
        fs::create_directories(directory / "Scripts");
    }
    LinkIfPresent(game / "Art Assets", directory / "Art Assets");
    LinkIfPresent(game / "Code" / "Shaders", directory / "Code" / "Shaders");
    fs::create_directories(directory / "Code" / "Debug Output");
    fs::create_directories(directory / "Screenshots");
}

GameRun::~GameRun() {
    // Setting this variable, to whatever value, keeps the directories for a look after the run.
    if (std::getenv("QUELMARVIK_KEEP_RUNS") == nullptr) {
        // With an error code remove_all reports failures without throwing, which a destructor
        // mustn't do. It removes the links themselves and leaves the art and shaders they point
        // to.
        std::error_code ignored;
        fs::remove_all(directory, ignored);
        fs::remove_all(logs, ignored);
    }
}

bool GameRun::HasFile(const std::string& relativePath) const {
    return fs::exists(directory / relativePath);
}

std::string GameRun::ReadFile(const std::string& relativePath) const {
    return ReadTextFile(directory / relativePath);
}

void GameRun::WriteFile(const std::string& relativePath, const std::string& text) const {
    WriteTextFile(directory / relativePath, text);
}

GameRunResult GameRun::Run(const GameRunOptions& options) {
    if (!options.startupScript.empty()) {
        WriteFile("Scripts/GameInitialize.lua", options.startupScript);
    }
    // Written after the startup script, so an entry for the same path replaces it.
    for (const auto& [path, text] : options.files) {
        WriteFile(path, text);
    }
    // The child changes directory before it starts the program, so a path relative to the test's
    // own directory wouldn't be found.
    const fs::path program = GameDirectory() / "quelmarvik";
    const fs::path outputPath = logs / "stdout.txt";
    const fs::path errorPath = logs / "stderr.txt";
    std::vector<std::string> environment = RunEnvironment(options.environment);
    std::vector<char*> environmentPointers;
    // The pointers lead into the strings of the vector above, which must stay alive and unchanged
    // until execve. The list ends with a null pointer, as execve requires.
    for (std::string& entry : environment) {
        environmentPointers.push_back(entry.data());
    }
    environmentPointers.push_back(nullptr);

    GameRunResult result;
    const pid_t child = fork();
    if (child < 0) {
        result.errors = "fork failed";
        return result;
    }
    if (child == 0) {
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(directory.c_str()) != 0) {
            // _exit, unlike exit, doesn't flush the output buffers or run the exit handlers copied
            // from the test process. A program that can't be started ends with the same code 127.
            _exit(127);
        }
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        const int in = open("/dev/null", O_RDONLY);
        // Reads from standard input meet the end of the file at once instead of waiting on a
        // terminal.
        if (in >= 0) {
            dup2(in, STDIN_FILENO);
        }
        char* arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        execve(program.c_str(), arguments, environmentPointers.data());
        _exit(127);
    }

    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    bool terminated = false;
    int status = 0;
    while (true) {
        // WNOHANG makes this return 0 at once while the child is still running.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        if (elapsed > options.timeLimit) {
            // SIGKILL can't be caught or ignored, so the blocking wait that follows comes back
            // soon. It also fills in the status, so a timed-out run reports the signal as well.
            // The limit goes on counting after a SIGTERM.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            result.timedOut = true;
            break;
        }
        // SIGTERM is sent once at most; after that the loop waits for the exit or the time limit.
        if (!terminated) {
            const bool timeToStop = options.terminateAfter >= 0.0 && elapsed >= options.terminateAfter;
            // The log is read in full on each round. An empty text has to be ruled out first,
            // since searching for it would succeed at once.
            const bool outputSeen = !options.terminateWhenOutput.empty() &&
                                    ReadTextFile(outputPath).find(options.terminateWhenOutput) != std::string::npos;
            const bool told = options.terminateWhenSet != nullptr && options.terminateWhenSet->load();
            if (timeToStop || outputSeen || told) {
                kill(child, SIGTERM);
                terminated = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Either the exit code or the signal is set, and the other keeps its initial value.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    // Read after the child has ended, so all it wrote itself is in the files.
    result.output = ReadTextFile(outputPath);
    result.errors = ReadTextFile(errorPath);
    return result;
}
