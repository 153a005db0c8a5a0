/*
 * Checks the two outputs of DebugOutput: log channels that write to files under "Code/Debug
 * Output", and console lines that go to the program's ConsolePrinter. The log paths are relative,
 * so those tests first move into a temporary working directory and then read the files back. A
 * channel must be opened before its writes land, and its first open decides its file for good.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Support/ConsoleRecorder.h"
#include "Support/TestSupport.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

class DebugOutputTest : public ::testing::Test {
protected:
    // The directory member is built before SetUp runs, so this relative path already falls inside
    // the temporary directory.
    void SetUp() override { std::filesystem::create_directories("Code/Debug Output"); }
    TemporaryWorkingDirectory directory;
};

// The inner scope destroys the output, and so ends its writing, before the file is read. The write
// to a channel that was never opened must vanish without disturbing the others.
TEST_F(DebugOutputTest, WritesGoToTheChannelFileWithoutSeparators) {
    {
        DebugOutput output;
        output.OpenLog("shader", "shader.txt");
        output.Write("shader", "%s", "a");
        output.Write("shader", "%s", "b");
        output.Write("never opened", "%s", "lost");
    }
    EXPECT_EQ("ab", ReadTextFile("Code/Debug Output/shader.txt"));
}

TEST_F(DebugOutputTest, OpeningTruncatesAndASecondOpenKeepsTheFirstFile) {
    WriteTextFile("Code/Debug Output/sysperf.txt", "old contents");
    DebugOutput output;
    output.OpenLog("syshandler", "sysperf.txt");
    EXPECT_EQ("", ReadTextFile("Code/Debug Output/sysperf.txt"));
    output.OpenLog("syshandler", "other.txt");
    output.Write("syshandler", "%d", 5);
    EXPECT_FALSE(std::filesystem::exists("Code/Debug Output/other.txt"));
    // Read while the log is still open: a write has to be in the file by the time Write returns.
    EXPECT_EQ("5", ReadTextFile("Code/Debug Output/sysperf.txt"));
}

TEST_F(DebugOutputTest, AWriteKeepsAtMost1023Characters) {
    DebugOutput output;
    output.OpenLog("test", "map.txt");
    output.Write("test", "%s", std::string(2000, 'x').c_str());
    output.CloseAll();
    EXPECT_EQ(std::string(1023, 'x'), ReadTextFile("Code/Debug Output/map.txt"));
}

// Uses no fixture, because its SetUp would create the folder that has to be missing here.
TEST(DebugOutput, AChannelWhoseFolderIsMissingSkipsItsWritesSilently) {
    TemporaryWorkingDirectory directory;  // no "Code/Debug Output" yet
    DebugOutput output;
    output.OpenLog("client", "client.txt");
    // The channel keeps the stream that did not open: neither a later folder nor a second open
    // makes its writes land.
    std::filesystem::create_directories("Code/Debug Output");
    output.Write("client", "%s", "skipped");
    output.OpenLog("client", "client.txt");
    output.Write("client", "%s", "skipped");
    // A channel first opened after the folder exists does work, so the client's lost writes come
    // from its kept stream and not from the folder.
    output.OpenLog("server", "srvDebug.txt");
    output.Write("server", "%s", "kept");
    output.CloseAll();
    EXPECT_FALSE(std::filesystem::exists("Code/Debug Output/client.txt"));
    EXPECT_EQ("kept", ReadTextFile("Code/Debug Output/srvDebug.txt"));
}

TEST(DebugOutput, AConsolePrintKeepsAtMost259Characters) {
    // Stands in as the program's console from here on, so ConsolePrint's lines are collected in
    // it.
    const ConsoleRecorder console;
    Singleton<DebugOutput>::Get()->ConsolePrint("%s", std::string(300, 'c').c_str());
    Singleton<DebugOutput>::Get()->ConsolePrint("line %d", 2);
    const std::vector<std::string> lines = console.GetLines();
    // Lines are counted from the end, so earlier prints do no harm. The check must stop the test,
    // since size() - 2 would wrap around with fewer than two lines.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::string(259, 'c'), lines[lines.size() - 2]);
    EXPECT_EQ("line 2", lines.back());
}

}  // namespace
