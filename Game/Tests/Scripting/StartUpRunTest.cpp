/*
 * Runs the game through GameRun with a start-up script and, in one test, prepared settings files,
 * then checks the exit code, the error output and the files left behind. The script writes what it
 * sees to startup-report.txt, which is read after the run, and calls KillGame so that the run ends
 * before its time limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "Harness/GameRun.h"

namespace {

// Each line pairs a code with an action, and "-1 -1" separates two groups. GetKeyMap gives entry n
// of the second group as -1 - n, so "0 7" is reported as -1.
const char* const DEFAULT_KEYMAP =
    "2 10\n3 11\n4 12\n5 13\n6 14\n15 15\n17 1\n29 5\n30 3\n31 2\n32 4\n33 9\n57 6\n-1 -1\n0 7\n1 9\n";

// A start-up script that reports, through Lua's io, what the program had done before it ran,
// changes a binding, asks for a level and ends the game.
const char* const REPORTING_SCRIPT = R"(
local function read(name)
    local file = io.open(name, "r")
    if not file then return "missing" end
    local text = file:read("*a")
    file:close()
    return text
end
local report = io.open("startup-report.txt", "w")
report:write("profile=", read("Profile.txt"))
report:write("keymap=", read("keymap.ini"))
report:write("fire=", GetKeyMap(7), "\n")
report:write("previous=", SetKeyMap(9, 34), "\n")
report:write("texture=", GetTextureDetail(), "\n")
report:write("settings=", read("GameSettings.ini") ~= "missing" and "yes" or "no", "\n")
report:close()
LoadMap("quelmarvik")
KillGame()
)";

TEST(StartUpRun, TheStartUpScriptRunsAfterTheProfileAndKeyMapAndKillGameEndsTheRun) {
    GameRun run;
    GameRunOptions options;
    options.startupScript = REPORTING_SCRIPT;
    options.timeLimit = 30.0;
    const GameRunResult result = run.Run(options);
    ASSERT_FALSE(result.timedOut) << result.errors;
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ(
        std::string("profile=no_name\nkeymap=") + DEFAULT_KEYMAP + "fire=-1\nprevious=0\ntexture=512\nsettings=yes\n",
        run.ReadFile("startup-report.txt"));
    // Rebinding action 9 to 34 removes both of its old entries, "33 9" and "1 9", from the key map
    // saved below.
    EXPECT_EQ("no_name\n", run.ReadFile("Profile.txt"));
    // Shutdown reached no manager after its destruction.
    EXPECT_EQ(std::string::npos, result.errors.find("used after its Destroy")) << result.errors;
    // The binding the script changed was saved at shutdown: G fires action 9 now.
    EXPECT_EQ("2 10\n3 11\n4 12\n5 13\n6 14\n15 15\n17 1\n29 5\n30 3\n31 2\n32 4\n34 9\n57 6\n-1 -1\n0 7\n",
              run.ReadFile("keymap.ini"));
}

TEST(StartUpRun, HandEditedFilesWithWindowsLineEndsLoadAndAreRewrittenInTheirNormalForm) {
    GameRun run;
    GameRunOptions options;
    options.files["Profile.txt"] = "Morgana extra words\r\n";
    // The codes are out of order on purpose: saving sorts them, and GetKeyMap(1) reports 17
    // although 200 comes first. "2 7" is reported as -3.
    options.files["keymap.ini"] = "200 1\r\n17 1\r\n-1 -1\r\n2 7\r\n";
    options.startupScript = R"(
local report = io.open("startup-report.txt", "w")
report:write(GetKeyMap(1), " ", GetKeyMap(7), "\n")
report:close()
KillGame()
)";
    options.timeLimit = 30.0;
    const GameRunResult result = run.Run(options);
    ASSERT_FALSE(result.timedOut) << result.errors;
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ("17 -3\n", run.ReadFile("startup-report.txt"));
    EXPECT_EQ("Morgana\n", run.ReadFile("Profile.txt"));
    EXPECT_EQ("17 1\n200 1\n-1 -1\n2 7\n", run.ReadFile("keymap.ini"));
}

}  // namespace
