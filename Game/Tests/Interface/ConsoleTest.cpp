// The debug console's box: the slide open and closed by the grave-accent key, the input line's
// editing and shift rule, the 50 lines it keeps, and lines printed on another thread.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Interface/Interface.h"
#include "Support/AppCore.h"
#include "Support/TestSupport.h"
#include "System/Event/MessageBus.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

constexpr uint32_t GRAVE = 0x29;
constexpr uint32_t LEFT_SHIFT = 0x2A;
constexpr uint32_t RIGHT_SHIFT = 0x36;
constexpr uint32_t CAPS_LOCK = 0x3A;
constexpr uint32_t BACKSPACE = 14;
constexpr uint32_t TAB = 15;
constexpr uint32_t ENTER = 28;
constexpr uint32_t ANY_KEY = 0x10;  // a typing key with no rule of its own

// Drives the Interface's own Console one key or frame at a time. The working directory is declared
// before the core, so the core is built after it and destroyed before it.
class ConsoleBox : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the Interface is created, because the box is laid out across the reference
        // width these settings give.
        Singleton<Application>::Get()->UseDefaultSettings();  // the defaults: a 1280 x 960 reference
        Singleton<Interface>::Create();
        Singleton<Interface>::Get()->Start();
        console = Singleton<Interface>::Get()->GetConsole();
    }

    // Runs before the fixture's members are destroyed, so the singletons go while the App's core
    // still stands. Left alive, they would carry their state into the next test of the same
    // process.
    void TearDown() override {
        Singleton<Interface>::Destroy();
        Singleton<DebugOutput>::Destroy();
    }

    // A key event through the App's bus, handled as the console's update handles its queue.
    void Key(uint32_t scanCode, uint32_t character, bool down = true) {
        auto message = std::make_unique<KeyMessage>(scanCode, character);
        // The id has to be set before the post, which moves the message away and leaves this
        // pointer empty.
        message->SetId(down ? MSG_KEY_DOWN : MSG_KEY_UP);
        Singleton<Application>::Get()->GetMessageBus()->Post(std::move(message));
        // Dispatch brings the posted event to the console's queue and ProcessQueue works through
        // it. No frame time passes here, so a slide moves only when a test calls Advance.
        Singleton<Application>::Get()->GetMessageBus()->Dispatch();
        console->ProcessQueue();
    }

    // Presses and releases a key that types the character.
    void Type(uint32_t character) {
        Key(ANY_KEY, character);
        Key(ANY_KEY, character, false);
    }

    void Open() {
        // This is a toggle, so the box must be closed beforehand. One second covers the whole
        // slide. A failed ASSERT here ends only this helper, and the calling test goes on.
        Key(GRAVE, '~');
        console->Advance(1.0f);
        ASSERT_EQ(ConsoleOutputBox::OPEN, console->GetState());
    }

    TemporaryWorkingDirectory directory;
    ScopedAppCore core;
    Console* console = nullptr;
};

TEST_F(ConsoleBox, TheInterfaceLaysOutAClosedBoxAcrossTheReferenceWidth) {
    EXPECT_EQ(ConsoleOutputBox::CLOSED, console->GetState());
    EXPECT_EQ(0xAAFFFFFFu, console->GetColor());
    const ConsoleRectangle& open = console->GetOpenRectangle();
    const ConsoleRectangle& closed = console->GetClosedRectangle();
    EXPECT_EQ(Vector3(0, 0, 0), open.topLeft);
    EXPECT_EQ(Vector3(1280, 400, 0), open.bottomRight);
    EXPECT_EQ(Vector3(0, 0, 0), closed.topLeft);
    // The closed bottom edge is at -1, one unit above the top of the screen, so the slide covers
    // 401 units and half-way reaches -1 + 200.5 = 199.5.
    EXPECT_EQ(Vector3(1280, -1, 0), closed.bottomRight);
}

// A run of toggles and frames, with the state and progress after each step.
struct SlideStep {
    // When true, the step is a grave-accent press and the seconds are not read.
    bool toggle;  // else a frame of `seconds`
    float seconds;
    int state;
    float progress;
};

struct SlideCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<SlideStep> steps;
};

// A case prints as its name, so the names ctest lists stay the same from run to run.
void PrintTo(const SlideCase& c, std::ostream* out) {
    *out << c.name;
}

