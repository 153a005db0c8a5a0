#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Math/Math.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageListener.h"

// The printed lines of the debug console, oldest first, with the box's slide state. The box
// belongs to the thread that made it (the main thread); a line printed on another thread (the
// loading screen's) waits in a hand-over list until that thread next updates or prints, so the
// lines are only ever touched by one thread and never number more than the maximum.
class ConsoleOutputBox {
public:
    enum State { OPENING = 0, OPEN = 1, CLOSING = 2, CLOSED = 3 };
    static constexpr int MAXIMUM_LINES = 50;

    ConsoleOutputBox();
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
    // Moves the lines other threads printed into the box; the owning thread only.
    void TakeHandedOverLines();

    int state = CLOSED;
    std::deque<std::string> lines;
    int maximumLines = MAXIMUM_LINES;

private:
    void Append(std::deque<std::string>& into, const std::string& line) const;

    std::thread::id owner;
    std::mutex handOverMutex;
    std::deque<std::string> handedOver;
};

// Where the console box stands, in 1280 x 960 layout units.
struct ConsoleRectangle {
    Vector3 topLeft;
    Vector3 bottomRight;
};

// The debug console of the Interface: the grave-accent key slides it open and closed; while it
// is open, typed characters edit the input line and Enter runs the line's command. Commands
// post their requests on the App's bus through the console's own listener (ConsoleCommands.cpp).
class Console : public MessageListener, public ConsoleOutputBox {
public:
    using Command = void (Console::*)(const std::string& line);

    static constexpr uint32_t GRAVE_SCAN_CODE = 0x29;
    static constexpr uint32_t LEFT_SHIFT_SCAN_CODE = 0x2A;
    static constexpr uint32_t RIGHT_SHIFT_SCAN_CODE = 0x36;
    static constexpr uint32_t CAPS_LOCK_SCAN_CODE = 0x3A;
    static constexpr uint32_t LINE_FEED = 10;
    static constexpr uint32_t CARRIAGE_RETURN = 13;  // what the Backspace key types
    static constexpr int COMMAND_COUNT = 23;

    // Closed, with the command table filled and the key handlers bound.
    Console();
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The layout the Interface gives: where the box stands open and closed, its tint and the
    // seconds a slide takes. Activates the box's texture "debugConsole".
    void Setup(const ConsoleRectangle& open, const ConsoleRectangle& closed, Color color, float slideTime);
    // Once a frame: the queued keys, then the slide by the App's frame time.
    void Update() override;
    // The slide's step by a frame of the given seconds (the part of Update after the keys).
    void Advance(float frameTime);
    // Draws the box and its text, unless it is closed.
    void Render() override;

    // Starts sliding the other way, from where the slide is.
    void Toggle();
    void OnKeyDown(const Message& message);
    void OnKeyUp(const Message& message);
    // A typed character: taken only while the box is open.
    void OnCharacter(uint32_t character);
    // Runs the command named by the line's first word with the whole line; an unknown word
    // does nothing.
    void Execute(const std::string& line);
    // Enters a word into the table; a later registration of the word replaces the earlier.
    void RegisterCommand(const std::string& word, Command operation);

    float GetProgress() const { return progress; }
    float GetElapsed() const { return elapsed; }
    const std::string& GetInputLine() const { return inputLine; }
    bool IsShift() const { return shift; }
    Color GetColor() const { return color; }
    const ConsoleRectangle& GetOpenRectangle() const { return openRectangle; }
    const ConsoleRectangle& GetClosedRectangle() const { return closedRectangle; }
    // The rectangle the box covers now, between the closed and the open one.
    ConsoleRectangle GetCurrentRectangle() const;
    // The words of the command table, in its (byte) order.
    std::vector<std::string> GetCommandWords() const;

private:
    using StateOperation = void (Console::*)();
    struct CommandEntry {
        const char* word;
        Command operation;
    };
    static const CommandEntry COMMANDS[COMMAND_COUNT];
    static const StateOperation STATE_OPERATIONS[4];

    void WhileOpening();
    void WhileOpen();
    void WhileClosing();
    void WhileClosed();

    // Sets the id and posts the message on the App's bus.
    void Post(Message& message, int id);

    // The commands (ConsoleCommands.cpp); each reads its arguments from the whole line.
    void CmdRes(const std::string& line);
    void CmdWindowed(const std::string& line);
    void CmdMap(const std::string& line);
    void CmdDisp(const std::string& line);
    void CmdFov(const std::string& line);
    void CmdWireframe(const std::string& line);
    void CmdRefresh(const std::string& line);
    void CmdStart(const std::string& line);
    void CmdClose(const std::string& line);
    void CmdSet(const std::string& line);
    void CmdJoin(const std::string& line);
    void CmdPing(const std::string& line);
    void CmdChat(const std::string& line);
    void CmdServerList(const std::string& line);
    void CmdCollision(const std::string& line);
    void CmdNoclip(const std::string& line);
    void CmdScript(const std::string& line);
    void CmdPause(const std::string& line);
    void CmdLanStart(const std::string& line);
    void CmdLanJoin(const std::string& line);
    void CmdHelp(const std::string& line);

    ConsoleRectangle openRectangle;
    ConsoleRectangle closedRectangle;
    Color color = 0;
    float slideTime = 1.0f;
    float progress = 0.0f;
    float elapsed = 0.0f;
    std::string inputLine;
    bool shift = false;
    std::map<std::string, Command> commandTable;
    BoundHandlers<Console> keyHandlers{*this, *this};
};
