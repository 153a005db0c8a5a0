// The console's commands. Each takes the whole typed line and reads its argument from a fixed
// position of it: the text from position k is the line from index k to its end (empty when the
// line is shorter), the number at position k the decimal integer that text begins with (0 when
// none). Every read stays inside the line, and numbers too large for their type are held to its
// range rather than overflowing.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "Interface/Console/Console.h"
#include "Network/NetworkManager.h"
#include "Network/Server.h"
#include "Physics/Physics.h"
#include "Scripting/ScriptManager.h"
#include "System/Event/ConsoleMessages.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/DecimalText.h"
#include "Utility/Singleton.h"

namespace {

// The map every "start" hosts.
const char* const START_MAP = "vask2.qmp";
const char* const BAD_SCRIPT_LINE = "Bad Script, Execution Failed";

// "res": at most this many characters of each number are read.
constexpr size_t RESOLUTION_DIGITS = 7;
// "set": the room kept for a key and for a value; longer ones are cut.
constexpr size_t SERVER_KEY_LENGTH = 35;
constexpr size_t SERVER_VALUE_LENGTH = 263;
const char* const SERVER_KEY_PREFIX = "sv";
// "refresh" sends this byte, which its receiver does not read.
constexpr uint8_t REFRESH_VALUE = 97;
// "start" with 0 hosts an Internet game, with 1 a LAN game, with anything else a local one.
constexpr int START_INTERNET = 0;
constexpr int START_LAN = 1;

// The position of each command's argument: just after the word and its blank.
constexpr size_t RES_ARGUMENT = 4;
constexpr size_t WINDOWED_FLAG = 9;
constexpr size_t MAP_ARGUMENT = 4;
constexpr size_t DISP_ARGUMENT = 5;
constexpr size_t FOV_ARGUMENT = 4;
constexpr size_t WIREFRAME_FLAG = 10;
constexpr size_t START_ARGUMENT = 6;
constexpr size_t CLOSE_ARGUMENT = 6;
constexpr size_t SET_ARGUMENT = 4;
constexpr size_t JOIN_ARGUMENT = 5;
constexpr size_t CHAT_ARGUMENT = 5;
// "collision-draw" holds its "d" there, so it reads 0.
constexpr size_t COLLISION_ARGUMENT = 10;
constexpr size_t NOCLIP_ARGUMENT = 7;
constexpr size_t SCRIPT_ARGUMENT = 6;

std::string TextFrom(const std::string& line, size_t position) {
    return position < line.size() ? line.substr(position) : std::string();
}

int NumberAt(const std::string& line, size_t position) {
    return LeadingInteger(TextFrom(line, position));
}

// The decimal number (with fraction, as atof reads it) a text begins with, as a float: beyond
// the float range it becomes an infinity, which the receiver refuses like any angle out of range.
float DecimalAt(const std::string& line, size_t position) {
    const std::string text = TextFrom(line, position);
    const double value = std::strtod(text.c_str(), nullptr);
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// A flag that is set unless the character at the position is "0"; a line too short for it
// gives the flag set.
uint8_t FlagAt(const std::string& line, size_t position) {
    return position < line.size() && line[position] == '0' ? 0 : 1;
}

bool IsResolutionSeparator(char c) {
    return c == ' ' || c == 'x' || c == 'X' || c == '-';
}

// "res W x H": the width is what stands before the first separator, the height what follows it
// with any further separators left out; each keeps at most its first seven characters.
void ReadResolution(const std::string& line, int& width, int& height) {
    const std::string text = TextFrom(line, RES_ARGUMENT);
    std::string widthText;
    std::string heightText;
    size_t i = 0;
    for (; i < text.size() && !IsResolutionSeparator(text[i]); ++i) {
        if (widthText.size() < RESOLUTION_DIGITS) {
            widthText.push_back(text[i]);
        }
    }
    for (++i; i < text.size(); ++i) {
        if (!IsResolutionSeparator(text[i]) && heightText.size() < RESOLUTION_DIGITS) {
            heightText.push_back(text[i]);
        }
    }
    width = LeadingInteger(widthText);
    height = LeadingInteger(heightText);
}

bool ThisProgramHosts() {
    NetworkManager* network = Singleton<NetworkManager>::Find();
    Server* server = Singleton<Server>::Find();
    return network != nullptr && network->IsHosting() && server != nullptr;
}

DebugOutput* Output() {
    return Singleton<DebugOutput>::Get();
}

}  // namespace

const Console::CommandEntry Console::COMMANDS[COMMAND_COUNT] = {
    {"res", &Console::CmdRes},
    {"windowed", &Console::CmdWindowed},
    {"map", &Console::CmdMap},
    {"disp", &Console::CmdDisp},
    {"fov", &Console::CmdFov},
    {"wireframe", &Console::CmdWireframe},
    {"refresh", &Console::CmdRefresh},
    {"start", &Console::CmdStart},
    {"close", &Console::CmdClose},
    {"set", &Console::CmdSet},
    {"join", &Console::CmdJoin},
    {"ping", &Console::CmdPing},
    {"chat", &Console::CmdChat},
    {"serverlist", &Console::CmdServerList},
    {"collision", &Console::CmdCollision},
    {"collision-draw", &Console::CmdCollision},
    {"noclip", &Console::CmdNoclip},
    {"script", &Console::CmdScript},
    {"pause", &Console::CmdPause},
    {"lan_start", &Console::CmdLanStart},
    {"lan_join", &Console::CmdLanJoin},
    {"help", &Console::CmdHelp},
    {"?", &Console::CmdHelp},
};

void Console::CmdRes(const std::string& line) {
    int width = 0;
    int height = 0;
    ReadResolution(line, width, height);
    ResolutionMessage message(width, height);
    Post(message, MSG_SET_RESOLUTION);
}

void Console::CmdWindowed(const std::string& line) {
    FlagMessage message(FlagAt(line, WINDOWED_FLAG));
    Post(message, MSG_SET_WINDOWED);
}

void Console::CmdMap(const std::string& line) {
    StringMessage message(TextFrom(line, MAP_ARGUMENT));
    Post(message, MSG_LOAD_MAP);
}

void Console::CmdDisp(const std::string& line) {
    ValueMessage message(NumberAt(line, DISP_ARGUMENT));
    Post(message, MSG_SET_DISPLAY_MODE);
}

void Console::CmdFov(const std::string& line) {
    FovMessage message(DecimalAt(line, FOV_ARGUMENT));
    Post(message, MSG_SET_FOV);
}

void Console::CmdWireframe(const std::string& line) {
    FlagMessage message(FlagAt(line, WIREFRAME_FLAG));
    Post(message, MSG_TOGGLE_WIREFRAME);
}

void Console::CmdRefresh(const std::string&) {
    RefreshMessage message(REFRESH_VALUE);
    Post(message, MSG_REFRESH_SERVER_LIST);
}

void Console::CmdStart(const std::string& line) {
    const int kind = NumberAt(line, START_ARGUMENT);
    StringMessage message(START_MAP);
    Post(message, kind == START_INTERNET ? MSG_HOST_INTERNET : kind == START_LAN ? MSG_HOST_LAN : MSG_HOST_LOCAL);
}

void Console::CmdClose(const std::string& line) {
    ValueMessage message(NumberAt(line, CLOSE_ARGUMENT));
    Post(message, MSG_CLOSE_GAME);
}

void Console::CmdSet(const std::string& line) {
    const std::string text = TextFrom(line, SET_ARGUMENT);
    if (text.compare(0, std::char_traits<char>::length(SERVER_KEY_PREFIX), SERVER_KEY_PREFIX) != 0) {
        return;
    }
    const size_t blank = text.find(' ');
    std::string key = text.substr(0, blank);
    std::string value = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    key.resize(std::min(key.size(), SERVER_KEY_LENGTH));
    value.resize(std::min(value.size(), SERVER_VALUE_LENGTH));
    ServerValueMessage message(key, value);
    Post(message, MSG_SET_SERVER_VALUE);
}

void Console::CmdJoin(const std::string& line) {
    ValueMessage message(NumberAt(line, JOIN_ARGUMENT));
    Post(message, MSG_JOIN_INTERNET_SERVER);
}

void Console::CmdPing(const std::string&) {
    ValueMessage message(1);
    Post(message, MSG_PING);
}

void Console::CmdChat(const std::string& line) {
    StringMessage message(TextFrom(line, CHAT_ARGUMENT));
    Post(message, MSG_CHAT);
}

void Console::CmdServerList(const std::string&) {
    ValueMessage message(0);
    Post(message, MSG_REFRESH_SERVER_LIST);
}

void Console::CmdCollision(const std::string& line) {
    ValueMessage message(NumberAt(line, COLLISION_ARGUMENT));
    Post(message, MSG_SET_COLLISION_DRAW);
}

void Console::CmdNoclip(const std::string& line) {
    if (ThisProgramHosts()) {
        Server* server = Singleton<Server>::Get();
        server->SetNoClip(!server->IsNoClip());
        Output()->ConsolePrint(server->IsNoClip() ? "noclip On" : "noclip Off");
    }
    ValueMessage message(NumberAt(line, NOCLIP_ARGUMENT));
    Post(message, MSG_NOCLIP);
}

// The player's own typed text runs as Lua: that is the command's purpose. Only lines typed into
// the console reach it; nothing the network delivers is ever executed.
void Console::CmdScript(const std::string& line) {
    ScriptManager* scripts = Singleton<ScriptManager>::Find();
    const bool ran = scripts != nullptr && scripts->RunString(TextFrom(line, SCRIPT_ARGUMENT));
    if (!ran) {
        Print(BAD_SCRIPT_LINE);
    }
}

void Console::CmdPause(const std::string&) {
    if (!ThisProgramHosts() || !Singleton<Server>::Get()->IsRunning() || Singleton<Physics>::Find() == nullptr) {
        return;
    }
    Physics* physics = Singleton<Physics>::Get();
    physics->SetPaused(!physics->IsPaused());
    Output()->ConsolePrint(physics->IsPaused() ? "Game Paused" : "Game Unpaused");
}

void Console::CmdLanStart(const std::string& line) {
    StringMessage message(line);
    Post(message, MSG_HOST_LAN);
}

void Console::CmdLanJoin(const std::string&) {
    ValueMessage message(0);
    Post(message, MSG_JOIN_LAN_SERVER);
}

void Console::CmdHelp(const std::string&) {
    for (const std::string& word : GetCommandWords()) {
        Print(word);
    }
}