// Progress runs at 1 a second either way and stops at 0 and 1. A toggle changes only the
// direction: pressed at 0.5 while opening, the box stays at 0.5, and after 0.25 seconds of closing
// it stands at 0.25. The frames of 0 seconds check that turning back causes no jump.
const SlideCase SLIDE_CASES[] = {
    {"OpensInOneSecondAndStaysOpen",
     {{true, 0, ConsoleOutputBox::OPENING, 0.0f},
      {false, 0.25f, ConsoleOutputBox::OPENING, 0.25f},
      {false, 0.5f, ConsoleOutputBox::OPENING, 0.75f},
      {false, 0.25f, ConsoleOutputBox::OPEN, 1.0f},
      {false, 5.0f, ConsoleOutputBox::OPEN, 1.0f}}},
    {"ClosesInOneSecond",
     {{true, 0, ConsoleOutputBox::OPENING, 0.0f},
      {false, 1.0f, ConsoleOutputBox::OPEN, 1.0f},
      {true, 0, ConsoleOutputBox::CLOSING, 1.0f},
      {false, 0.4f, ConsoleOutputBox::CLOSING, 0.6f},
      {false, 0.6f, ConsoleOutputBox::CLOSED, 0.0f},
      {false, 0.1f, ConsoleOutputBox::CLOSED, 0.0f}}},
    {"ASecondPressHalfWayTurnsTheSlideBackFromThere",
     {{true, 0, ConsoleOutputBox::OPENING, 0.0f},
      {false, 0.5f, ConsoleOutputBox::OPENING, 0.5f},
      {true, 0, ConsoleOutputBox::CLOSING, 0.5f},
      {false, 0.0f, ConsoleOutputBox::CLOSING, 0.5f},
      {false, 0.25f, ConsoleOutputBox::CLOSING, 0.25f},
      {false, 0.25f, ConsoleOutputBox::CLOSED, 0.0f}}},
    {"ClosingTurnsBackToOpening",
     {{true, 0, ConsoleOutputBox::OPENING, 0.0f},
      {false, 1.0f, ConsoleOutputBox::OPEN, 1.0f},
      {true, 0, ConsoleOutputBox::CLOSING, 1.0f},
      {false, 0.3f, ConsoleOutputBox::CLOSING, 0.7f},
      {true, 0, ConsoleOutputBox::OPENING, 0.7f},
      {false, 0.0f, ConsoleOutputBox::OPENING, 0.7f},
      {false, 0.3f, ConsoleOutputBox::OPEN, 1.0f}}},
};

// ConsoleBox already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ConsoleSlide : public ConsoleBox, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(ConsoleSlide, FollowsTheToggleAndTheFrames) {
    int step = 0;
    for (const SlideStep& s : GetParam().steps) {
        if (s.toggle) {
            Key(GRAVE, '~');
        } else {
            console->Advance(s.seconds);
        }
        EXPECT_EQ(s.state, console->GetState()) << "step " << step;
        EXPECT_NEAR(s.progress, console->GetProgress(), 1e-5f) << "step " << step;
        ++step;
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, ConsoleSlide, ::testing::ValuesIn(SLIDE_CASES),
                         [](const ::testing::TestParamInfo<SlideCase>& info) { return info.param.name; });

TEST_F(ConsoleBox, NothingIsTakenUnlessTheBoxIsOpen) {
    Type('a');
    EXPECT_EQ("", console->GetInputLine());
    Key(GRAVE, '~');
    console->Advance(0.5f);
    // Half open does not count as open: keys are dropped during both slides. The toggle that
    // follows closes from 0.5, so half a second more shuts the box.
    Type('b');
    Key(GRAVE, '~');
    Type('c');
    console->Advance(0.5f);
    EXPECT_EQ(ConsoleOutputBox::CLOSED, console->GetState());
    Type('d');
    EXPECT_EQ("", console->GetInputLine());
    // What was typed while open is emptied once the box has closed.
    Open();
    Type('e');
    EXPECT_EQ("e", console->GetInputLine());
    Key(GRAVE, '~');
    console->Advance(0.5f);
    EXPECT_EQ("e", console->GetInputLine());
    console->Advance(0.5f);
    // The check follows a further frame of no length, so the line may be emptied by the frame that
    // closes the box or by the next one.
    console->Advance(0.0f);
    EXPECT_EQ("", console->GetInputLine());
}

