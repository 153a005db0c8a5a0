#pragma once

#include <deque>
#include <string>

// The printed lines of the debug console, oldest first, with the box's slide state.
class ConsoleOutputBox {
public:
    enum State { OPENING = 0, OPEN = 1, CLOSING = 2, CLOSED = 3 };

    virtual ~ConsoleOutputBox() = default;
    virtual void Update() {}
    virtual void Render() {}

    // Appends a line, forgetting the oldest beyond the maximum. Each line is also written to
    // standard output, so a run without a visible console still shows what it printed.
    void Print(const std::string& line);

    const std::deque<std::string>& GetLines() const { return lines; }
    int GetState() const { return state; }
    void SetState(int value) { state = value; }

protected:
    int state = CLOSED;
    std::deque<std::string> lines;
    int maximumLines = 50;
};

// The debug console of the Interface.
class Console : public ConsoleOutputBox {};
