/*
 * Starts the real game through GameRun with a script that prints a ready line, asks it to
 * terminate once that line shows up in the output, and then inspects the exit code, the captured
 * errors and the files left in the run's folder. The settings file is the main evidence: it is
 * read at start and written again at shutdown, so its final text shows what the game held in
 * memory.
 */
#include <gtest/gtest.h>

#include "Harness/GameRun.h"

namespace {

const char* const SAVED_DEFAULTS =
    "-\t1280\t;WIDTHDEFAULT\n-\t960\t;HEIGHTDEFAULT\n-\t1024\t;WIDTHSAVED\n-\t768\t;HEIGHTSAVED\n"
    "-\t1\t;WINDOWED\n-\t1\t;REFRESHINTERVAL\n-\t1\t;GAME_STATE\n-\t1\t;PARALLAX_MAPPING\n"
    "-\t1\t;NORMAL_MAPPING\n-\t1\t;SPECULAR_MAPPING\n-\t512\t;TEXTURE_DETAIL\n";

TEST(GameRun, AFirstRunEndedBySigtermSavesItsSettingsAndOpensItsLogs) {
    GameRun run;
    GameRunOptions options;
    options.startupScript = READY_SCRIPT;
    options.terminateWhenOutput = READY_LINE;
    options.timeLimit = 30.0;
    const GameRunResult result = run.Run(options);
    // A run that hit the time limit stops the test here, because its exit code and files would say
    // nothing about an orderly shutdown.
    ASSERT_FALSE(result.timedOut) << result.errors;
    EXPECT_EQ(0, result.exitCode) << result.errors;
    // The run started from the first-run text (TEXTURE_DETAIL 256) with 512 in memory, and
    // shutdown rewrote the file from memory.
    EXPECT_EQ(SAVED_DEFAULTS, run.ReadFile("GameSettings.ini"));
    EXPECT_TRUE(run.HasFile("Code/Debug Output/sysperf.txt"));
    EXPECT_TRUE(run.HasFile("Code/Debug Output/srvDebug.txt"));
    // Shutdown reached no manager after its destruction.
    EXPECT_EQ(std::string::npos, result.errors.find("used after its Destroy")) << result.errors;
}

TEST(GameRun, ChangedSettingsSurviveARun) {
    GameRun run;
    GameRunOptions options;
    // Just the first five values are given, with CRLF ends and no labels. They come back as 1600,
    // 1200, 800, 600 and 0, while the six that are absent are saved with their defaults, all with
    // LF ends and labels.
    options.files["GameSettings.ini"] = "-\t1600\r\n-\t1200\r\n-\t800\r\n-\t600\r\n-\t0\r\n";
    options.startupScript = READY_SCRIPT;
    options.terminateWhenOutput = READY_LINE;
    const GameRunResult result = run.Run(options);
    EXPECT_EQ(0, result.exitCode) << result.errors;
    EXPECT_EQ(
        "-\t1600\t;WIDTHDEFAULT\n-\t1200\t;HEIGHTDEFAULT\n-\t800\t;WIDTHSAVED\n-\t600\t;HEIGHTSAVED\n"
        "-\t0\t;WINDOWED\n-\t1\t;REFRESHINTERVAL\n-\t1\t;GAME_STATE\n-\t1\t;PARALLAX_MAPPING\n"
        "-\t1\t;NORMAL_MAPPING\n-\t1\t;SPECULAR_MAPPING\n-\t512\t;TEXTURE_DETAIL\n",
        run.ReadFile("GameSettings.ini"));
}

}  // namespace