// Key events: down or up, scan code, character.
struct KeyEvent {
    bool down;
    uint32_t scanCode;
    uint32_t character;
};

struct EditCase {
    const char* name;
    std::vector<KeyEvent> keys;
    const char* inputLine;
};

// It must stay in the type's own namespace, where argument-dependent lookup finds it; otherwise
// gtest falls back to printing the object's raw bytes.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name;
}

// A character of 0 stands for a key that types nothing, such as Shift.
KeyEvent Down(uint32_t scanCode, uint32_t character = 0) {
    return {true, scanCode, character};
}
KeyEvent Up(uint32_t scanCode) {
    return {false, scanCode, 0};
}
KeyEvent Char(uint32_t character) {
    return Down(ANY_KEY, character);
}

std::vector<KeyEvent> Text(const std::string& text) {
    std::vector<KeyEvent> keys;
    for (const char c : text) {
        // Presses without releases are enough, since the box takes a character on the way down.
        // The cast keeps a byte above 127 from becoming a huge value where char is signed.
        keys.push_back(Char(static_cast<unsigned char>(c)));
    }
    return keys;
}

std::vector<KeyEvent> Join(std::initializer_list<std::vector<KeyEvent>> parts) {
    std::vector<KeyEvent> keys;
    for (const auto& part : parts) {
        keys.insert(keys.end(), part.begin(), part.end());
    }
    return keys;
}

// Characters arrive unshifted and the console applies Shift itself: '1' becomes '!'. Releasing
// Shift also ends Caps Lock, so "ab", Shift with "c", then "d" gives "ABCd". Backspace arrives
// with character 13, which must not land in the line. The character 0x141 cut to its low byte
// would be 0x41, an 'A', and give "aAb"; it is dropped instead.
const EditCase EDIT_CASES[] = {
    {"LettersAndDigitsAsTyped", Text("res 1024x768"), "res 1024x768"},
    {"LeftShiftCapitalisesWhileHeld", Join({{Down(LEFT_SHIFT)}, Text("ab"), {Up(LEFT_SHIFT)}, Text("c")}), "ABc"},
    {"RightShiftToo", Join({{Down(RIGHT_SHIFT)}, Text("q"), {Up(RIGHT_SHIFT)}, Text("q")}), "Qq"},
    {"ShiftedSymbols", Join({{Down(LEFT_SHIFT)}, Text("1234567890-=[]\\;',./")}), "!@#$%^&*()_+{}|:\"<>?"},
    {"ShiftLeavesOtherCharactersAlone", Join({{Down(LEFT_SHIFT)}, Text(" ~+")}), " +"},
    {"CapsLockUntilAShiftIsPressedAndReleased",
     Join({{Down(CAPS_LOCK)}, Text("ab"), {Down(LEFT_SHIFT)}, Text("c"), {Up(LEFT_SHIFT)}, Text("d")}), "ABCd"},
    {"ASecondCapsLockTurnsItBack", Join({{Down(CAPS_LOCK)}, Text("a"), {Down(CAPS_LOCK)}, Text("b")}), "Ab"},
    {"BackspaceRemovesTheLastCharacter", Join({Text("map"), {Down(BACKSPACE, 13)}, Text("x")}), "max"},
    {"BackspaceOnAnEmptyLineDoesNothing", Join({{Down(BACKSPACE, 13), Down(BACKSPACE, 13)}, Text("a")}), "a"},
    {"ShiftedBackspaceStillRemoves", Join({Text("ab"), {Down(LEFT_SHIFT), Down(BACKSPACE, 13)}}), "a"},
    {"TabAndTildeAreNeverTaken", Join({Text("a"), {Down(TAB, 9)}, Text("~b")}), "ab"},
    {"KeysWithoutACharacterAddNothing", Join({Text("a"), {Down(0x1D), Down(0x38)}, Text("b")}), "ab"},
    {"CharactersBeyondAByteAreDropped", Join({Text("a"), {Char(0x141)}, Text("b")}), "ab"},
};

class ConsoleEditing : public ConsoleBox, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ConsoleEditing, BuildsTheInputLine) {
    // The box takes typing only while open, so without this the line would stay empty.
    Open();
    for (const KeyEvent& key : GetParam().keys) {
        Key(key.scanCode, key.character, key.down);
    }
    EXPECT_EQ(GetParam().inputLine, console->GetInputLine());
}

