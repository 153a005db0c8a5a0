// The console's commands: each typed line, well formed or hostile, turned into the one message
// it posts (or none), and the commands that act at once: help, script, noclip and pause.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Interface/Interface.h"
#include "Network/NetworkManager.h"
#include "Network/Server.h"
#include "Physics/Physics.h"
#include "Scripting/ScriptManager.h"
#include "Support/AppCore.h"
#include "Support/HostedServer.h"
#include "Support/MessageRecorder.h"
#include "Support/TestSupport.h"
#include "System/Event/ConsoleMessages.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

// Every id a command may post.
std::vector<int> CommandIds() {
    std::vector<int> ids;
    for (int id = MSG_SET_RESOLUTION; id <= MSG_NOCLIP; ++id) {
        if (id < MSG_GUI_CURSOR || id > MSG_GUI_TEXTFIELD) {
            ids.push_back(id);
        }
    }
    return ids;
}

// A message as "<id> <class> <payload>", so a table can say what each line must post.
std::string Describe(const Message& message) {
    std::ostringstream text;
    text << message.GetId() << ' ';
    if (const auto* m = dynamic_cast<const ResolutionMessage*>(&message)) {
        text << "Resolution " << m->width << ' ' << m->height;
    } else if (const auto* m = dynamic_cast<const FlagMessage*>(&message)) {
        text << "Flag " << static_cast<int>(m->flag);
    } else if (const auto* m = dynamic_cast<const FovMessage*>(&message)) {
        text << "Fov " << m->angle;
    } else if (const auto* m = dynamic_cast<const RefreshMessage*>(&message)) {
        text << "Refresh " << static_cast<int>(m->value);
    } else if (const auto* m = dynamic_cast<const ServerValueMessage*>(&message)) {
        text << "ServerValue '" << m->key << "' '" << m->value << "'";
    } else if (const auto* m = dynamic_cast<const StringMessage*>(&message)) {
        text << "String '" << m->text << "'";
    } else if (const auto* m = dynamic_cast<const ValueMessage*>(&message)) {
        text << "Value " << m->value;
    } else {
        text << "unexpected class";
    }
    return text.str();
}

// The App's core and the Interface in a working directory of their own; a recorder hears
// every message the console posts.
class ConsoleCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Singleton<Interface>::Create();
        console = Singleton<Interface>::Get()->GetConsole();
    }

    void TearDown() override {
        Singleton<ScriptManager>::Destroy();
        TearDownHostedServer();
        Singleton<Interface>::Destroy();
    }

    // What running the line posted, one description per message.
    std::vector<std::string> Run(const std::string& line) {
        MessageRecorder recorder(CommandIds());
        console->Execute(line);
        std::vector<std::string> posted;
        for (const auto& message : recorder.Collect()) {
            posted.push_back(Describe(*message));
        }
        return posted;
    }

    std::vector<std::string> Lines() const { return {console->GetLines().begin(), console->GetLines().end()}; }

    TemporaryWorkingDirectory directory;
    ScopedAppCore core;
    Console* console = nullptr;
};

struct CommandCase {
    const char* line;
    const char* posts;  // the description of the one message posted; "" for none
};

const std::string LONG_KEY = "sv" + std::string(60, 'k');
const std::string LONG_VALUE(1000, 'v');
const std::string HOSTILE_SET = "set " + LONG_KEY + " " + LONG_VALUE;
const std::string CUT_SET = "26 ServerValue '" + LONG_KEY.substr(0, 35) + "' '" + LONG_VALUE.substr(0, 263) + "'";
const std::string LONG_CHAT = "chat " + std::string(5000, 'c');

const CommandCase COMMAND_CASES[] = {
    // Resolution: every separator, the long numbers cut to seven characters, missing parts 0.
    {"res 1024x768", "6 Resolution 1024 768"},
    {"res 1024 768", "6 Resolution 1024 768"},
    {"res 1024-768", "6 Resolution 1024 768"},
    {"res 1024X768", "6 Resolution 1024 768"},
    {"res 1024 x 768", "6 Resolution 1024 768"},
    {"res 800", "6 Resolution 800 0"},
    {"res", "6 Resolution 0 0"},
    {"res 123456789012345x99999999999999999999", "6 Resolution 1234567 9999999"},
    {"res wide x tall", "6 Resolution 0 0"},
    // The flags: only a "0" in the flag's place clears them.
    {"windowed 0", "7 Flag 0"},
    {"windowed 1", "7 Flag 1"},
    {"windowed", "7 Flag 1"},
    {"windowed yes", "7 Flag 1"},
    {"wireframe 0", "11 Flag 0"},
    {"wireframe", "11 Flag 1"},
    // Texts are passed on as typed; their receivers judge them.
    {"map vask2", "8 String 'vask2'"},
    {"map", "8 String ''"},
    {"map ../../etc/passwd", "8 String '../../etc/passwd'"},
    {"chat hello there", "28 String 'hello there'"},
    {"chat", "28 String ''"},
    {"lan_start Castle vask2.qmp 8", "20 String 'lan_start Castle vask2.qmp 8'"},
    {"lan_start", "20 String 'lan_start'"},
    // Numbers as atoi reads them, held to the int range.
    {"disp 2", "9 Value 2"},
    {"disp", "9 Value 0"},
    {"disp two", "9 Value 0"},
    {"disp 99999999999999999999999", "9 Value 2147483647"},
    {"disp -99999999999999999999999", "9 Value -2147483648"},
    {"close 3", "25 Value 3"},
    {"join 2", "23 Value 2"},
    {"noclip 1", "35 Value 1"},
    {"collision 1", "12 Value 1"},
    {"collision-draw 1", "12 Value 0"},
    {"fov 90.5", "10 Fov 90.5"},
    {"fov", "10 Fov 0"},
    {"fov 1e400", "10 Fov inf"},
    {"fov -1e400", "10 Fov -inf"},
    // Hosting: 0 or nothing an Internet game, 1 a LAN game, anything else a local one.
    {"start 0", "21 String 'vask2.qmp'"},
    {"start", "21 String 'vask2.qmp'"},
    {"start 1", "20 String 'vask2.qmp'"},
    {"start 7 other.qmp", "19 String 'vask2.qmp'"},
    {"start 99999999999999999999", "19 String 'vask2.qmp'"},
    // Server values: only keys that begin with "sv"; long ones cut to the room kept.
    {"set svMapSize 4", "26 ServerValue 'svMapSize' '4'"},
    {"set svName Grim Keep", "26 ServerValue 'svName' 'Grim Keep'"},
    {"set svName", "26 ServerValue 'svName' ''"},
    {"set name x", ""},
    {"set", ""},
    // Requests without arguments.
    {"refresh", "18 Refresh 97"},
    {"serverlist", "18 Value 0"},
    {"ping", "27 Value 1"},
    {"lan_join", "22 Value 0"},
    // Commands that post nothing, and lines that name no command.
    {"help", ""},
    {"?", ""},
    {"pause", ""},
    {"script x = 1", ""},
    {"", ""},
    {" res 1024x768", ""},
    {"RES 1024x768", ""},
    {"resolution 1024x768", ""},
    {"windowed0", ""},
};

