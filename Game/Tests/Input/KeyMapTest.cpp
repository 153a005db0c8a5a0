/*
 * Checks how key and mouse button bindings are loaded, changed, looked up and saved. KeyMap works
 * on a file with a relative name, so each test first enters a temporary working directory and the
 * bindings of one test can't reach another. Load both reads the file and writes it back in sorted,
 * cleaned form, so the loading tests compare the file's text afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Input/KeyMap.h"
#include "Support/TestSupport.h"

namespace {

// Each line is a code and its action. Keys come first in ascending order, "-1 -1" ends them, and
// mouse buttons follow: "17 1" gives key 17 action 1, while "0 7" after the separator gives button
// 0 action 7.
const std::string DEFAULT_FILE =
    "2 10\n3 11\n4 12\n5 13\n6 14\n15 15\n17 1\n29 5\n30 3\n31 2\n32 4\n33 9\n57 6\n-1 -1\n0 7\n1 9\n";

TEST(KeyMap, AFirstRunWritesTheSixteenDefaultLines) {
    TemporaryWorkingDirectory directory;
    KeyMap keyMap;
    keyMap.Load();
    EXPECT_EQ(DEFAULT_FILE, ReadTextFile(KeyMap::FILE_NAME));
    EXPECT_EQ(1u, keyMap.GetKeyAction(17));
    EXPECT_EQ(7u, keyMap.GetMouseAction(0));
    // Button 2 has no line in the defaults, and action 0 means unbound.
    EXPECT_EQ(0u, keyMap.GetMouseAction(2));
}

TEST(KeyMap, BindingAnActionTakesItFromTheLowestKeyAndButtonHoldingIt) {
    TemporaryWorkingDirectory directory;
    KeyMap keyMap;
    keyMap.SetDefaults();
    // The return value is the action that the key held before, here 0 because key 34 was free.
    // Action 9 starts on both key 33 and button 1, and both lose it.
    EXPECT_EQ(0u, keyMap.BindKey(34, 9));
    EXPECT_EQ(9u, keyMap.GetKeyAction(34));
    EXPECT_EQ(0u, keyMap.GetKeyAction(33));
    EXPECT_EQ(0u, keyMap.GetMouseAction(1));
    EXPECT_EQ(34u, keyMap.FindKey(9));
    EXPECT_EQ(KeyMap::NOT_FOUND, keyMap.FindMouseButton(9));
    // Keys and buttons share the actions, so binding a button also takes the action from key 17.
    EXPECT_EQ(0u, keyMap.BindMouseButton(2, 1));
    EXPECT_EQ(0u, keyMap.GetKeyAction(17));
    EXPECT_EQ(2u, keyMap.FindMouseButton(1));
}

TEST(KeyMap, BindingActionZeroClearsOnlyThatKey) {
    TemporaryWorkingDirectory directory;
    KeyMap keyMap;
    keyMap.SetDefaults();
    // Returns the 2 that key 31 held. Action 0 only clears, so no other binding is searched for or
    // removed.
    EXPECT_EQ(2u, keyMap.BindKey(31, 0));
    EXPECT_EQ(0u, keyMap.GetKeyAction(31));
    EXPECT_EQ(1u, keyMap.GetKeyAction(17));
    EXPECT_EQ(7u, keyMap.BindMouseButton(0, 0));
    EXPECT_EQ(9u, keyMap.GetMouseAction(1));
}

TEST(KeyMap, BindingAKeyOrButtonOutsideTheTablesChangesNothing) {
    TemporaryWorkingDirectory directory;
    KeyMap keyMap;
    keyMap.Load();
    // A refused bind must not take the action from its present holder either, which the lookups
    // after the loop confirm. The answer 0 is the same as for a key that was free.
    for (const int code : {-1, 256, 100000}) {
        EXPECT_EQ(0u, keyMap.BindKey(code, 1)) << code;
        EXPECT_EQ(0u, keyMap.BindMouseButton(code, 7)) << code;
    }
    EXPECT_EQ(0u, keyMap.BindMouseButton(3, 7));
    EXPECT_EQ(17u, keyMap.FindKey(1));
    EXPECT_EQ(0u, keyMap.FindMouseButton(7));
}

TEST(KeyMap, FindAnswers1000ForAnUnboundAction) {
    TemporaryWorkingDirectory directory;
    KeyMap keyMap;
    keyMap.SetDefaults();
    // A separate value is needed for "not found", because 0 is a valid answer: it is the left
    // button.
    EXPECT_EQ(KeyMap::NOT_FOUND, keyMap.FindKey(8));
    EXPECT_EQ(KeyMap::NOT_FOUND, keyMap.FindMouseButton(8));
}

struct LoadCase {
    const char* name;
    std::string file;
    std::string rewritten;  // the normal form Load writes back
};

TEST(KeyMap, LoadingKeepsWhatTheFileBindsAndRewritesItInNormalForm) {
    // Line breaks count as plain spacing, so only the order of the numbers matters. A number too
    // large to store is skipped with its pair and reading goes on to "255 5", whereas a word such
    // as W ends the reading, so "30 3" after it is lost.
    const std::vector<LoadCase> cases = {
        {"one action on two keys", "17 1\n200 1\n-1 -1\n", "17 1\n200 1\n-1 -1\n"},
        {"windows line ends and loose spacing", "  57 6\r\n\r\n\t2   10\r\n-1 -1\r\n1 9\r\n",
         "2 10\n57 6\n-1 -1\n1 9\n"},
        {"no separator line: every pair is a key", "17 1\n0 7\n", "0 7\n17 1\n-1 -1\n"},
        {"keys outside 0 to 255 are skipped", "256 3\n-5 2\n99999999999999999999 4\n255 5\n-1 -1\n", "255 5\n-1 -1\n"},
        {"buttons outside 0 to 2 are skipped", "-1 -1\n3 7\n-1 9\n2 7\n", "-1 -1\n2 7\n"},
        {"actions outside 0 to 15 are skipped", "17 16\n18 -1\n19 15\n-1 -1\n0 99\n", "19 15\n-1 -1\n"},
        {"reading ends at text that is not a number", "17 1\nW 2\n30 3\n", "17 1\n-1 -1\n"},
        {"an unpaired number is not stored", "-1 -1\n0 7\n1", "-1 -1\n0 7\n"},
        {"an empty file binds nothing", "", "-1 -1\n"},
        {"zero actions are not written back", "17 0\n-1 -1\n", "-1 -1\n"},
        {"later pairs win", "17 1\n17 2\n", "17 2\n-1 -1\n"},
    };
    for (const LoadCase& c : cases) {
        TemporaryWorkingDirectory directory;
        WriteTextFile(KeyMap::FILE_NAME, c.file);
        KeyMap keyMap;
        keyMap.Load();
        EXPECT_EQ(c.rewritten, ReadTextFile(KeyMap::FILE_NAME)) << c.name;
    }
}

TEST(KeyMap, AHandEditedDoubleBindingFindsTheLowestKey) {
    TemporaryWorkingDirectory directory;
    // Load keeps both keys on action 1, unlike BindKey, which would have cleared one. The lookup
    // goes by key code and not by file order, so 17 wins although 200 is listed first.
    WriteTextFile(KeyMap::FILE_NAME, "200 1\n17 1\n-1 -1\n");
    KeyMap keyMap;
    keyMap.Load();
    EXPECT_EQ(17u, keyMap.FindKey(1));
    EXPECT_EQ(1u, keyMap.GetKeyAction(200));
}

TEST(KeyMap, SaveWritesTheCurrentBindings) {
    TemporaryWorkingDirectory directory;
    KeyMap keyMap;
    keyMap.Load();
    // Takes action 1 from key 17. After the reload a leftover 17 would be found before 200, so the
    // lookup below also proves that the removal was saved.
    keyMap.BindKey(200, 1);
    keyMap.Save();
    KeyMap reloaded;
    reloaded.Load();
    EXPECT_EQ(200u, reloaded.FindKey(1));
    EXPECT_EQ(KeyMap::NOT_FOUND, reloaded.FindKey(8));
}

}  // namespace
