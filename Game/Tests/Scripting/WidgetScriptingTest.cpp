/*
 * Drives the Lua bindings for widgets from script calls and checks what they return, change and
 * post. The fixture runs one script that builds a known set of widgets, then starts a recorder for
 * GUI messages, so a test begins from the same values. Tests change things through scripts and
 * mostly read them back through other bindings, comparing results as text; the caret test also
 * feeds input messages straight to a widget. The table of expected readings serves twice: as a
 * test of its own and as the snapshot that shows whether rejected calls left anything behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Interface/Widgets/CheckBox.h"
#include "Interface/Widgets/Cursor.h"
#include "Interface/Widgets/DropBox.h"
#include "Interface/Widgets/TextField.h"
#include "LuaCall.h"
#include "ScriptFixture.h"
#include "System/Event/MessageIds.h"

namespace {

using Results = std::vector<std::string>;

// The recorder is given only these ids, so an "empty" recording says nothing about messages with
// other ids, such as cursor or key messages.
const std::vector<int> GUI_IDS = {MSG_GUI_BUTTON, MSG_GUI_CHECKBOX, MSG_GUI_DROPBOX, MSG_GUI_TEXTFIELD};

// One widget of every kind, and a plain one with a box and a text.
const char* const WIDGETS = R"(
CreateButton("B", "Box", "button", 10, 20, 110, 70)
CreateCheckBox("C", "Box", "checkBox", 200, 20, 236, 56)
CreateDropBox("D", "Box", "dropBox", 300, 100, 200, 20)
DropBoxAddOption("D", "a", "b", "c")
CreateTextField("T", "Box", "textField", 10, 300, 410, 340)
CreateWidget("W")
CreateTextureBox("W", "Pic", "panel", 1, 2, 3, 4)
CreateText("W", "Line", "HEADING", "hello", 5, 6, 0.5, 0.25, 1, 0.75, 3)
CreateCursor()
)";

// One Lua expression and the values it must return, in order. Results are text that keeps the Lua
// type visible: a number is bare (3), a string carries single quotes ('a'), and a nil is the word
// nil. An empty list means the call returned no values at all, which differs from returning one
// nil.
struct Call {
    const char* call;
    Results results;
};

// What the reading bindings answer about the widgets of WIDGETS.
const std::vector<Call> READINGS = {
    {"GetButtonPosition('B')", {"10", "20", "110", "70"}},
    {"GetCheckBoxPosition('C')", {"200", "20", "236", "56"}},
    {"IsChecked('C')", {"0"}},
    {"GetDropBoxPosition('D')", {"300", "100", "200", "20"}},
    {"DropBoxNumberOfOptions('D')", {"3"}},
    {"DropBoxGetOption('D', 0)", {"'a'"}},
    {"DropBoxGetOption('D', 1.9)", {"'b'"}},
    {"DropBoxGetOption('D', '2')", {"'c'"}},
    {"GetDropBoxSelected('D')", {"-1"}},
    {"GetTextFieldPosition('T')", {"10", "300", "410", "340"}},
    {"GetTextFieldEntry('T')", {"''"}},
    {"GetTextFieldData('T')", {"20", "0"}},
    {"GetCursorPosition()", {"640", "480"}},
    {"GetTextureBox('W', 'Pic')", {"'panel'", "1", "2", "3", "4", "1"}},
    {"GetTextureBox('B', 'Box')", {"'button'", "10", "20", "110", "70", "1"}},
    {"GetTextureBox('D', 'Box')", {"'dropBox'", "300", "100", "500", "120", "1"}},
    {"GetTextureBox('Cursor', 'CursorTexture')", {"'cursor'", "640", "480", "670", "510", "5"}},
    {"GetText('W', 'Line')", {"'HEADING'", "'hello'", "5", "6", "0.5", "0.25", "1", "0.75", "3"}},
};

class WidgetScripting : public ScriptFixture {
protected:
    // If the widget script fails, the assertion leaves here with the recorder still null.
    // GoogleTest then skips the test body but still runs TearDown, where resetting a null pointer
    // is harmless. The base set-up must come first, because the script needs its Lua state.
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(Scripts().RunString(WIDGETS));
        recorder = std::make_unique<MessageRecorder>(GUI_IDS);
    }
    // Undoes SetUp in reverse order: the recorder was made last, so it goes before the base
    // fixture takes down what it was built on.
    void TearDown() override {
        recorder.reset();
        ScriptFixture::TearDown();
    }

    // The answers of every reading binding, and of the ones that must give nothing.
    std::vector<LuaCallResult> State() {
        std::vector<LuaCallResult> state;
        for (const Call& reading : READINGS) {
            state.push_back(CallLua(Scripts(), reading.call));
        }
        // Watches names that the rejected calls try to create: text L2, box P2 and button X. Lua
        // cuts each call in a list to one value except the last, so with nothing there this gives
        // two nils and then no value from GetButtonPosition. If any of them appeared, the list
        // would change.
        state.push_back(CallLua(Scripts(), "GetText('W', 'L2'), GetTextureBox('W', 'P2'), GetButtonPosition('X')"));
        return state;
    }

    template <class Kind>
    Kind* Find(const std::string& name) {
        // The cast gives null for a widget of another kind as well as for a null lookup, so
        // callers check the pointer before using it. The caller gets a borrowed pointer.
        return dynamic_cast<Kind*>(Singleton<WidgetManager>::Get()->GetWidget(name));
    }

    std::unique_ptr<MessageRecorder> recorder;
};

// Asks Lua for the type of each global name; one that was never registered would answer 'nil'
// instead of 'function'. The count guards the list itself against a lost entry, so a new binding
// needs both its name and a higher number here. It does not notice bindings that are registered
// but not listed.
TEST_F(WidgetScripting, RegistersEveryGuiBinding) {
    const char* const names[] = {
        "CreateCursor",
        "GetCursorPosition",
        "SetCursorPosition",
        "CreateButton",
        "GetButtonPosition",
        "SetButtonPosition",
        "CreateCheckBox",
        "GetCheckBoxPosition",
        "SetCheckBoxPosition",
        "IsChecked",
        "Check",
        "CreateDropBox",
        "GetDropBoxPosition",
        "SetDropBoxPosition",
        "DropBoxAddOption",
        "DropBoxRemoveOption",
        "DropBoxGetOption",
        "DropBoxNumberOfOptions",
        "GetDropBoxSelected",
        "SetDropBoxSelected",
        "CreateTextField",
        "GetTextFieldPosition",
        "SetTextFieldPosition",
        "GetTextFieldEntry",
        "SetTextFieldEntry",
        "GetTextFieldData",
        "SetTextFieldData",
        "CreateWidget",
        "RemoveWidget",
        "RemoveAllWidgets",
        "CreateTextureBox",
        "RemoveTextureBox",
        "GetTextureBox",
        "SetTextureBox",
        "CreateText",
        "RemoveText",
        "GetText",
        "SetText",
    };
    EXPECT_EQ(38u, std::size(names));
    for (const char* name : names) {
        EXPECT_EQ(Results{"'function'"}, CallLua(Scripts(), std::string("type(") + name + ")").results) << name;
    }
}

// Runs against the untouched widgets, so the values follow from the creating script. Option
// indices start at 0 and lose their fraction: 1.9 reads option 1, 'b', and the string '2' reads
// 'c'. A drop box is placed by corner and size, but its texture box answers with two corners: 300,
// 100, 200, 20 becomes 300, 100, 500, 120.
TEST_F(WidgetScripting, ReadingBindingsAnswerWithTheWidgetsValues) {
    for (const Call& reading : READINGS) {
        const LuaCallResult result = CallLua(Scripts(), reading.call);
        EXPECT_TRUE(result.ok) << reading.call;
        EXPECT_EQ(reading.results, result.results) << reading.call;
    }
}

// Calls with missing or mistyped arguments, widgets, boxes or texts that are not there, widgets
// of another kind and values out of range: each raises no Lua error, answers nothing, posts
// nothing and changes nothing.
TEST_F(WidgetScripting, BadCallsDoNothingAndRaiseNoError) {
    // The calls share one set of widgets and run in sequence, so an entry that took effect could
    // alter what later ones meet. D has three options, which makes 3 and -1 the nearest indices
    // outside 0 to 2. In Lua 0/0 is NaN and 1/0 is infinity; these and 1e300 are refused as
    // coordinates. A second box 'Pic' or text 'Line' on the same widget is refused too, whereas
    // creating a widget under a taken name replaces it, so that belongs among the good calls.
    const char* const calls[] = {
        "GetButtonPosition('C')",
        "GetButtonPosition('nope')",
        "GetButtonPosition()",
        "GetButtonPosition({})",
        "GetCheckBoxPosition('B')",
        "GetTextFieldPosition('D')",
        "GetDropBoxPosition('T')",
        "IsChecked('B')",
        "IsChecked()",
        "DropBoxGetOption('D', 3)",
        "DropBoxGetOption('D', -1)",
        "DropBoxGetOption('D')",
        "DropBoxGetOption('D', 'x')",
        "DropBoxGetOption('B', 0)",
        "DropBoxNumberOfOptions('W')",
        "GetDropBoxSelected('nope')",
        "GetTextFieldEntry('B')",
        "GetTextFieldData('W')",
        "GetTextureBox('W')",
        "GetTextureBox('W', 'nope')",
        "GetTextureBox('nope', 'Pic')",
        "GetText('W', 'nope')",
        "GetText('B', 'Line')",
        "GetText()",
        "CreateButton()",
        "CreateButton('X')",
        "CreateButton('X', 'Box', 'button', 1, 2, 3)",
        "CreateButton('X', 'Box', 'button', 1, 2, 3, 'b')",
        "CreateButton('', 'Box', 'button', 1, 2, 3, 4)",
        "CreateButton('X', 'Box', 'button', 1, 2, 3, 0/0)",
        "CreateButton('X', 'Box', 'button', 1, 2, 3, 1e300)",
        "CreateButton('X', {}, 'button', 1, 2, 3, 4)",
        "CreateCheckBox('X')",
        "CreateCheckBox('', 'B', 'k', 1, 2, 3, 4)",
        "CreateDropBox('X', 'Box', 'dropBox', 1, 2, 3)",
        "CreateDropBox('', 'Box', 'dropBox', 1, 2, 3, 4)",
        "CreateTextField('X')",
        "CreateTextField('X', 'Box', 'textField', 1, 2, 3, 1/0)",
        "CreateWidget()",
        "CreateWidget({})",
        "CreateWidget('')",
        "SetButtonPosition('B')",
        "SetButtonPosition('C', 1, 2, 3, 4)",
        "SetButtonPosition('B', 1, 2, 3)",
        "SetCheckBoxPosition('B', 1, 2, 3, 4)",
        "SetTextFieldPosition('nope', 1, 2, 3, 4)",
        "SetDropBoxPosition('D', 1, 2, 3)",
        "SetDropBoxPosition('D', 1, 2, 3, 1/0)",
        "Check('C')",
        "Check('B', 1)",
        "Check('C', 'yes')",
        "Check('C', 0/0)",
        "Check()",
        "DropBoxAddOption('nope', 'x')",
        "DropBoxAddOption('B', 'x')",
        "DropBoxAddOption()",
        "DropBoxAddOption('D')",
        "DropBoxAddOption('D', {}, 'x')",
        "DropBoxRemoveOption('D')",
        "DropBoxRemoveOption('D', 3)",
        "DropBoxRemoveOption('D', -1)",
        "DropBoxRemoveOption('D', 1e300)",
        "DropBoxRemoveOption('T', 0)",
        "SetDropBoxSelected('D', 3)",
        "SetDropBoxSelected('D', -1)",
        "SetDropBoxSelected('D')",
        "SetDropBoxSelected('B', 0)",
        "SetDropBoxSelected('D', 0/0)",
        "SetTextFieldEntry('T')",
        "SetTextFieldEntry('B', 'x')",
        "SetTextFieldEntry('T', {})",
        "SetTextFieldData('T')",
        "SetTextFieldData('T', 'long')",
        "SetTextFieldData('T', 1e10)",
        "SetTextFieldData('D', 5)",
        "RemoveWidget()",
        "RemoveWidget('nope')",
        "RemoveWidget({})",
        "CreateTextureBox('nope', 'P2', 'k', 1, 2, 3, 4)",
        "CreateTextureBox('W', 'P2', 'k', 1, 2, 3)",
        "CreateTextureBox('W', 'P2', 'k', 1, 2, 3, 4, 1e300)",
        "CreateTextureBox('W', 'P2', {}, 1, 2, 3, 4)",
        "CreateTextureBox('W', '', 'k', 1, 2, 3, 4)",
        "CreateTextureBox('W', 'Pic', 'other', 9, 9, 9, 9, 4)",
        "RemoveTextureBox('W')",
        "RemoveTextureBox('nope', 'Pic')",
        "RemoveTextureBox('W', 'nope')",
        "SetTextureBox('W', 'nope', 'k', 1, 2, 3, 4)",
        "SetTextureBox('W', 'Pic', 'k', 1, 2, 3)",
        "SetTextureBox('W', 'Pic', 'k', 1, 2, 3, 4, 0/0)",
        "SetTextureBox('nope', 'Pic', 'k', 1, 2, 3, 4)",
        "CreateText('W', 'L2', 'TITLE', 'x', 1, 2, 1, 1, 1)",
        "CreateText('nope', 'L2', 'TITLE', 'x', 1, 2, 1, 1, 1, 1)",
        "CreateText('W', 'L2', 'TITLE', {}, 1, 2, 1, 1, 1, 1)",
        "CreateText('W', '', 'TITLE', 'x', 1, 2, 1, 1, 1, 1)",
        "CreateText('W', 'Line', 'TITLE', 'again', 1, 2, 1, 1, 1, 1)",
        "RemoveText('W')",
        "RemoveText('W', 'nope')",
        "RemoveText('nope', 'Line')",
        "SetText('W', 'nope', 'TITLE', 'x', 1, 2, 1, 1, 1, 1)",
        "SetText('W', 'Line', 'TITLE', 'x', 1, 2, 1, 1, 1)",
        "SetText('W', 'Line', 'TITLE', 'x', 1, 2, 1, 1, 1, 1, 1e300)",
        "SetCursorPosition()",
        "SetCursorPosition(1)",
        "SetCursorPosition('a', 'b')",
        "SetCursorPosition(0/0, 1)",
    };
    // Taken once before the whole run, not per call: a later difference names the reading that
    // changed, and the call responsible has to be found among the list.
    const std::vector<LuaCallResult> before = State();
    for (const char* call : calls) {
        const LuaCallResult result = CallLua(Scripts(), call);
        EXPECT_TRUE(result.ok) << call;
        EXPECT_EQ(Results{}, result.results) << call;
    }
    const std::vector<LuaCallResult> after = State();
    // Fatal on purpose, since the loop below indexes both snapshots with one counter.
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // The snapshot has one entry more than READINGS, the one for absent names, so the last
        // index must not be used to look up a label.
        EXPECT_EQ(before[i].results, after[i].results) << (i < READINGS.size() ? READINGS[i].call : "absent ones");
    }
    // The six are B, C, D, T, W and Cursor. The count catches what the snapshot cannot, such as a
    // check box named X or a widget with an empty name, because GetButtonPosition('X') would stay
    // silent for a check box.
    EXPECT_EQ(6u, Singleton<WidgetManager>::Get()->GetWidgetCount());
    EXPECT_TRUE(recorder->Collect().empty());
}

// Changes that must take effect, each read back with the binding that reads it.
TEST_F(WidgetScripting, GoodCallsChangeWhatTheyName) {
    // The change is run as a script and may hold several statements; the reading is an expression
    // whose values are compared.
    struct Case {
        const char* change;
        const char* reading;
        Results results;
    };
    // Fractions are cut toward zero: 3.7 gives 3 and -2.5 gives -2, not -3. A left-out last number
    // means 1 even when setting, so Line's 3 becomes 1. Adding options stops at the first unusable
    // one: 'x', {}, 'z' takes D from 3 to 4. Removal keeps the selected index, not the option:
    // with a, b, c, d and index 2, removing a leaves index 2, now 'd'; with only a, b, c, index 2
    // would pass the end and becomes 1. Moving a button leaves its texture box at the old corners.
    const std::vector<Case> cases = {
        {"CreateTextureBox('W', 'P7', 'k', 1, 2, 3, 4)", "GetTextureBox('W', 'P7')", {"'k'", "1", "2", "3", "4", "1"}},
        {"CreateTextureBox('W', 'P8', 'k', 1, 2, 3, 4, 3.7)", "select(6, GetTextureBox('W', 'P8'))", {"3"}},
        {"CreateTextureBox('W', 'P9', 'k', 1, 2, 3, 4, -2.5)", "select(6, GetTextureBox('W', 'P9'))", {"-2"}},
        {"CreateTextureBox('W', 'P10', 'k', 1, 2, 3, 4, 'top')", "select(6, GetTextureBox('W', 'P10'))", {"1"}},
        {"SetTextureBox('W', 'Pic', 'other', 5, 6, 7, 8)",
         "GetTextureBox('W', 'Pic')",
         {"'other'", "5", "6", "7", "8", "1"}},
        {"SetTextureBox('W', 'Pic', 'other', 5, 6, 7, 8, 4)", "select(6, GetTextureBox('W', 'Pic'))", {"4"}},
        {"RemoveTextureBox('W', 'Pic')", "GetTextureBox('W', 'Pic')", {}},
        {"CreateText('W', 'L2', 'FANCY', 'x', 1, 2, 0, 0, 0, 1)",
         "GetText('W', 'L2')",
         {"'CONSOLE'", "'x'", "1", "2", "0", "0", "0", "1", "1"}},
        {"CreateText('W', 'L3', 'TITLE', 7, 1, 2, 0, 0, 0, 1, 5)",
         "GetText('W', 'L3')",
         {"'TITLE'", "'7'", "1", "2", "0", "0", "0", "1", "5"}},
        {"SetText('W', 'Line', 'CONSOLE', 'bye', 9, 8, 0, 1, 0, 0.5)",
         "GetText('W', 'Line')",
         {"'CONSOLE'", "'bye'", "9", "8", "0", "1", "0", "0.5", "1"}},
        {"RemoveText('W', 'Line')", "GetText('W', 'Line')", {}},
        {"SetButtonPosition('B', 1, 2, 3, 4)", "GetButtonPosition('B')", {"1", "2", "3", "4"}},
        {"SetButtonPosition('B', 1, 2, 3, 4)", "GetTextureBox('B', 'Box')", {"'button'", "10", "20", "110", "70", "1"}},
        {"SetCheckBoxPosition('C', 5, 6, 7, 8)", "GetCheckBoxPosition('C')", {"5", "6", "7", "8"}},
        {"SetTextFieldPosition('T', 5, 6, 7, 8)", "GetTextFieldPosition('T')", {"5", "6", "7", "8"}},
        {"SetDropBoxPosition('D', 5, 6, 7, 8)", "GetDropBoxPosition('D')", {"5", "6", "7", "8"}},
        {"DropBoxAddOption('D', 'x', 5, 'z')", "DropBoxGetOption('D', 4)", {"'5'"}},
        {"DropBoxAddOption('D', 'x', {}, 'z')", "DropBoxNumberOfOptions('D')", {"4"}},
        {"SetDropBoxSelected('D', 2) DropBoxRemoveOption('D', 0)", "GetDropBoxSelected('D')", {"1"}},
        {"DropBoxAddOption('D', 'd') SetDropBoxSelected('D', 2) DropBoxRemoveOption('D', 0)",
         "GetDropBoxSelected('D'), DropBoxGetOption('D', 2)",
         {"2", "'d'"}},
        {"SetTextFieldEntry('T', 'typed')", "GetTextFieldEntry('T')", {"'typed'"}},
        {"SetTextFieldData('T', 5.9)", "GetTextFieldData('T')", {"5", "0"}},
        {"SetCursorPosition(2000, -50)", "GetCursorPosition()", {"2000", "-50"}},
        {"SetCursorPosition(2000, -50)",
         "GetTextureBox('Cursor', 'CursorTexture')",
         {"'cursor'", "2000", "-50", "2030", "-20", "5"}},
        {"RemoveWidget('Cursor')", "GetCursorPosition()", {}},
        {"CreateWidget('Cursor')", "GetCursorPosition()", {}},
        {"CreateWidget('Cursor') CreateCursor()", "GetCursorPosition()", {"640", "480"}},
        {"CreateWidget('B')", "GetButtonPosition('B')", {}},
        {"CreateButton('B', 'Other', 'k', 1, 2, 3, 4)", "GetTextureBox('B', 'Box')", {}},
        {"RemoveAllWidgets()", "GetButtonPosition('B'), GetText('W', 'Line')", {"nil"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Each case starts from rebuilt widgets, so cases can be added or reordered freely.
        // Clearing first matters because rerunning the script alone would not remove widgets that
        // a change made under other names.
        ASSERT_TRUE(Scripts().RunString("RemoveAllWidgets()"));
        ASSERT_TRUE(Scripts().RunString(WIDGETS));
        ASSERT_TRUE(Scripts().RunString(c.change));
        const LuaCallResult result = CallLua(Scripts(), c.reading);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(c.results, result.results);
    }
}

// Check posts only when the tick changes: 1 posts "C Check", 2 finds the box ticked already and
// posts nothing, 0 posts "C UnCheck". Selecting in the drop box posts each time, even when index 2
// is chosen again, so listeners must cope with a repeated selection.
TEST_F(WidgetScripting, OnlyCheckAndSetDropBoxSelectedPostMessages) {
    ASSERT_TRUE(
        Scripts().RunString("Check('C', 1) Check('C', 2) Check('C', 0) SetDropBoxSelected('D', 2) "
                            "SetDropBoxSelected('D', 2) SetTextFieldEntry('T', 'x') SetCursorPosition(5, 5)"));
    std::vector<std::string> posted;
    for (const auto& message : recorder->Collect()) {
        if (const auto* check = dynamic_cast<const CheckBoxMessage*>(message.get())) {
            posted.push_back(check->widgetName + " " + check->event);
        } else if (const auto* drop = dynamic_cast<const DropBoxMessage*>(message.get())) {
            posted.push_back(drop->widgetName + " " + drop->event + " " + std::to_string(drop->index));
        } else {
            // Keeps a button or text field message in the list instead of dropping it, so an
            // unexpected post makes the comparison fail.
            posted.push_back("other");
        }
    }
    // Compares order as well as content, so messages must arrive in the order the script caused
    // them.
    EXPECT_EQ((std::vector<std::string>{"C Check", "C UnCheck", "D Select 2", "D Select 2"}), posted);
    EXPECT_EQ(Results{"0"}, CallLua(Scripts(), "IsChecked('C')").results);
}

// Check ticks for every number but 0, whatever state the box was in; an argument that is no
// number leaves the box as it was.
TEST_F(WidgetScripting, CheckTicksForAnyNumberButZero) {
    // The argument as Lua source, then the expected IsChecked answer from each starting state.
    // Rows with equal columns are numbers, which decide the state; rows with "0", "1" leave it
    // alone, and 0/0 (NaN) is among them. The value must be tested as a double: 0.5 cut to an
    // integer, or 1e-300 narrowed to a float, would become 0 and untick the box.
    struct Case {
        const char* n;
        const char* fromUnticked;
        const char* fromTicked;
    };
    const Case cases[] = {
        {"0", "0", "0"},      {"-0", "0", "0"},    {"'0'", "0", "0"}, {"0.0", "0", "0"},  {"1", "1", "1"},
        {"0.5", "1", "1"},    {"-0.5", "1", "1"},  {"-1", "1", "1"},  {"2", "1", "1"},    {"'0.5'", "1", "1"},
        {"1e-300", "1", "1"}, {"1e300", "1", "1"}, {"1/0", "1", "1"}, {"-1/0", "1", "1"}, {"0/0", "0", "1"},
        {"'yes'", "0", "1"},  {"{}", "0", "1"},    {"nil", "0", "1"},
    };
    for (const Case& c : cases) {
        for (const bool ticked : {false, true}) {
            SCOPED_TRACE(std::string(c.n) + (ticked ? " on a ticked box" : " on an unticked box"));
            // The box keeps its state from one round to the next, so the starting state is set
            // each time and confirmed before the call under test; otherwise a failed set-up could
            // look like a wrong result.
            ASSERT_TRUE(Scripts().RunString(ticked ? "Check('C', 1)" : "Check('C', 0)"));
            ASSERT_EQ(Results{ticked ? "1" : "0"}, CallLua(Scripts(), "IsChecked('C')").results);
            const LuaCallResult result = CallLua(Scripts(), std::string("Check('C', ") + c.n + ")");
            EXPECT_TRUE(result.ok);
            EXPECT_EQ(Results{}, result.results);
            EXPECT_EQ(Results{ticked ? c.fromTicked : c.fromUnticked}, CallLua(Scripts(), "IsChecked('C')").results);
        }
    }
}

// The entry is replaced; the caret stays where typing left it, so the next character lands there.
TEST_F(WidgetScripting, SetTextFieldEntryKeepsTheCaret) {
    TextField* field = Find<TextField>("T");
    ASSERT_NE(nullptr, field);
    // The point (20, 320) lies inside T, which spans 10, 300 to 410, 340. It is sent before the
    // button press, which itself passes only zeros, so that the press lands on the field and the
    // keys after it are accepted.
    field->HandleMessage(MSG_GUI_CURSOR, CursorMessage(20, 320));
    field->HandleMessage(MSG_MOUSE_BUTTON_DOWN, MouseMessage(0, 0, 0, 0));
    field->HandleMessage(MSG_KEY_DOWN, KeyMessage(0x1E, 'a'));
    field->HandleMessage(MSG_KEY_DOWN, KeyMessage(0x30, 'b'));
    ASSERT_TRUE(Scripts().RunString("SetTextFieldEntry('T', 'wxyz')"));
    // Two typed characters put the caret at 2, the second value; the first, 20, is the one
    // SetTextFieldData changes. Replacing "ab" with four characters moves neither.
    EXPECT_EQ((Results{"20", "2"}), CallLua(Scripts(), "GetTextFieldData('T')").results);
    field->HandleMessage(MSG_KEY_DOWN, KeyMessage(0x2E, 'c'));
    // Typing overwrites at the caret instead of inserting: index 2 of "wxyz" is y, so c gives
    // "wxcz", still four characters long, and the caret steps to 3.
    EXPECT_EQ(Results{"'wxcz'"}, CallLua(Scripts(), "GetTextFieldEntry('T')").results);
    EXPECT_EQ((Results{"20", "3"}), CallLua(Scripts(), "GetTextFieldData('T')").results);
}

}  // namespace