TEST_F(ConsoleCommands, EachLinePostsItsMessage) {
    for (const CommandCase& command : COMMAND_CASES) {
        const std::vector<std::string> posted = Run(command.line);
        const std::vector<std::string> expected =
            command.posts[0] == '\0' ? std::vector<std::string>{} : std::vector<std::string>{command.posts};
        EXPECT_EQ(expected, posted) << '"' << command.line << '"';
    }
}

TEST_F(ConsoleCommands, HostileLongArgumentsStayWithinTheirRoom) {
    EXPECT_EQ(std::vector<std::string>{CUT_SET}, Run(HOSTILE_SET));
    EXPECT_EQ(std::vector<std::string>{"28 String '" + LONG_CHAT.substr(5) + "'"}, Run(LONG_CHAT));
    const std::string longWords = "lan_start " + std::string(400, 'n') + " " + std::string(400, 'm');
    EXPECT_EQ(std::vector<std::string>{"20 String '" + longWords + "'"}, Run(longWords));
}

TEST_F(ConsoleCommands, HelpListsTheTwentyThreeWordsInByteOrder) {
    const std::vector<std::string> words = {
        "?",    "chat",     "close",      "collision", "collision-draw", "disp",     "fov",       "help",
        "join", "lan_join", "lan_start",  "map",       "noclip",         "pause",    "ping",      "refresh",
        "res",  "script",   "serverlist", "set",       "start",          "windowed", "wireframe",
    };
    Run("nothing here");  // an unknown word is not added to the table
    Run("help");
    EXPECT_EQ(words, Lines());
    Run("?");
    EXPECT_EQ(2 * words.size(), Lines().size());
}

TEST_F(ConsoleCommands, ScriptRunsTheTypedLuaTextAndReportsAFailedRun) {
    Singleton<ScriptManager>::Create();
    ScriptManager* scripts = Singleton<ScriptManager>::Get();
    Run("script answer = 41 + 1");
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(scripts->RunString("assert(answer == 42)"));
    Run("script error('no')");
    Run("script answer = (");
    EXPECT_EQ((std::vector<std::string>{"Bad Script, Execution Failed", "Bad Script, Execution Failed"}), Lines());
    EXPECT_TRUE(scripts->RunString("assert(answer == 42)"));
}

TEST_F(ConsoleCommands, PrintedLinesAreNeverRun) {
    Singleton<ScriptManager>::Create();
    console->Print("script printed = true");
    console->Update();
    EXPECT_TRUE(Singleton<ScriptManager>::Get()->RunString("assert(printed == nil)"));
}

TEST_F(ConsoleCommands, NoclipAndPauseActOnlyOnAGameThisProgramHosts) {
    // Not hosting: nothing is printed or changed, and noclip still posts its message.
    EXPECT_EQ(std::vector<std::string>{"35 Value 0"}, Run("noclip"));
    Run("pause");
    EXPECT_TRUE(Lines().empty());

    Server* server = SetUpHostedServer();
    InstallShippedLevel("vask2.qmp", "vask2.qmp");
    server->SetMapName("vask2.qmp");
    server->Start("127.0.0.1", 0);
    ASSERT_TRUE(server->IsRunning());
    ASSERT_TRUE(Singleton<Physics>::Find() != nullptr);
    const size_t before = Lines().size();

    EXPECT_EQ(std::vector<std::string>{"35 Value 3"}, Run("noclip 3"));
    EXPECT_TRUE(server->IsNoClip());
    Run("noclip");
    EXPECT_FALSE(server->IsNoClip());
    Run("pause");
    EXPECT_TRUE(Singleton<Physics>::Get()->IsPaused());
    Run("pause");
    EXPECT_FALSE(Singleton<Physics>::Get()->IsPaused());
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ((std::vector<std::string>{"noclip On", "noclip Off", "Game Paused", "Game Unpaused"}),
              std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()));
    server->Stop();
}

}  // namespace
