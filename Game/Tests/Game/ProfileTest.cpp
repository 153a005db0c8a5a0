/*
 * Checks how Profile reads the player's name from its file and writes it back. Init loads the
 * name, creating the file when there is none, and the end of the object's life saves it again, so
 * the tests close a scope before reading the final text. Each case works in a temporary directory
 * of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Game/Profile.h"
#include "Support/TestSupport.h"

namespace {

TEST(Profile, AFirstRunCreatesTheFileWithNoName) {
    TemporaryWorkingDirectory directory;
    {
        Profile profile;
        profile.Init();
        EXPECT_STREQ("no_name", profile.GetPlayerName());
        EXPECT_EQ("no_name\n", ReadTextFile(Profile::FILE_NAME));
    }
    EXPECT_EQ("no_name\n", ReadTextFile(Profile::FILE_NAME));
}

TEST(Profile, OnlyTheFirstWordIsTheNameAndShutdownRewritesIt) {
    struct Case {
        const char* file;
        const char* name;
        const char* saved;
    };
    // An empty or blank file gives an empty name, not "no_name", which is kept for a missing file.
    // Leading white space, including line ends, is skipped.
    const Case cases[] = {
        {"Morgana Starling\n", "Morgana", "Morgana\n"},
        {"\r\n\t  Zed\r\nsecond line\r\n", "Zed", "Zed\n"},
        {"", "", "\n"},
        {"   \r\n", "", "\n"},
    };
    for (const Case& c : cases) {
        TemporaryWorkingDirectory directory;
        WriteTextFile(Profile::FILE_NAME, c.file);
        {
            Profile profile;
            profile.Init();
            EXPECT_STREQ(c.name, profile.GetPlayerName()) << c.file;
        }
        EXPECT_EQ(c.saved, ReadTextFile(Profile::FILE_NAME)) << c.file;
    }
}

TEST(Profile, AnOverlongNameIsCut) {
    TemporaryWorkingDirectory directory;
    WriteTextFile(Profile::FILE_NAME, std::string(5000, 'x') + " tail");
    Profile profile;
    // Cutting 5000 letters to the maximum length still counts as a successful load.
    EXPECT_TRUE(profile.Load());
    EXPECT_EQ(std::string(Profile::MAXIMUM_NAME_LENGTH, 'x'), profile.GetPlayerName());
}

TEST(Profile, ASaveThatCannotOpenTheFileDoesNothing) {
    TemporaryWorkingDirectory directory;
    std::filesystem::create_directory(Profile::FILE_NAME);  // a folder in the file's place
    Profile profile;
    EXPECT_FALSE(profile.Save());
}

}  // namespace
