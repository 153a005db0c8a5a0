/*
 * Checks how App reads, writes and bounds its table of integer settings, and how it formats the
 * frame title. The tests that touch the settings file first enter a temporary working directory,
 * since App finds the file by a relative name. They then load or save through an App and compare
 * the whole table, or the file's text, with what is expected. Loading goes by the order of markers
 * and numbers, so the names after the semicolons carry no meaning.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Game/App.h"
#include "Support/TestSupport.h"

namespace {

// Compared character by character with the file a first run leaves, so the uneven indentation is
// part of the expectation.
const std::string FIRST_RUN_TEXT =
    "-\t1280\t;WIDTHDEFAULT\n"
    "                    -\t960\t;HEIGHTDEFAULT\n"
    "                    -\t1024\t;WIDTHSAVED\n"
    "                    -\t768\t;HEIGHTSAVED\n"
    "                    -\t1\t;WINDOWED\n"
    "                    -\t1\t;REFRESHINTERVAL\n"
    "                    -\t1\t;GAME_STATE\n"
    "                    -\t1\t;PARALLAX_MAPPING\n"
    "                    -\t1\t;NORMAL_MAPPING\n"
    "                    -\t1\t;SPECULAR_MAPPING\n"
    "\t\t\t\t\t-\t256\t;TEXTURE_DETAIL\n";

std::vector<int> Settings(const App& app) {
    std::vector<int> values;
    for (int i = 0; i < App::SETTING_COUNT; ++i) {
        values.push_back(app.GetSetting(i));
    }
    return values;
}

// The directory is declared first so that it outlives the App and is current for both the write
// and the load. Each text gets a new App, so settings it doesn't reach show their defaults.
std::vector<int> LoadFrom(const std::string& text) {
    TemporaryWorkingDirectory directory;
    WriteTextFile(App::SETTINGS_FILE, text);
    App app;
    app.LoadSettings();
    return Settings(app);
}

// In index order. The last value is 512 although the first-run text says 256: the run that writes
// the file keeps its own value.
const std::vector<int> DEFAULTS = {1280, 960, 1024, 768, 1, 1, 1, 1, 1, 1, 512};

TEST(AppSettings, AFirstRunWritesTheDefaultTextAndRunsWithTextureDetail512) {
    TemporaryWorkingDirectory directory;
    App app;
    app.LoadSettings();
    EXPECT_EQ(FIRST_RUN_TEXT, ReadTextFile(App::SETTINGS_FILE));
    EXPECT_EQ(DEFAULTS, Settings(app));
}

// The saved form has no indentation, unlike the first-run text. A second App then loads the file,
// which shows that the values came back from disk.
TEST(AppSettings, SavingWritesEveryValueInTheSavedForm) {
    TemporaryWorkingDirectory directory;
    App app;
    app.LoadSettings();
    app.SetSetting(App::WIDTHSAVED, 1600);
    app.SetSetting(App::TEXTURE_DETAIL, 128);
    app.SaveSettings();
    EXPECT_EQ(
        "-\t1280\t;WIDTHDEFAULT\n-\t960\t;HEIGHTDEFAULT\n-\t1600\t;WIDTHSAVED\n-\t768\t;HEIGHTSAVED\n"
        "-\t1\t;WINDOWED\n-\t1\t;REFRESHINTERVAL\n-\t1\t;GAME_STATE\n-\t1\t;PARALLAX_MAPPING\n"
        "-\t1\t;NORMAL_MAPPING\n-\t1\t;SPECULAR_MAPPING\n-\t128\t;TEXTURE_DETAIL\n",
        ReadTextFile(App::SETTINGS_FILE));
    App reloaded;
    reloaded.LoadSettings();
    EXPECT_EQ(1600, reloaded.GetSetting(App::WIDTHSAVED));
    EXPECT_EQ(128, reloaded.GetSetting(App::TEXTURE_DETAIL));
}

struct LoadCase {
    const char* name;
    std::string text;
    std::vector<int> expected;
};

// A marker takes the next place in the table even when its value is refused. In the case that
// starts with "none", the values 0, 0 and -5 leave the first three sizes at their defaults, 600
// becomes the fourth, and the marker before "q" repeats 600 into the fifth place, which is not a
// size. In the number-base case 0x20 and 040 both read as 32, and -7 is refused as a size.
TEST(AppSettings, OnlyTheSequenceOfMarkersAndValuesCounts) {
    const std::vector<LoadCase> cases = {
        {"other keys and indentation",
         "-\t800\t;A\n  "
         "-\t600\t;B\n\t-\t640\t;C\n-\t480\t;D\n-\t0\t;E\n-\t2\t;F\n-\t3\t;G\n-\t0\t;H\n-\t0\t;I\n-\t1\t;J\n-\t256\t;"
         "K\n",
         {800, 600, 640, 480, 0, 2, 3, 0, 0, 1, 256}},
        {"comments without markers are skipped",
         "; settings\n-\t800\t; width\nno marker 5\n-\t600\n",
         {800, 600, 1024, 768, 1, 1, 1, 1, 1, 1, 512}},
        {"hexadecimal and octal", "-\t0x20\n-\t040\n-\t-7\n", {32, 32, 1024, 768, 1, 1, 1, 1, 1, 1, 512}},
        {"carriage returns",
         "-\t1920\t;W\r\n-\t1080\t;H\r\n-\t800\t;WS\r\n-\t600\t;HS\r\n-\t0\t;WINDOWED\r\n",
         {1920, 1080, 800, 600, 0, 1, 1, 1, 1, 1, 512}},
        {"values past the eleventh are ignored",
         "-\t1\n-\t2\n-\t3\n-\t4\n-\t5\n-\t6\n-\t7\n-\t8\n-\t9\n-\t10\n-\t11\n-\t12\n",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"a marker without a number reuses the last value",
         "-\t1600\n-\tabc\n-\tx\n",
         {1600, 1600, 1600, 768, 1, 1, 1, 1, 1, 1, 512}},
        {"a first marker without a number reads 0, which a size does not take",
         "-\tnone\n-\t0\n-\t-5\n-\t600\n-\tq\n",
         {1280, 960, 1024, 600, 600, 1, 1, 1, 1, 1, 512}},
        {"an out-of-range number is held to 32 bits",
         "-\t1280\n-\t960\n-\t1024\n-\t768\n-\t99999999999\n",
         {1280, 960, 1024, 768, 2147483647, 1, 1, 1, 1, 1, 512}},
    };
    for (const LoadCase& loadCase : cases) {
        EXPECT_EQ(loadCase.expected, LoadFrom(loadCase.text)) << loadCase.name;
    }
}

// The width is set to 1 beforehand, so finding 1024 afterwards shows that loading put the defaults
// back. The folder must still be there at the end.
TEST(AppSettings, AFileThatOpensButCannotBeReadCountsAsMissing) {
    TemporaryWorkingDirectory directory;
    // A folder of that name opens for reading on Linux, and every read of it fails.
    std::filesystem::create_directory(App::SETTINGS_FILE);
    App app;
    app.SetSetting(App::WIDTHSAVED, 1);
    app.LoadSettings();  // returns: no loop on the error
    EXPECT_EQ(DEFAULTS, Settings(app));
    EXPECT_TRUE(std::filesystem::is_directory(App::SETTINGS_FILE));
}

// The table has eleven entries, so 11 is the first index past its end and -1 the last before its
// start.
TEST(AppSettings, IndexesOutsideTheTableReadZeroAndWriteNothing) {
    App app;
    app.SetSetting(11, 5);
    app.SetSetting(-1, 5);
    EXPECT_EQ(0, app.GetSetting(11));
    EXPECT_EQ(0, app.GetSetting(-1));
}

// The rate is one over the length: 0.5 gives 2. A zero length gives a floating-point infinity,
// printed as "inf".
TEST(AppTitle, ShowsTheFrameLengthAndRateAndSurvivesAZeroFrame) {
    EXPECT_EQ("Quelmarvik - Update Length: 0.500000 secs     FPS: 2.000000", App::FormatFrameTitle(0.5f));
    EXPECT_EQ("Quelmarvik - Update Length: 0.000000 secs     FPS: inf", App::FormatFrameTitle(0.0f));
}

}  // namespace
