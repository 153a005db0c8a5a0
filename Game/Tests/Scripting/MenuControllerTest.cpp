/*
 * Checks how the menu controller turns bus messages into Lua globals and runs of the menu script.
 * The script of the first fixture appends one line per run to the Lua table Runs, so a test can
 * compare whole runs as text. Frame posts clones of the messages, dispatches them and updates the
 * controller, and Runs reads the lines back through CallLua. Globals stay set from one run to the
 * next, so the order of events in a test shows in the lines it expects. The last test uses a
 * second fixture that starts without a menu script.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Interface/Widgets/Button.h"
#include "Interface/Widgets/CheckBox.h"
#include "Interface/Widgets/DropBox.h"
#include "Interface/Widgets/TextField.h"
#include "LuaCall.h"
#include "Network/PacketBody.h"
#include "Network/PacketMessage.h"
#include "ScriptFixture.h"
#include "System/Event/MessageIds.h"

namespace {

using Results = std::vector<std::string>;

// A menu script that writes down, for every run, the globals of the event.
const char* const RECORDING_SCRIPT = R"(
Runs = Runs or {}
local function text(value) return tostring(value) end
Runs[#Runs + 1] = table.concat({
    text(MessageType), text(ButtonName), text(ButtonEvent), text(CheckBoxName), text(CheckBoxEvent),
    text(DropBoxName), text(DropBoxEvent), text(DropBoxSelected), text(TextFieldName),
    text(TextFieldEvent), text(TextFieldEntry), text(KeyCode)}, "|")
)";

// A recorded line has twelve fields in the order of the script's table, from the message type to
// the key code. The script passes them through tostring because table.concat cannot join a nil, so
// an unset global still takes its place as "nil".
class MenuControllerTest : public ScriptFixture {
protected:
    // SetUp calls this before it creates the controller, which caches the script when it is
    // constructed. A file written later would not replace the cached one.
    void WriteScripts() override { WriteTextFile("Scripts/MenuUpdate.lua", RECORDING_SCRIPT); }

    // Posts the messages in one frame, then lets the controller handle them in the next.
    void Frame(const std::vector<const Message*>& messages) {
        for (const Message* message : messages) {
            // Posting a clone lets a test keep its message on the stack and use it again in a
            // later frame.
            app->GetMessageBus()->Post(message->Clone());
        }
        // Dispatch comes before Update so that the messages are delivered by the time the
        // controller takes its turn.
        app->GetMessageBus()->Dispatch();
        Singleton<MenuController>::Get()->Update();
    }

    // Returns the recorded lines, oldest first. Runs is still nil when the script never ran, and
    // the expression then gives 0 and the result is empty.
    std::vector<std::string> Runs() {
        std::vector<std::string> runs;
        const LuaCallResult count = CallLua(Scripts(), "Runs and #Runs or 0");
        const int n = std::stoi(count.results.at(0));
        // Lua numbers the entries from 1, so the loop includes n.
        for (int i = 1; i <= n; ++i) {
            const std::string quoted = CallLua(Scripts(), "Runs[" + std::to_string(i) + "]").results.at(0);
            // CallLua puts quotes around a string, and these are cut off here: 'a|b' has 5
            // characters, and the 3 from index 1 are a|b.
            runs.push_back(quoted.substr(1, quoted.size() - 2));
        }
        return runs;
    }

    // Takes and returns the concrete type, so a later Clone copies the whole message. The id is
    // not checked against the class, which lets tests pair the two wrongly on purpose.
    template <typename T>
    static T WithId(T message, int id) {
        message.SetId(id);
        return message;
    }
};

// A new controller is not listening, and the key tests below start from that state.
TEST_F(MenuControllerTest, IsTheMenuControllerSystem) {
    EXPECT_EQ("Menu Controller", Singleton<MenuController>::Get()->GetName());
    EXPECT_FALSE(Singleton<MenuController>::Get()->IsListening());
}

// The second line still shows Start and ClickUp because the check box event sets its own globals
// and clears none of the button's.
TEST_F(MenuControllerTest, TwoWidgetEventsInOneFrameRunTheScriptTwiceKeepingEarlierGlobals) {
    const auto button = WithId(ButtonMessage("Start", "ClickUp"), MSG_GUI_BUTTON);
    const auto check = WithId(CheckBoxMessage("Sound", "Check"), MSG_GUI_CHECKBOX);
    Frame({&button, &check});
    EXPECT_EQ((Results{"Button|Start|ClickUp|nil|nil|nil|nil|nil|nil|nil|nil|nil",
                       "CheckBox|Start|ClickUp|Sound|Check|nil|nil|nil|nil|nil|nil|nil"}),
              Runs());
}

// The choice -1 must arrive as a number like any other. The entry holds quotes and a line break,
// so it is read from the global by its exact bytes.
TEST_F(MenuControllerTest, DropBoxAndTextFieldEventsCarryTheirValuesUnchanged) {
    const auto drop = WithId(DropBoxMessage("Maps", "HoverChoiceOn", -1), MSG_GUI_DROPBOX);
    const auto field = WithId(TextFieldMessage("Name", "Entry", "say \"hi\"\nthere"), MSG_GUI_TEXTFIELD);
    Frame({&drop, &field});
    const Results runs = Runs();
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ("DropBox|nil|nil|nil|nil|Maps|HoverChoiceOn|-1|nil|nil|nil|nil", runs[0]);
    EXPECT_EQ("say \"hi\"\nthere", LuaGlobalBytes(Scripts(), "TextFieldEntry"));
    EXPECT_EQ("TextField", LuaGlobalBytes(Scripts(), "MessageType"));
}

// Mouse buttons arrive as KeyDown with the code -(button + 1), so button 1 gives -2 and button 2
// gives -3. The first frame's messages are dropped, not held back: after SetListening there are
// exactly three runs, not five.
TEST_F(MenuControllerTest, KeysAndButtonsReachTheScriptOnlyWhileListening) {
    const auto key = WithId(KeyMessage(30, 'a'), MSG_KEY_DOWN);
    const auto right = WithId(MouseMessage(1, 0, 0, 0), MSG_MOUSE_BUTTON_DOWN);
    Frame({&key, &right});
    EXPECT_TRUE(Runs().empty());
    Singleton<MenuController>::Get()->SetListening(true);
    const auto middle = WithId(MouseMessage(2, 0, 0, 0), MSG_MOUSE_BUTTON_DOWN);
    Frame({&key, &right, &middle});
    const Results runs = Runs();
    ASSERT_EQ(3u, runs.size());
    EXPECT_EQ("KeyDown|nil|nil|nil|nil|nil|nil|nil|nil|nil|nil|30", runs[0]);
    EXPECT_EQ("KeyDown|nil|nil|nil|nil|nil|nil|nil|nil|nil|nil|-2", runs[1]);
    EXPECT_EQ("KeyDown|nil|nil|nil|nil|nil|nil|nil|nil|nil|nil|-3", runs[2]);
}

// Escape has a message type of its own and sets no KeyCode. The first line therefore has nil
// there, and the last still has the 17 that the key before it left.
TEST_F(MenuControllerTest, EscapeIsReportedListeningOrNotAndLeavesKeyCodeAlone) {
    const auto escape = WithId(KeyMessage(1, 27), MSG_KEY_DOWN);
    Frame({&escape});
    Singleton<MenuController>::Get()->SetListening(true);
    const auto key = WithId(KeyMessage(17, 'w'), MSG_KEY_DOWN);
    Frame({&key, &escape});
    EXPECT_EQ((Results{"Escape|nil|nil|nil|nil|nil|nil|nil|nil|nil|nil|nil",
                       "KeyDown|nil|nil|nil|nil|nil|nil|nil|nil|nil|nil|17",
                       "Escape|nil|nil|nil|nil|nil|nil|nil|nil|nil|nil|17"}),
              Runs());
}

// AddLanServer posts the message itself, so the test only dispatches and updates.
TEST_F(MenuControllerTest, ANewLanServerIsReportedToTheScript) {
    auto info = std::make_unique<ServerInfo>();
    info->address.address = 0x0100007F;
    Singleton<NetworkManager>::Get()->AddLanServer(std::move(info));
    app->GetMessageBus()->Dispatch();
    Singleton<MenuController>::Get()->Update();
    EXPECT_EQ(Results{"LANServerListUpdated|nil|nil|nil|nil|nil|nil|nil|nil|nil|nil|nil"}, Runs());
}

// This is reported without listening, and the message's value reaches none of the recorded
// globals.
TEST_F(MenuControllerTest, ALostConnectionIsReportedToTheScript) {
    const auto lost = WithId(ValueMessage(0), MSG_CONNECTION_LOST);
    Frame({&lost});
    EXPECT_EQ(Results{"ConnectionLost|nil|nil|nil|nil|nil|nil|nil|nil|nil|nil|nil"}, Runs());
}

// The welcome is no menu event: it calls the menu scripts' EnterLevel, once for each welcome the
// client takes, and leaves the menu script and its globals alone.
TEST_F(MenuControllerTest, AWelcomeTheClientTakesCallsEnterLevel) {
    // Entered counts the calls, so a welcome handled twice would read 2.
    ASSERT_TRUE(Scripts().RunString("Entered = 0 function EnterLevel() Entered = Entered + 1 end"));
    const auto welcome = WithId(PacketMessage(BuildValuePacket(PKT_WELCOME, 2, 2)), MSG_NET_WELCOME);
    const auto noIndex = WithId(PacketMessage(BuildValuePacket(PKT_WELCOME, 2, -1)), MSG_NET_WELCOME);
    const auto noBody = WithId(PacketMessage(BuildPacket(PKT_WELCOME, 2)), MSG_NET_WELCOME);
    const auto wrongClass = WithId(ValueMessage(2), MSG_NET_WELCOME);
    // The refused welcomes go first, while the count must still be 0: one has the index -1, one
    // has no value in its body, and one is not a PacketMessage.
    Frame({&noIndex, &noBody, &wrongClass});
    EXPECT_EQ("0", LuaGlobal(Scripts(), "Entered"));
    Frame({&welcome});
    EXPECT_EQ("1", LuaGlobal(Scripts(), "Entered"));
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ("nil", LuaGlobal(Scripts(), "MessageType"));
}

// The id alone does not decide how a message is read. A StringMessage under the button id has no
// button name or event to pass on, so no run may follow.
TEST_F(MenuControllerTest, AMessageOfAnotherClassUnderAWidgetIdIsDropped) {
    const auto wrong = WithId(StringMessage("not a button"), MSG_GUI_BUTTON);
    const auto alsoWrong = WithId(ValueMessage(1), MSG_KEY_DOWN);
    Frame({&wrong, &alsoWrong});
    EXPECT_TRUE(Runs().empty());
}

// The file is overwritten after SetUp. The recording script still runs once, and Changed stays nil
// because the new text is never loaded.
TEST_F(MenuControllerTest, TheMenuScriptRunsFromTheCacheFilledAtConstruction) {
    WriteTextFile("Scripts/MenuUpdate.lua", "Changed = true");
    const auto button = WithId(ButtonMessage("Start", "HoverOn"), MSG_GUI_BUTTON);
    Frame({&button});
    EXPECT_EQ(1u, Runs().size());
    EXPECT_EQ("nil", LuaGlobal(Scripts(), "Changed"));
}

// Keeps the empty WriteScripts of the base, so the controller is constructed with no menu script
// on disk.
class MenuControllerWithoutScript : public ScriptFixture {};

TEST_F(MenuControllerWithoutScript, AMissingMenuScriptIsReadOnceItAppears) {
    ButtonMessage button("Start", "ClickDown");
    button.SetId(MSG_GUI_BUTTON);
    app->GetMessageBus()->Post(button.Clone());
    app->GetMessageBus()->Dispatch();
    Singleton<MenuController>::Get()->Update();
    // The globals are set even when there is no script to run. The inner quotes come from the text
    // form LuaGlobal returns.
    EXPECT_EQ("'Button'", LuaGlobal(Scripts(), "MessageType"));
    // The failed first attempt must not be remembered: the next event finds the file and runs it.
    WriteTextFile("Scripts/MenuUpdate.lua", "Ran = ButtonEvent");
    app->GetMessageBus()->Post(button.Clone());
    app->GetMessageBus()->Dispatch();
    Singleton<MenuController>::Get()->Update();
    EXPECT_EQ("'ClickDown'", LuaGlobal(Scripts(), "Ran"));
}

}  // namespace
