#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

// The console lines the code under test prints, for tests below the front end: the program's
// console for the object's life. Lines may come from the loading screen's thread too.
class ConsoleRecorder : public ConsolePrinter {
public:
    ConsoleRecorder() { Singleton<ConsolePrinter>::Provide(this); }
    ~ConsoleRecorder() { Singleton<ConsolePrinter>::Withdraw(this); }
    ConsoleRecorder(const ConsoleRecorder&) = delete;
    ConsoleRecorder& operator=(const ConsoleRecorder&) = delete;

    void Print(const std::string& line) override {
        const std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }

    std::vector<std::string> GetLines() const {
        const std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    std::string GetLastLine() const {
        const std::lock_guard<std::mutex> lock(mutex);
        return lines.empty() ? std::string() : lines.back();
    }
    size_t GetCount() const {
        const std::lock_guard<std::mutex> lock(mutex);
        return lines.size();
    }
    size_t CountLine(const std::string& line) const {
        const std::lock_guard<std::mutex> lock(mutex);
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }
    bool Has(const std::string& line) const { return CountLine(line) != 0; }

private:
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};
