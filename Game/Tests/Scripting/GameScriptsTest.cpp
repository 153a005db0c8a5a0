/*
 * Runs the game's real Lua scripts against the fixture's application and checks what a player's
 * input brings about. An event is a set of Lua globals followed by a run of the menu script; the
 * tests then read the script's own globals, the widgets that exist, the application's state and
 * the messages posted on the bus. Tests of the lost connection and the welcome go the longer way
 * instead, through the bus and the menu controller's Update. State carries over between the cases
 * of one test, so their order and their set-up text matter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Graphics/TextureManager.h"
#include "LuaCall.h"
#include "Network/Client.h"
#include "Network/PacketBody.h"
#include "Network/PacketMessage.h"
#include "ScriptFixture.h"
#include "System/Event/ConsoleMessages.h"
#include "System/Event/MessageIds.h"

namespace {

using Results = std::vector<std::string>;

// The game's own scripts, as shipped, in the working directory, with the start-up script run.
// Menu events are handed to the menu script as the Menu Controller hands them on.
class GameScripts : public ScriptFixture {
protected:
    // The scripts come from the source tree, so a change to a shipped script is tested without a
    // copy to keep in step. The target is relative, which puts them under the current working
    // directory.
    void WriteScripts() override {
        std::filesystem::copy(SourceDirectory() / "Game" / "Scripts", "Scripts",
                              std::filesystem::copy_options::recursive);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        // Needs the base set-up done and the scripts in place. A fatal failure here keeps the test
        // body from running against menus that were never defined.
        ASSERT_TRUE(Scripts().RunScript("Scripts\\GameInitialize.lua"));
    }
    void TearDown() override {
        Singleton<TextureManager>::Destroy();
        ScriptFixture::TearDown();
    }

    // The globals must be set before the script runs, because they are its only arguments. Nothing
    // is cleared here, so a name set for an earlier event may still be there; MessageType is what
    // tells the script which of them count. numberName is left null for events that carry no
    // number.
    void Event(const std::vector<std::pair<std::string, std::string>>& strings, const char* numberName = nullptr,
               double number = 0.0) {
        for (const auto& [name, value] : strings) {
            Scripts().SetGlobalString(name, value);
        }
        if (numberName != nullptr) {
            Scripts().SetGlobalNumber(numberName, number);
        }
        EXPECT_TRUE(Scripts().RunScript("Scripts/MenuUpdate.lua"));
    }
    void Click(const std::string& button) {
        Event({{"MessageType", "Button"}, {"ButtonName", button}, {"ButtonEvent", "ClickUp"}});
    }
    // The application counts the press first, then the script hears of it. That order lets the
    // script take the press back by acknowledging it: the count is 0 after an answered press and
    // stays raised after an unanswered one.
    void Escape() {
        app->PressEscape();
        Event({{"MessageType", "Escape"}});
    }
    // Mouse buttons arrive as negative codes: -2 ends up as button 1 in the key map, the right
    // one.
    void KeyDown(double code) { Event({{"MessageType", "KeyDown"}}, "KeyCode", code); }
    void CheckBoxEvent(const std::string& name, const std::string& event) {
        Event({{"MessageType", "CheckBox"}, {"CheckBoxName", name}, {"CheckBoxEvent", event}});
    }
    void DropBoxEvent(const std::string& name, const std::string& event, double index) {
        Event({{"MessageType", "DropBox"}, {"DropBoxName", name}, {"DropBoxEvent", event}}, "DropBoxSelected", index);
    }

    // Strings come back in quotes and a missing value as bare nil, so the expected texts are
    // "'main'" with a menu open and "nil" without one.
    std::string Menu() { return LuaGlobal(Scripts(), "CurrentMenu"); }
    // tostring turns a boolean into a string, so the answer carries quotes, as in "'true'". A
    // global that was never set would give "'nil'", which differs from "'false'".
    std::string Truth(const std::string& name) { return CallLua(Scripts(), "tostring(" + name + ")").results.at(0); }
    bool HasWidget(const std::string& name) { return Singleton<WidgetManager>::Get()->GetWidget(name) != nullptr; }
};

TEST_F(GameScripts, TheStartUpScriptDefinesWhatTheProgramCallsAndOpensTheMainMenu) {
    // A missing function would have the type 'nil', so this catches a rename in the scripts that
    // the callers outside them did not follow.
    for (const char* name : {"EnableKeys", "DisableKeys", "DeleteMenu", "CreateMainMenu"}) {
        EXPECT_EQ("'function'", CallLua(Scripts(), std::string("type(") + name + ")").results.at(0)) << name;
    }
    EXPECT_EQ("'main'", Menu());
    for (const char* widget : {"Cursor", "Backdrop", "Title", "MainPlay", "MainHost", "MainJoin", "MainOptions",
                               "MainControls", "MainQuit"}) {
        EXPECT_TRUE(HasWidget(widget)) << widget;
    }
    // GetText is asked for its second result: select(2, ...) drops the first and the outer
    // parentheses keep just one value, so the list compared has a single entry.
    EXPECT_EQ((Results{"'Play'"}), CallLua(Scripts(), "(select(2, GetText('MainPlay', 'Label')))").results);
    EXPECT_EQ(0xFFFFu, app->GetActiveSystems());
}

TEST_F(GameScripts, TheCreditsScriptTextReturnsToTheMainMenu) {
    // Made before the click, so that it is already listening when the script posts the message.
    MessageRecorder recorder({MSG_LOAD_MAP});
    Click("MainPlay");
    const auto& messages = recorder.Collect();
    ASSERT_EQ(1u, messages.size());
    // The cast to a reference throws if the message is of another type, which fails the test
    // instead of reading a wrong object.
    EXPECT_EQ("quelmarvik", dynamic_cast<const StringMessage&>(*messages[0]).text);
    EXPECT_EQ("nil", Menu());
    EXPECT_EQ(0u, Singleton<WidgetManager>::Get()->GetWidgetCount());
    // Keys are switched off first; otherwise KeysEnabled being true at the end would say nothing
    // about EnableKeys.
    ASSERT_TRUE(Scripts().RunString("DisableKeys()"));
    EXPECT_TRUE(Scripts().RunString("EnableKeys() DeleteMenu() CloseLevel() CreateMainMenu()"));
    EXPECT_EQ(4u, app->GetActiveSystems());
    EXPECT_EQ("'main'", Menu());
    EXPECT_EQ("'false'", Truth("InLevel"));
    EXPECT_EQ("'true'", Truth("KeysEnabled"));
    EXPECT_TRUE(HasWidget("MainPlay"));
}

TEST_F(GameScripts, TheMainMenusButtonsOpenTheirMenusAndBackReturns) {
    struct Case {
        const char* button;
        const char* menu;
        std::vector<const char*> widgets;
        const char* back;
    };
    const std::vector<Case> cases = {
        {"MainOptions",
         "'options'",
         {"OptionsResolution", "OptionsWindowed", "OptionsDetail", "OptionsParallax", "OptionsNormal",
          "OptionsSpecular", "Cursor"},
         "OptionsBack"},
        {"MainControls", "'controls'", {"ControlsKey1", "ControlsKey7", "ControlsKey15", "Cursor"}, "ControlsBack"},
        {"MainHost", "'host'", {"HostName", "HostLevel", "HostMaximum", "HostStart", "Cursor"}, "HostBack"},
        {"MainJoin", "'join'", {"JoinRefresh", "JoinStatus", "Cursor"}, "JoinBack"},
    };
    for (const Case& c : cases) {
        Click(c.button);
        EXPECT_EQ(c.menu, Menu()) << c.button;
        for (const char* widget : c.widgets) {
            EXPECT_TRUE(HasWidget(widget)) << c.button << ": " << widget;
        }
        // The widgets of the main menu must be gone, not merely covered by those of the new menu.
        EXPECT_FALSE(HasWidget("MainPlay")) << c.button;
        // Going back is also what readies the next round, whose button exists only in the main
        // menu.
        Click(c.back);
        EXPECT_EQ("'main'", Menu()) << c.back;
    }
    // Events for buttons of a menu that is gone do nothing.
    Click("OptionsBack");
    Click("NoSuchButton");
    EXPECT_EQ("'main'", Menu());
    EXPECT_TRUE(app->IsRunning());
    Click("MainQuit");
    EXPECT_FALSE(app->IsRunning());
}

// Where Escape is pressed decides whether the script answers it and what shows next. An
// unanswered press leaves the count at 1, so the next press ends the game.
TEST_F(GameScripts, EscapeIsAnsweredInALevelAndInTheMenusUnderTheMainMenu) {
    // escapeCount is what remains after one press: 0 where the script answered it, 1 where it did
    // not. menu is the one showing afterwards, with nil for none.
    struct Case {
        const char* name;
        const char* setUp;
        int escapeCount;
        const char* menu;
    };
    // The cases run in one Lua state, one after the other. Keys disabled by the fifth stay
    // disabled until the sixth enables them again, so a case added between them has to see to that
    // itself.
    const std::vector<Case> cases = {
        {"the main menu", "CreateMainMenu()", 1, "'main'"},
        {"a menu under the main menu", "CreateOptionsMenu()", 0, "'main'"},
        {"a level", "CreateMainMenu() DeleteMenu() InLevel = true", 0, "'ingame'"},
        {"the level's menu", "CreateInGameMenu()", 1, "'ingame'"},
        {"a level while the keys are disabled", "DeleteMenu() InLevel = true DisableKeys()", 1, "nil"},
        {"nowhere at all", "EnableKeys() DeleteMenu() InLevel = false", 1, "nil"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Scripts().RunString(c.setUp)) << c.name;
        // Puts the count back to 0. Without it, the unanswered press of one case would add to that
        // of the next and could end the game in the middle of the table.
        app->AcknowledgeEscapeRequest();
        Escape();
        EXPECT_EQ(c.escapeCount, app->GetEscapeCount()) << c.name;
        EXPECT_EQ(c.menu, Menu()) << c.name;
        EXPECT_TRUE(app->IsRunning()) << c.name;
    }
    // The level's menu showing, a second unanswered press ends the game.
    ASSERT_TRUE(Scripts().RunString("EnableKeys() CreateInGameMenu()"));
    Escape();
    Escape();
    EXPECT_FALSE(app->IsRunning());
}

TEST_F(GameScripts, TheLevelsMenuResumesLeavesOrQuits) {
    // Sets the flag by hand, which is enough to make the scripts believe a level is running; no
    // map is loaded.
    ASSERT_TRUE(Scripts().RunString("DeleteMenu() InLevel = true"));
    Escape();
    ASSERT_EQ("'ingame'", Menu());
    for (const char* widget : {"GameResume", "GameLeave", "GameQuit", "Cursor", "Panel"}) {
        EXPECT_TRUE(HasWidget(widget)) << widget;
    }
    // A press that the script is not told about, so the count stands at 1. Resume has to clear it,
    // or the next Escape in the level would count as a second one.
    app->PressEscape();
    Click("GameResume");
    EXPECT_EQ("nil", Menu());
    EXPECT_EQ(0, app->GetEscapeCount());
    EXPECT_EQ(0u, Singleton<WidgetManager>::Get()->GetWidgetCount());

    // InLevel is still true after Resume, so Escape opens the level's menu again.
    Escape();
    Click("GameLeave");
    EXPECT_EQ(4u, app->GetActiveSystems());
    EXPECT_EQ("'main'", Menu());
    EXPECT_EQ("'false'", Truth("InLevel"));

    ASSERT_TRUE(Scripts().RunString("DeleteMenu() InLevel = true"));
    Escape();
    Click("GameQuit");
    EXPECT_FALSE(app->IsRunning());
}

// A game whose server fell silent is left by the program itself; the menus then go back to the
// main menu as Leave Game goes, from the level or from its menu.
TEST_F(GameScripts, ALostConnectionGoesBackToTheMainMenuAsLeaveGameDoes) {
    // setUp is a function, not script text, because these cases go through the same clicks and key
    // presses as a player.
    struct Case {
        const char* name;
        std::function<void()> setUp;
    };
    const std::vector<Case> cases = {
        {"in the level", [&] { Click("MainPlay"); }},
        {"in the level's menu",
         [&] {
             Click("MainPlay");
             Escape();
         }},
    };
    MenuController* controller = Singleton<MenuController>::Get();
    for (const Case& c : cases) {
        // The second round must start from the main menu, since its first step is a click on Play
        // there.
        ASSERT_TRUE(Scripts().RunString("CreateMainMenu()")) << c.name;
        c.setUp();
        // Set by hand because no client has joined a game here. The 4 expected below must then
        // come from the way back to the main menu.
        app->SetActiveSystems(Client::IN_GAME_SYSTEMS);
        ValueMessage lost(0);
        lost.SetId(MSG_CONNECTION_LOST);
        app->GetMessageBus()->Post(lost.Clone());
        // Posting only queues the message. Dispatch hands it to its listeners, and the
        // controller's Update then runs the menu script, so all three steps are needed in this
        // order.
        app->GetMessageBus()->Dispatch();
        controller->Update();
        EXPECT_EQ("'main'", Menu()) << c.name;
        EXPECT_EQ("'false'", Truth("InLevel")) << c.name;
        EXPECT_TRUE(HasWidget("MainPlay")) << c.name;
        EXPECT_EQ(4u, app->GetActiveSystems()) << c.name;
    }
}

TEST_F(GameScripts, AClickedActionTakesTheNextKeyOrButtonAndEscapeKeepsTheOldOne) {
    Click("MainControls");
    MenuController* controller = Singleton<MenuController>::Get();
    const auto label = [&](const std::string& button) {
        return CallLua(Scripts(), "(select(2, GetText('" + button + "', 'Label')))").results;
    };
    // Each action shows its key and its mouse button: the grenade has both.
    EXPECT_EQ((Results{"'W'"}), label("ControlsKey1"));
    EXPECT_EQ((Results{"'Left Mouse'"}), label("ControlsKey7"));
    EXPECT_EQ((Results{"'F / Right Mouse'"}), label("ControlsKey9"));
    Click("ControlsKey1");
    EXPECT_TRUE(controller->IsListening());
    EXPECT_EQ((Results{"'press a key...'"}),
              CallLua(Scripts(), "(select(2, GetText('ControlsKey1', 'Label')))").results);
    // Clicks on other actions wait while a key is awaited.
    Click("ControlsKey2");
    // Still 1, not 2: the second click neither moved the wait nor ended it.
    EXPECT_EQ("1", LuaGlobal(Scripts(), "ListeningFor"));
    // Code 18 is the key shown as E. Taking it ends the wait and replaces W for action 1.
    KeyDown(18);
    EXPECT_FALSE(controller->IsListening());
    EXPECT_EQ(18u, Singleton<KeyMap>::Get()->FindKey(1));
    EXPECT_EQ((Results{"'E'"}), CallLua(Scripts(), "(select(2, GetText('ControlsKey1', 'Label')))").results);

    // The right button moves to the fire action, off the grenade, which keeps its key.
    Click("ControlsKey7");
    // An action takes the new input in place of what it had: action 7 loses the left button, and
    // action 9, which had F and the right button, is left with F.
    KeyDown(-2);
    EXPECT_EQ(1u, Singleton<KeyMap>::Get()->FindMouseButton(7));
    EXPECT_EQ((Results{"'Right Mouse'"}), label("ControlsKey7"));
    EXPECT_EQ((Results{"'F'"}), label("ControlsKey9"));
    // A key moves an action off its key and its button alike.
    Click("ControlsKey9");
    // Moving action 9 to G frees F, which the next step gives to action 7. There the key replaces
    // the right button, so the label shows F alone.
    KeyDown(34);
    EXPECT_EQ((Results{"'G'"}), label("ControlsKey9"));
    Click("ControlsKey7");
    KeyDown(33);
    EXPECT_EQ((Results{"'F'"}), label("ControlsKey7"));
    Click("ControlsKey15");
    KeyDown(-3);
    EXPECT_EQ((Results{"'Middle Mouse'"}), label("ControlsKey15"));

    Click("ControlsKey6");
    // Escape ends the wait and nothing more: the press is answered, so the count is 0, the
    // controls menu stays open and action 6 keeps key 57.
    Escape();
    EXPECT_EQ(0, app->GetEscapeCount());
    EXPECT_FALSE(controller->IsListening());
    EXPECT_EQ("'controls'", Menu());
    EXPECT_EQ(57u, Singleton<KeyMap>::Get()->FindKey(6));
    // While a key is awaited even Back waits; Escape ends the wait.
    Click("ControlsKey6");
    // The click is swallowed like those on other actions, so the controller goes on listening
    // until Escape.
    Click("ControlsBack");
    EXPECT_TRUE(controller->IsListening());
    Escape();
    EXPECT_FALSE(controller->IsListening());
}

TEST_F(GameScripts, OptionsApplyEachChangeAtOnce) {
    Click("MainOptions");
    CheckBoxEvent("OptionsParallax", "UnCheck");
    // Read straight after the event, with no button to confirm and no update in between.
    EXPECT_EQ(0, app->GetSetting(Application::PARALLAX_MAPPING));
    CheckBoxEvent("OptionsNormal", "UnCheck");
    CheckBoxEvent("OptionsSpecular", "UnCheck");
    EXPECT_EQ(0, app->GetSetting(Application::NORMAL_MAPPING));
    EXPECT_EQ(0, app->GetSetting(Application::SPECULAR_MAPPING));
    CheckBoxEvent("OptionsSpecular", "Check");
    EXPECT_EQ(1, app->GetSetting(Application::SPECULAR_MAPPING));
    // The texture detail's options are 512 to 32; option 2 is 128.
    EXPECT_EQ((Results{"'128'"}), CallLua(Scripts(), "DropBoxGetOption('OptionsDetail', 2)").results);
    DropBoxEvent("OptionsDetail", "Select", 2);
    EXPECT_EQ(128, app->GetSetting(Application::TEXTURE_DETAIL));
    EXPECT_EQ((Results{"'128'"}), CallLua(Scripts(), "(select(2, GetText('OptionsDetail', 'Value')))").results);
    // The windowed box asks Graphics for the change only when it is one.
    MessageRecorder recorder({MSG_SET_WINDOWED, MSG_SET_RESOLUTION});
    // The box is ticked already, so ticking it again must post nothing; unticking it then posts a
    // single message with flag 0. As the recorder listens for resolution changes too, the count of
    // one also shows that none came along.
    CheckBoxEvent("OptionsWindowed", "Check");
    EXPECT_TRUE(recorder.Collect().empty());
    CheckBoxEvent("OptionsWindowed", "UnCheck");
    const auto& messages = recorder.Collect();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0, dynamic_cast<const FlagMessage&>(*messages[0]).flag);
}

// Whatever a player types into the server name is only ever text.
TEST_F(GameScripts, HostingPassesTheTypedNameAsOneWordAndRunsNothing) {
    // The message is a line of words parted by blanks, so a blank in the name would push the map
    // and the player limit out of their places. The typed text holds quotes, brackets and a call
    // to KillGame, which would stop the application if any of it were run as Lua.
    MessageRecorder recorder({MSG_HOST_LAN});
    Click("MainHost");
    ASSERT_TRUE(Scripts().RunString("SetTextFieldEntry('HostName', 'my game\"]] KillGame() --')"));
    // Event only runs the script and does not type into the field, so the text was put there
    // first. The script must leave the entry as typed; the name is changed only in the message.
    Event({{"MessageType", "TextField"},
           {"TextFieldName", "HostName"},
           {"TextFieldEvent", "Entry"},
           {"TextFieldEntry", "my game\"]] KillGame() --"}});
    EXPECT_EQ((Results{"'my game\"]] KillGame() --'"}),
              CallLua(Scripts(), "(select(2, GetText('HostName', 'Entry')))").results);
    DropBoxEvent("HostLevel", "Select", 1);
    ASSERT_TRUE(Scripts().RunString("SetDropBoxSelected('HostLevel', 1) SetDropBoxSelected('HostMaximum', 0)"));
    Click("HostStart");
    EXPECT_TRUE(app->IsRunning());
    const auto& messages = recorder.Collect();
    ASSERT_EQ(1u, messages.size());
    // A blank, a quote, a bracket and a parenthesis each become one underscore, while letters and
    // hyphens stay. After "my_game" come the quote, two brackets and a blank, hence four
    // underscores; after "KillGame" two parentheses and a blank, hence three. Level 1 gives
    // quelmarvik.qmp, and entry 0 of the maximum gives 2.
    EXPECT_EQ("lan_start my_game____KillGame___-- quelmarvik.qmp 2",
              dynamic_cast<const StringMessage&>(*messages[0]).text);
    EXPECT_EQ("nil", Menu());
    EXPECT_EQ("'true'", Truth("InLevel"));
}

TEST_F(GameScripts, TheJoinMenuListsTheLanGamesAndJoinsTheOneClicked) {
    Click("MainJoin");
    EXPECT_FALSE(HasWidget("JoinGame1"));
    auto info = std::make_unique<ServerInfo>();
    info->name = "Alpha";
    info->map = "vask2.qmp";
    // On a little-endian machine this number lies in memory as 7F 00 00 01, which is 127.0.0.1.
    info->address.address = 0x0100007F;
    info->players = 2;
    info->maximum = 8;
    info->ping = 12.7f;
    Singleton<NetworkManager>::Get()->AddLanServer(std::move(info));
    // Adding the server does not touch the menu by itself here; the script builds the rows when
    // this event arrives.
    Event({{"MessageType", "LANServerListUpdated"}});
    ASSERT_TRUE(HasWidget("JoinGame1"));
    EXPECT_FALSE(HasWidget("JoinGame2"));
    EXPECT_EQ((Results{"'Alpha'"}), CallLua(Scripts(), "(select(2, GetText('JoinGame1', 'Name')))").results);
    EXPECT_EQ((Results{"'2 / 8'"}), CallLua(Scripts(), "(select(2, GetText('JoinGame1', 'Players')))").results);
    // The fraction of 12.7 is dropped, not rounded up to 13.
    EXPECT_EQ((Results{"'12 ms'"}), CallLua(Scripts(), "(select(2, GetText('JoinGame1', 'Ping')))").results);
    MessageRecorder recorder({MSG_JOIN_LAN_SERVER});
    Click("JoinGame1");
    const auto& messages = recorder.Collect();
    ASSERT_EQ(1u, messages.size());
    // Rows are numbered from 1 and servers from 0, so JoinGame1 asks for server 0.
    EXPECT_EQ(0, dynamic_cast<const ValueMessage&>(*messages[0]).value);
    EXPECT_EQ("nil", Menu());
    EXPECT_EQ("'true'", Truth("InLevel"));
}

// However a game was started, the welcome into it closes the menus as Play does; a level entered
// already (by Play, Start or a click on a LAN game) is left as it is, its menu too.
TEST_F(GameScripts, TheWelcomeIntoAGameEntersTheLevelUnlessItWasEnteredAlready) {
    // entered says whether the welcome itself takes the player into the level. It is false where
    // Play has done so already, and the welcome must then change nothing.
    struct Case {
        const char* name;
        std::function<void()> setUp;
        bool entered;
        const char* menu;
    };
    const std::vector<Case> cases = {
        {"the main menu", [] {}, true, "nil"},
        {"the host menu", [&] { Click("MainHost"); }, true, "nil"},
        {"the controls menu awaiting a key",
         [&] {
             Click("MainControls");
             Click("ControlsKey1");
         },
         true, "nil"},
        {"a level entered by Play", [&] { Click("MainPlay"); }, false, "nil"},
        {"the level's menu opened before the welcome",
         [&] {
             Click("MainPlay");
             Escape();
         },
         false, "'ingame'"},
    };
    MenuController* controller = Singleton<MenuController>::Get();
    for (const Case& c : cases) {
        // The case before may have left a level entered; each one starts over from the main menu
        // so that its own setUp decides.
        ASSERT_TRUE(Scripts().RunString("CreateMainMenu()")) << c.name;
        c.setUp();
        // Counted after setUp, so that a level's menu left open can be shown to keep its widgets.
        const size_t widgetsBefore = Singleton<WidgetManager>::Get()->GetWidgetCount();
        // An Escape left unanswered before the welcome does not count towards quitting after it.
        app->AcknowledgeEscapeRequest();
        // Raises the count to 1 without telling the script. A welcome that enters the level clears
        // it to 0; one that finds the level entered leaves the 1 standing.
        app->PressEscape();
        PacketMessage welcome(BuildValuePacket(PKT_WELCOME, 1, 1));
        welcome.SetId(MSG_NET_WELCOME);
        app->GetMessageBus()->Post(welcome.Clone());
        app->GetMessageBus()->Dispatch();
        controller->Update();
        EXPECT_EQ(c.menu, Menu()) << c.name;
        EXPECT_EQ("'true'", Truth("InLevel")) << c.name;
        // This matters for the case that awaits a key: a wait left over would swallow the first
        // key pressed in the level.
        EXPECT_FALSE(controller->IsListening()) << c.name;
        EXPECT_EQ(c.entered ? 0u : widgetsBefore, Singleton<WidgetManager>::Get()->GetWidgetCount()) << c.name;
        EXPECT_EQ(c.entered ? 0 : 1, app->GetEscapeCount()) << c.name;
    }
}

TEST_F(GameScripts, TheStateScriptsRunTheActionsOfTheirStateAndEdge) {
    // Actions and checks live in tables keyed by the name of the state or edge, and each function
    // is given the object's id. Storing that id in Entered and Repeated shows which table was used
    // and what was passed.
    ASSERT_TRUE(
        Scripts().RunString("StateInitialActions.Guard = function(id) Entered = id end "
                            "StateActions.Guard = function(id) Repeated = id end "
                            "EdgeChecks.SeesPlayer = function(id) return id == 3 end"));
    Scripts().SetGlobalString("StateName", "Guard");
    Scripts().SetGlobalNumber("ObjectID", 3);
    EXPECT_TRUE(Scripts().RunScript("Scripts\\StateInitialActions.lua"));
    EXPECT_TRUE(Scripts().RunScript("Scripts\\StateActions.lua"));
    EXPECT_EQ("3", LuaGlobal(Scripts(), "Entered"));
    EXPECT_EQ("3", LuaGlobal(Scripts(), "Repeated"));

    // ObjectID is still 3 from above, so SeesPlayer holds and gives 1. An edge with no check
    // counts as not taken and gives 0.
    const std::vector<std::pair<std::string, double>> edges = {{"SeesPlayer", 1.0}, {"Unknown", 0.0}};
    for (const auto& [edge, expected] : edges) {
        Scripts().SetGlobalString("EdgeName", edge);
        EXPECT_TRUE(Scripts().RunScript("Scripts\\EdgeCheck.lua"));
        // Starts at a value that neither case expects, so a result that was never written cannot
        // pass for 0.
        double answer = -1.0;
        // The script leaves its answer on the Lua stack, and popping it here keeps the stack level
        // for the next edge.
        EXPECT_TRUE(Scripts().PopNumber(answer)) << edge;
        EXPECT_EQ(expected, answer) << edge;
    }
    // A state without actions does nothing.
    Scripts().SetGlobalString("StateName", "Idle");
    EXPECT_TRUE(Scripts().RunScript("Scripts\\StateActions.lua"));
}

}  // namespace