INSTANTIATE_TEST_SUITE_P(Keys, ConsoleEditing, ::testing::ValuesIn(EDIT_CASES),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST_F(ConsoleBox, EnterPrintsTheLineRunsItAndEmptiesIt) {
    Open();
    for (const KeyEvent& key : Text("no such command")) {
        Key(key.scanCode, key.character);
    }
    // A line that names no command is still printed, with no reply after it, which is why "help"
    // stands at index 1.
    Key(ENTER, 10);
    EXPECT_EQ("", console->GetInputLine());
    for (const KeyEvent& key : Text("help")) {
        Key(key.scanCode, key.character);
    }
    Key(ENTER, 10);
    const auto& lines = console->GetLines();
    // The two typed lines, then one for each command word. The total must stay within the 50 lines
    // kept, or the oldest would drop out and shift the indexes below.
    ASSERT_EQ(2u + Console::COMMAND_COUNT, lines.size());
    EXPECT_EQ("no such command", lines[0]);
    EXPECT_EQ("help", lines[1]);
    EXPECT_EQ("?", lines[2]);
    EXPECT_EQ("wireframe", lines.back());
}

TEST_F(ConsoleBox, KeepsTheLast50LinesInTheOrderPrinted) {
    // One more than the limit, so just the first line drops. Lines printed on this thread are in
    // the list at once, with no Update.
    for (int i = 1; i <= 51; ++i) {
        console->Print("line " + std::to_string(i));
    }
    const auto& lines = console->GetLines();
    ASSERT_EQ(50u, lines.size());
    EXPECT_EQ("line 2", lines.front());
    EXPECT_EQ("line 51", lines.back());
}

TEST_F(ConsoleBox, LinesPrintedOnAnotherThreadArriveAtTheNextUpdate) {
    console->Print("main");
    std::thread loading([this] {
        for (int i = 0; i < 500; ++i) {
            console->Print("loading " + std::to_string(i));
        }
    });
    loading.join();
    // The other thread has finished its 500 lines, yet only "main" is visible until Update takes
    // them in. The limit then applies to all 501: the oldest 451 go, which leaves "loading 450" to
    // "loading 499".
    EXPECT_EQ(1u, console->GetLines().size());
    console->Update();
    const auto& lines = console->GetLines();
    ASSERT_EQ(50u, lines.size());
    EXPECT_EQ("loading 450", lines.front());
    EXPECT_EQ("loading 499", lines.back());
}

TEST_F(ConsoleBox, BothThreadsPrintingAtOnceKeepTheLimitAndEachThreadsOrder) {
    std::thread loading([this] {
        for (int i = 0; i < 500; ++i) {
            console->Print("loading " + std::to_string(i));
        }
    });
    for (int i = 0; i < 500; ++i) {
        console->Print("main " + std::to_string(i));
        // The limit must hold while the other thread may still be printing, not just once both are
        // done.
        ASSERT_LE(console->GetLines().size(), 50u);
    }
    loading.join();
    console->Update();
    ASSERT_EQ(50u, console->GetLines().size());
    int lastLoading = -1;
    int lastMain = -1;
    for (const std::string& line : console->GetLines()) {
        const bool fromLoading = line.rfind("loading ", 0) == 0;
        const int number = std::stoi(line.substr(line.find(' ') + 1));
        int& last = fromLoading ? lastLoading : lastMain;
        // How the two threads interleave is left to timing, so a number is compared only with the
        // last one from the same thread. Both counters start at -1 so that a first line numbered 0
        // passes.
        EXPECT_GT(number, last) << line;
        last = number;
    }
    // The newest line kept is the final one of whichever thread's lines went in last, and either
    // may be.
    EXPECT_TRUE(lastLoading == 499 || lastMain == 499);
}

TEST(Console, KeepsTheLast50Lines) {
    Console console;
    for (int i = 0; i < 60; ++i) {
        console.Print("line " + std::to_string(i));
    }
    ASSERT_EQ(50u, console.GetLines().size());
    EXPECT_EQ("line 10", console.GetLines().front());
    EXPECT_EQ("line 59", console.GetLines().back());
}

}  // namespace
