/*
 * Feeds widgets one input per frame and compares the GUI messages they post, written as text
 * lines, with the exact list expected. Tables of cases cover the button, check box, drop box and
 * text field; the tests after them call setters and handlers directly or combine widgets. State
 * carries over within a case: a press has no position of its own, so what it hits depends on the
 * cursor step before it. The fixture makes a new widget manager for each test, so nothing carries
 * over between tests.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "Interface/Interface.h"
#include "WidgetEvents.h"

namespace {

using Events = std::vector<std::string>;

// One sequence of input and the GUI messages it must cause, in order.
struct EventCase {
    const char* name;
    std::vector<InputStep> steps;
    Events expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EventCase. Without it a failure would print the parameter's raw bytes instead of its name.
void PrintTo(const EventCase& c, std::ostream* out) {
    *out << c.name;
}

// Turns a case's sentence into a legal test name: "y 125 hovers choice 0, y 185 none" becomes
// "y_125_hovers_choice_0__y_185_none". Names in one table must still differ after this, since
// GoogleTest rejects duplicates; a difference in punctuation alone is not enough.
std::string CaseName(const ::testing::TestParamInfo<EventCase>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// The widgets of the tables: each kind once, apart from the others.
const HitRectangle BUTTON_RECTANGLE{100, 100, 200, 150};
const HitRectangle CHECK_BOX_RECTANGLE{100, 100, 140, 140};
const HitRectangle TEXT_FIELD_RECTANGLE{100, 100, 300, 140};
// Three options, row height 20, top 100: the header spans y 100-120, option i y 120 + 20i.
const DropBox::Geometry DROP_BOX_GEOMETRY{0, 100, 200, 20};

// Keyboard scan codes. The character is a separate argument of KeyDown, because a widget gets both
// and may act on either.
constexpr uint32_t KEY_A = 0x1E;
constexpr uint32_t KEY_B = 0x30;
constexpr uint32_t KEY_C = 0x2E;

// Empty, but needed: each widget kind has its own suite, so that its table is run against that
// kind alone.
class ButtonEvents : public WidgetFixture, public ::testing::WithParamInterface<EventCase> {};

TEST_P(ButtonEvents, PostsItsEventsInOrder) {
    Widgets().Create<Button>("B")->SetPosition(BUTTON_RECTANGLE);
    EXPECT_EQ(GetParam().expected, Run(GetParam().steps));
}

// Hover events mark changes only, so the second position inside posts nothing. Both corners of the
// edge case, (100, 150) and (200, 100), are inside, and x 200.5 is out. A click needs its press
// and release without a HoverOff between them: leaving forgets the press, so coming back and
// releasing gives no ClickUp.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonEvents,
    ::testing::Values(
        EventCase{
            "the cursor entering and leaving", {At(150, 120), At(150, 130), At(10, 10)}, {"B HoverOn", "B HoverOff"}},
        EventCase{
            "an edge counts as inside", {At(100, 150), At(200, 100), At(200.5f, 100)}, {"B HoverOn", "B HoverOff"}},
        EventCase{"a press then a release is a click",
                  {At(150, 120), Press(), Release()},
                  {"B HoverOn", "B ClickDown", "B ClickUp"}},
        EventCase{"leaving between press and release gives no click",
                  {At(150, 120), Press(), At(10, 10), At(150, 120), Release()},
                  {"B HoverOn", "B ClickDown", "B HoverOff", "B HoverOn"}},
        EventCase{"a release that follows no press posts nothing", {At(150, 120), Release()}, {"B HoverOn"}},
        EventCase{"a press outside the button posts nothing", {At(10, 10), Press(), Release()}, {}},
        EventCase{"the right and middle buttons reach no widget",
                  {At(150, 120), Press(1), Release(1), Press(2), Release(2)},
                  {"B HoverOn"}},
        EventCase{"keys reach a button but do nothing", {At(150, 120), KeyDown(KEY_A, 'a')}, {"B HoverOn"}}),
    CaseName);

class CheckBoxEvents : public WidgetFixture, public ::testing::WithParamInterface<EventCase> {};

TEST_P(CheckBoxEvents, PostsItsEventsInOrder) {
    Widgets().Create<CheckBox>("C")->SetPosition(CHECK_BOX_RECTANGLE);
    EXPECT_EQ(GetParam().expected, Run(GetParam().steps));
}

// Unlike a button, the check box acts on the press: two presses with their releases give one Check
// and one UnCheck. The cursor must be over it at that time, and only button 0 counts.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckBoxEvents,
    ::testing::Values(EventCase{"hovering", {At(120, 120), At(10, 10)}, {"C HoverOn", "C HoverOff"}},
                      EventCase{"each press toggles, releases do nothing",
                                {At(120, 120), Press(), Release(), Press(), Release()},
                                {"C HoverOn", "C Check", "C UnCheck"}},
                      EventCase{"a press outside does nothing", {At(10, 10), Press()}, {}},
                      EventCase{"a right press does nothing", {At(120, 120), Press(1)}, {"C HoverOn"}}),
    CaseName);

class DropBoxEvents : public WidgetFixture, public ::testing::WithParamInterface<EventCase> {};

TEST_P(DropBoxEvents, PostsItsEventsInOrder) {
    DropBox* dropBox = Widgets().Create<DropBox>("D");
    dropBox->SetGeometry(DROP_BOX_GEOMETRY);
    // The number of options sets where the open list ends: three rows of 20 below y 120 reach to y
    // 180, which makes y 185 a miss.
    for (const char* option : {"a", "b", "c"}) {
        dropBox->AddOption(option);
    }
    EXPECT_EQ(GetParam().expected, Run(GetParam().steps));
}

// HoverChoice events carry the row under the cursor, the others the selected option, -1 until one
// is chosen. For y 165 the row is (165 - 120) / 20 = 2.25, so option 2. It is selected before the
// list closes, which is why DropUp and HiliteOff already say 2. Closing by the header posts Select
// with the unchanged -1, and no HiliteOff, as the cursor is still on the header. Closing by a
// press outside posts no Select at all. Row -1 gets a HoverChoiceOn when a row is left, but no
// HoverChoiceOff when one is entered.
INSTANTIATE_TEST_SUITE_P(
    Table, DropBoxEvents,
    ::testing::Values(
        EventCase{"the header lights under the cursor",
                  {At(50, 110), At(50, 115), At(50, 150)},
                  {"D HiliteOn -1", "D HiliteOff -1"}},
        EventCase{"a press on the header opens the list", {At(50, 110), Press()}, {"D HiliteOn -1", "D DropDown -1"}},
        EventCase{"a press elsewhere while closed does nothing", {At(50, 150), Press()}, {}},
        EventCase{"y 125 hovers choice 0, y 185 none",
                  {At(50, 110), Press(), At(50, 125), At(50, 185)},
                  {"D HiliteOn -1", "D DropDown -1", "D HoverChoiceOn 0", "D HoverChoiceOff 0", "D HoverChoiceOn -1"}},
        EventCase{"choosing the third option",
                  {At(50, 110), Press(), At(50, 165), Press()},
                  {"D HiliteOn -1", "D DropDown -1", "D HoverChoiceOn 2", "D Select 2", "D DropUp 2", "D HiliteOff 2"}},
        EventCase{"a press on the header closes the list without choosing",
                  {At(50, 110), Press(), At(50, 125), At(50, 110), Press()},
                  {"D HiliteOn -1", "D DropDown -1", "D HoverChoiceOn 0", "D HoverChoiceOff 0", "D HoverChoiceOn -1",
                   "D Select -1", "D DropUp -1"}},
        EventCase{"a press outside the open list closes it",
                  {At(50, 110), Press(), At(50, 125), At(300, 300), Press()},
                  {"D HiliteOn -1", "D DropDown -1", "D HoverChoiceOn 0", "D HoverChoiceOff 0", "D HoverChoiceOn -1",
                   "D DropUp -1", "D HiliteOff -1"}},
        EventCase{
            "beside the list is no choice", {At(50, 110), Press(), At(201, 125)}, {"D HiliteOn -1", "D DropDown -1"}}),
    CaseName);

class TextFieldEvents : public WidgetFixture, public ::testing::WithParamInterface<EventCase> {};

TEST_P(TextFieldEvents, PostsItsEventsInOrder) {
    Widgets().Create<TextField>("T")->SetPosition(TEXT_FIELD_RECTANGLE);
    EXPECT_EQ(GetParam().expected, Run(GetParam().steps));
}

// Taken from TextField itself, so that the table follows the codes the field really tests for.
constexpr uint32_t LEFT_SHIFT = TextField::LEFT_SHIFT_KEY;
constexpr uint32_t RIGHT_SHIFT = TextField::RIGHT_SHIFT_KEY;
constexpr uint32_t BACKSPACE = TextField::BACKSPACE_KEY;
constexpr uint32_t RETURN = TextField::RETURN_KEY;
constexpr uint32_t KEYPAD_ENTER = TextField::KEYPAD_ENTER_KEY;

// An event carries the entry as it is after the key. Special keys are known by scan code:
// Backspace comes with the character '\r' and Return with '\n', and neither is added to the text.
// Activation puts the caret at 0, so in "ab" a typed c replaces the a and gives "cb". In the shift
// case the right shift is still down for the last key, yet '1' stays '1', as upper-casing changes
// letters only. A press on an active field posts nothing and leaves it active; hovering is silent
// until it is inactive again.
INSTANTIATE_TEST_SUITE_P(
    Table, TextFieldEvents,
    ::testing::Values(
        EventCase{"hovering while inactive", {At(150, 120), At(10, 10)}, {"T HoverOn ''", "T HoverOff ''"}},
        EventCase{"keys do nothing while inactive", {At(150, 120), KeyDown(KEY_A, 'a')}, {"T HoverOn ''"}},
        EventCase{"typing two letters, then Backspace",
                  {At(150, 120), Press(), KeyDown(KEY_A, 'a'), KeyDown(KEY_B, 'b'), KeyDown(BACKSPACE, '\r')},
                  {"T HoverOn ''", "T Activate ''", "T Entry 'a'", "T Entry 'ab'", "T Entry 'a'"}},
        EventCase{"after a new activation typing overwrites from the start",
                  {At(150, 120), Press(), KeyDown(KEY_A, 'a'), KeyDown(KEY_B, 'b'), KeyDown(RETURN, '\n'), Press(),
                   KeyDown(KEY_C, 'c')},
                  {"T HoverOn ''", "T Activate ''", "T Entry 'a'", "T Entry 'ab'", "T Deactivate 'ab'",
                   "T Activate 'ab'", "T Entry 'cb'"}},
        EventCase{"Backspace at the start does nothing",
                  {At(150, 120), Press(), KeyDown(BACKSPACE, '\r')},
                  {"T HoverOn ''", "T Activate ''"}},
        EventCase{"either shift upper-cases until released",
                  {At(150, 120), Press(), KeyDown(LEFT_SHIFT, 0), KeyDown(KEY_A, 'a'), KeyUp(LEFT_SHIFT),
                   KeyDown(KEY_B, 'b'), KeyDown(RIGHT_SHIFT, 0), KeyDown(KEY_C, 'c'), KeyDown(0x02, '1')},
                  {"T HoverOn ''", "T Activate ''", "T Entry 'A'", "T Entry 'Ab'", "T Entry 'AbC'", "T Entry 'AbC1'"}},
        EventCase{"a shift released while inactive does not stay held",
                  {At(150, 120), Press(), KeyDown(LEFT_SHIFT, 0), KeyDown(RETURN, '\n'), KeyUp(LEFT_SHIFT), Press(),
                   KeyDown(KEY_A, 'a')},
                  {"T HoverOn ''", "T Activate ''", "T Deactivate ''", "T Activate ''", "T Entry 'a'"}},
        EventCase{"keypad Enter deactivates",
                  {At(150, 120), Press(), KeyDown(KEYPAD_ENTER, '\n')},
                  {"T HoverOn ''", "T Activate ''", "T Deactivate ''"}},
        EventCase{"a press elsewhere deactivates, a press on the field does not",
                  {At(150, 120), Press(), Press(), At(10, 10), Press()},
                  {"T HoverOn ''", "T Activate ''", "T Deactivate ''"}},
        EventCase{"hovering while active posts nothing",
                  {At(150, 120), Press(), At(10, 10), At(150, 120)},
                  {"T HoverOn ''", "T Activate ''"}},
        EventCase{"keys without a character add nothing",
                  {At(150, 120), Press(), KeyDown(0x3B, 0)},
                  {"T HoverOn ''", "T Activate ''"}}),
    CaseName);

// A motion of 10 moves the cursor by 20, from 100 to 120. The position is held to 0-1278 across
// and 0-958 down, and what is posted is the held position, not the one asked for.
TEST_F(WidgetFixture, ACursorMovesByTwiceTheMotionHeldInsideTheScreen) {
    struct Case {
        const char* name;
        float startX;
        float startY;
        std::vector<InputStep> steps;
        Events expected;
        float x;
        float y;
    };
    // In the case placed far out the motion is along x only, but both axes are brought into range:
    // 2000 + 2 becomes 1278 and -50 becomes 0. A motion of zero posts nothing.
    const std::vector<Case> cases = {
        {"doubled motion", 100, 100, {Move(10, 0), Move(0, -5)}, {"cursor 120 100", "cursor 120 90"}, 120, 90},
        {"left stops at 0", 100, 100, {Move(-1000, 0)}, {"cursor 0 100"}, 0, 100},
        {"right stops at 1278", 100, 100, {Move(1000, 0)}, {"cursor 1278 100"}, 1278, 100},
        {"down stops at 958", 100, 100, {Move(0, 1000)}, {"cursor 100 958"}, 100, 958},
        {"placed far out, the next motion holds it", 2000, -50, {Move(1, 0)}, {"cursor 1278 0"}, 1278, 0},
        {"no motion reaches no widget", 100, 100, {Move(0, 0)}, {}, 100, 100},
    };
    for (const Case& c : cases) {
        Cursor* cursor = Widgets().Create<Cursor>(Cursor::NAME);
        // Sets the start anew, so that no case depends on where the one before it left the cursor.
        cursor->MoveTo(c.startX, c.startY);
        EXPECT_EQ(c.expected, Run(c.steps)) << c.name;
        EXPECT_EQ(c.x, cursor->GetX()) << c.name;
        EXPECT_EQ(c.y, cursor->GetY()) << c.name;
        // The picture has to move with the position, and it lies in the last layer so that it is
        // drawn over the widgets in lower ones.
        const TextureBox* box = cursor->GetTextureBox(Cursor::BOX_NAME);
        EXPECT_EQ(c.x + Cursor::SIZE, box->right) << c.name;
        EXPECT_EQ(c.y + Cursor::SIZE, box->bottom) << c.name;
        EXPECT_EQ(Widget::LAST_LAYER, box->layer) << c.name;
    }
}

TEST_F(WidgetFixture, ACursorStartsInTheMiddleAndWithoutItsPictureStaysPut) {
    Cursor* cursor = Widgets().Create<Cursor>(Cursor::NAME);
    EXPECT_EQ(Cursor::NAME, cursor->GetName());
    EXPECT_EQ(640.0f, cursor->GetX());
    EXPECT_EQ(480.0f, cursor->GetY());
    EXPECT_EQ("cursor", cursor->GetTextureBox(Cursor::BOX_NAME)->textureKey);
    // Without its box the cursor has no position to move: a motion posts nothing, and both
    // coordinates read 0 instead of the last place.
    cursor->RemoveTextureBox(Cursor::BOX_NAME);
    EXPECT_EQ(Events{}, Run({Move(5, 5)}));
    EXPECT_EQ(0.0f, cursor->GetX());
    EXPECT_EQ(0.0f, cursor->GetY());
}

// The cursor's own position comes back through the bus one frame later and is handed to the
// other widgets like any input.
TEST_F(WidgetFixture, TheCursorsPositionReachesTheOtherWidgetsInTheNextFrame) {
    Widgets().Create<Cursor>(Cursor::NAME)->MoveTo(100, 100);
    Widgets().Create<Button>("B")->SetPosition(BUTTON_RECTANGLE);
    // The motion itself means nothing to the button. The position it causes, (120, 110), lies
    // inside the button but is still waiting on the bus when this frame ends.
    EXPECT_EQ((Events{"cursor 120 110"}), Run({Move(10, 5)}));
    // The key is only there to run another frame; the button ignores it and now gets the waiting
    // position.
    EXPECT_EQ((Events{"B HoverOn"}), Run({KeyUp(KEY_A)}));
}

TEST_F(WidgetFixture, AnOpenDropBoxThatAnswersAnInputKeepsItFromTheOtherWidgets) {
    DropBox* dropBox = Widgets().Create<DropBox>("D");
    dropBox->SetGeometry(DROP_BOX_GEOMETRY);
    dropBox->AddOption("a");
    // Under the drop box's first option row.
    Widgets().Create<Button>("B")->SetPosition({0, 121, 50, 139});
    // (10, 125) is over both the first option row and the button. An open list must be asked first
    // and must keep what it uses, or a choice would also click whatever lies beneath it; so no
    // HoverOn from B appears here.
    EXPECT_EQ((Events{"D HiliteOn -1", "D DropDown -1", "D HoverChoiceOn 0"}),
              Run({At(10, 110), Press(), At(10, 125)}));
    // The drop box chose the option and closed: the button saw neither the position nor the press.
    EXPECT_EQ((Events{"D Select 0", "D DropUp 0", "D HiliteOff 0"}), Run({Press()}));
    EXPECT_EQ(0, dropBox->GetSelected());
    // Closed and away from the header, the drop box answers nothing and the button hears all.
    EXPECT_EQ((Events{"B HoverOn", "B ClickDown"}), Run({At(10, 130), Press()}));
}

TEST_F(WidgetFixture, DropBoxRowsOfNoHeightHoldNoChoice) {
    // A height of 0 or less leaves no row to hit, and a row number worked out by dividing by it
    // would be meaningless, so each way of asking for a choice has to give -1.
    for (const float rowHeight : {0.0f, -20.0f}) {
        DropBox* dropBox = Widgets().Create<DropBox>("D");
        dropBox->SetGeometry({0, 100, 200, rowHeight});
        dropBox->AddOption("a");
        // With no height the header is the line y = 100 (or nothing at all when negative).
        const Events opened = Run({At(10, 100), Press(), At(10, 100 + 25), Press()});
        EXPECT_EQ(-1, dropBox->GetSelected()) << rowHeight;
        EXPECT_EQ(-1, dropBox->GetHoveredChoice()) << rowHeight;
        // The other events may differ between the two heights, since the header can be hit at 0
        // but not at -20. Only a hover of option 0 is ruled out.
        for (const std::string& line : opened) {
            EXPECT_EQ(std::string::npos, line.find("HoverChoiceOn 0")) << rowHeight << ": " << line;
        }
        // A very large y must not turn into a row number either: converting a float that does not
        // fit into an integer is undefined in C++.
        EXPECT_EQ(-1, dropBox->ChoiceAt(10, 1e30f));
    }
}

TEST_F(WidgetFixture, SettingTheSelectionTakesOnlyAnOptionOrNone) {
    DropBox* dropBox = Widgets().Create<DropBox>("D");
    for (const char* option : {"a", "b", "c"}) {
        dropBox->AddOption(option);
    }
    struct Case {
        int32_t index;
        Events expected;
        int32_t selected;
    };
    // The cases run in order on one drop box. Valid indices are 0 to 2, and -1 clears the
    // selection; 3 and -2 are ignored without a message and leave option 1 selected. Setting the
    // same index again posts Select again, unlike a check box set to the value it already has.
    const std::vector<Case> cases = {
        {1, {"D Select 1"}, 1},    {1, {"D Select 1"}, 1}, {3, {}, 1}, {-2, {}, 1},
        {-1, {"D Select -1"}, -1}, {2, {"D Select 2"}, 2},
    };
    for (const Case& c : cases) {
        dropBox->SetSelected(c.index);
        // Take also empties the log, so each case sees only its own messages.
        EXPECT_EQ(c.expected, log.Take()) << c.index;
        EXPECT_EQ(c.selected, dropBox->GetSelected()) << c.index;
    }
}

TEST_F(WidgetFixture, RemovingOptionsKeepsTheSelectionInsideTheList) {
    DropBox* dropBox = Widgets().Create<DropBox>("D");
    for (const char* option : {"a", "b", "c", "d"}) {
        dropBox->AddOption(option);
    }
    // Option 2 is "c" at first. Removing "a" leaves the index at 2, which is now "d"; the index is
    // kept, not the text.
    dropBox->SetSelected(2);
    struct Case {
        int32_t removed;
        std::vector<std::string> options;
        int32_t selected;
    };
    // Each case works on the list left by the one before. Indices 5 and -1 remove nothing. The
    // selection is lowered only when it would pass the end: with two options left, 2 becomes 1,
    // then 0 with one left, and -1 once the list is empty.
    const std::vector<Case> cases = {
        {0, {"b", "c", "d"}, 2},  // the index stays, now naming what was option 3
        {5, {"b", "c", "d"}, 2}, {-1, {"b", "c", "d"}, 2},
        {2, {"b", "c"}, 1},  // the chosen option went: the last one is chosen
        {0, {"c"}, 0},           {0, {}, -1},
    };
    for (const Case& c : cases) {
        dropBox->RemoveOption(c.removed);
        EXPECT_EQ(c.options, dropBox->GetOptions()) << c.removed;
        EXPECT_EQ(c.selected, dropBox->GetSelected()) << c.removed;
    }
}

TEST_F(WidgetFixture, CheckBoxSetCheckedPostsOnlyChanges) {
    CheckBox* checkBox = Widgets().Create<CheckBox>("C");
    // A new check box is unchecked, so the first false changes nothing and posts nothing. The
    // second true is silent for the same reason.
    const std::vector<std::pair<bool, Events>> cases = {
        {false, {}},
        {true, {"C Check"}},
        {true, {}},
        {false, {"C UnCheck"}},
    };
    for (const auto& [value, expected] : cases) {
        checkBox->SetChecked(value);
        EXPECT_EQ(expected, log.Take()) << value;
        EXPECT_EQ(value, checkBox->IsChecked());
    }
}

TEST_F(WidgetFixture, TheTextFieldsCaretStaysInsideItsEntry) {
    TextField* field = Widgets().Create<TextField>("T");
    field->SetPosition(TEXT_FIELD_RECTANGLE);
    // Three characters are the most the entry may hold, which the last key of the typing below
    // runs into.
    field->SetMaximumLength(3);
    Run({At(150, 120), Press(), KeyDown(KEY_A, 'a'), KeyDown(KEY_B, 'b')});
    EXPECT_EQ(2, field->GetCaret());
    // A new entry after typing: the caret stays where typing left it.
    field->SetEntry("xyz");
    EXPECT_EQ(2, field->GetCaret());
    // With the caret at 2, a replaces the z of "xyz" and the caret moves to 3. There is no room
    // for b, yet the key still posts an Entry with the unchanged text. SetEntry itself posts
    // nothing, or its message would be first in this list.
    EXPECT_EQ((Events{"T Entry 'xya'", "T Entry 'xya'"}), Run({KeyDown(KEY_A, 'a'), KeyDown(KEY_B, 'b')}));
    EXPECT_EQ(3, field->GetCaret());
    // A shorter entry pulls the caret back to its end.
    field->SetEntry("q");
    // The caret was at 3 and the new entry has one character, so it moves to 1; Backspace then
    // removes the q in front of it.
    EXPECT_EQ(1, field->GetCaret());
    EXPECT_EQ((Events{"T Entry ''"}), Run({KeyDown(BACKSPACE, '\r')}));
    EXPECT_EQ(0, field->GetCaret());
    field->SetEntry("");
    // A negative maximum works like 0: the c is not taken, the caret stays at 0, and the key still
    // posts the empty entry.
    field->SetMaximumLength(-5);
    EXPECT_EQ((Events{"T Entry ''"}), Run({KeyDown(KEY_C, 'c')}));
    EXPECT_EQ(0, field->GetCaret());
}

TEST_F(WidgetFixture, AnActiveTextFieldTakesKeysOnlyWhileTheConsoleIsClosed) {
    // Destroys the Interface when the test body ends, before TearDown destroys the widget manager,
    // so that its console does not reach into other tests.
    struct MadeInterface {
        ~MadeInterface() { Singleton<Interface>::Destroy(); }
    } madeInterface;
    Console* console = Singleton<Interface>::Get()->GetConsole();
    Widgets().Create<TextField>("T")->SetPosition(TEXT_FIELD_RECTANGLE);
    // Activates the field once; it stays active through all console states, so only the console
    // can be what keeps the keys away.
    Run({At(150, 120), Press()});
    // What is typed into the console, the key that opens or closes it included, is its own.
    for (const int state : {ConsoleOutputBox::OPENING, ConsoleOutputBox::OPEN, ConsoleOutputBox::CLOSING}) {
        // The two moving states count as well as the open one: keys return to the field only when
        // the console is fully closed.
        console->SetState(state);
        EXPECT_EQ(Events{}, Run({KeyDown(KEY_A, 'a'), KeyUp(KEY_A)})) << state;
    }
    console->SetState(ConsoleOutputBox::CLOSED);
    // The entry is "b" alone, so none of the letters typed into the console was kept back and
    // added later.
    EXPECT_EQ(Events{"T Entry 'b'"}, Run({KeyDown(KEY_B, 'b'), KeyUp(KEY_B)}));
}

// Calls the field's handler directly, without bus or frames. The id is passed beside the message
// because these objects are never given one. True means that the field used the input up and other
// widgets should not get it.
TEST_F(WidgetFixture, HandleMessageAnswersWhetherTheInputWasConsumed) {
    TextField* field = Widgets().Create<TextField>("T");
    field->SetPosition(TEXT_FIELD_RECTANGLE);
    const CursorMessage inside(150, 120);
    const CursorMessage outside(10, 10);
    const MouseMessage press(0, 0, 0, 0);
    const KeyMessage shift(TextField::LEFT_SHIFT_KEY, 0);
    EXPECT_FALSE(field->HandleMessage(MSG_KEY_DOWN, shift));
    EXPECT_TRUE(field->HandleMessage(MSG_GUI_CURSOR, inside));
    // The same position again changes nothing, so it is left to others; the second press on the
    // active field below is answered in the same way.
    EXPECT_FALSE(field->HandleMessage(MSG_GUI_CURSOR, inside));
    EXPECT_TRUE(field->HandleMessage(MSG_MOUSE_BUTTON_DOWN, press));
    EXPECT_FALSE(field->HandleMessage(MSG_MOUSE_BUTTON_DOWN, press));
    // Hover changes of an active field post nothing but are its own.
    EXPECT_TRUE(field->HandleMessage(MSG_GUI_CURSOR, outside));
    // A shift key is not used up even by an active field, so the answer is the same as when it was
    // inactive.
    EXPECT_FALSE(field->HandleMessage(MSG_KEY_DOWN, shift));
    // A message of another class under an input id is not read.
    EXPECT_FALSE(field->HandleMessage(MSG_GUI_CURSOR, press));
    // The id alone does not prove the class: a cursor message under a key's id has to be refused,
    // not read as a key.
    EXPECT_FALSE(field->HandleMessage(MSG_KEY_DOWN, inside));
    // Of all these calls only the first hover and the activation posted anything; an answer of
    // true does not imply a message.
    EXPECT_EQ((Events{"T HoverOn ''", "T Activate ''"}), log.Take());
}

}  // namespace
