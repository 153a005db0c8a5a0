#include "Interface/Console/Console.h"

#include <cstdio>

void ConsoleOutputBox::Print(const std::string& line) {
    lines.push_back(line);
    while (static_cast<int>(lines.size()) > maximumLines) {
        lines.pop_front();
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}
