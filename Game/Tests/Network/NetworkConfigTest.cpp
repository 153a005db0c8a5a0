/*
 * Writes configuration texts to disk, loads them and checks what the getters of NetworkConfig
 * return. The values are static state that outlives a single load, so each test loads a text
 * before it looks at a getter, and a later load has to replace what an earlier one left. The cases
 * cover a complete file, a missing one, loose spacing, the point where reading stops and the rule
 * for a single value.
 */
#include <gtest/gtest.h>

#include <string>

#include "Network/NetworkConfig.h"
#include "Platform/Net/Net.h"
#include "Support/TestSupport.h"

namespace {

class NetworkConfigTest : public ::testing::Test {
protected:
    void Load(const std::string& text) {
        WriteTextFile(NetworkConfig::FILE_NAME, text);
        NetworkConfig::Load();
    }
    TemporaryWorkingDirectory directory;
};

const char* const FULL_FILE =
    "192.0.2.10      ;master server address\n"
    "27000           ;master server port\n"
    "127.0.0.1       ;local server address\n"
    "27015           ;local server port\n"
    "27016           ;client port\n"
    "239.255.40.1    ;LAN group\n"
    "27017           ;LAN port\n";

TEST_F(NetworkConfigTest, SevenValueLinesGiveTheSevenValues) {
    Load(FULL_FILE);
    EXPECT_STREQ("192.0.2.10", NetworkConfig::GetMasterAddress());
    EXPECT_EQ(27000, NetworkConfig::GetMasterPort());
    EXPECT_STREQ("127.0.0.1", NetworkConfig::GetLocalServerAddress());
    EXPECT_EQ(27015, NetworkConfig::GetLocalServerPort());
    EXPECT_EQ(27016, NetworkConfig::GetClientPort());
    EXPECT_STREQ("239.255.40.1", NetworkConfig::GetLanGroupAddress());
    EXPECT_EQ(27017, NetworkConfig::GetLanPort());
    // The own address is looked up, never read from the file.
    const std::string own = NetworkConfig::GetOwnAddress();
    EXPECT_FALSE(own.empty());
    EXPECT_EQ(Platform::ResolveOwnAddress(), own);
}

TEST_F(NetworkConfigTest, AMissingFileLeavesEveryDefault) {
    // Loading a full file first matters: without it the empty strings and zeros below would also
    // hold if a failed load kept the old values.
    Load(FULL_FILE);
    std::filesystem::remove(NetworkConfig::FILE_NAME);
    NetworkConfig::Load();
    EXPECT_STREQ("", NetworkConfig::GetMasterAddress());
    EXPECT_EQ(0, NetworkConfig::GetMasterPort());
    EXPECT_STREQ("", NetworkConfig::GetLocalServerAddress());
    EXPECT_EQ(0, NetworkConfig::GetLocalServerPort());
    EXPECT_EQ(0, NetworkConfig::GetClientPort());
    EXPECT_STREQ("", NetworkConfig::GetLanGroupAddress());
    EXPECT_EQ(0, NetworkConfig::GetLanPort());
    EXPECT_STREQ("", NetworkConfig::GetOwnAddress());
}

TEST_F(NetworkConfigTest, LeadingWhiteSpaceBlankLinesAndEitherLineEndAreSkipped) {
    // Two empty lines and three blanks come before the first address, a tab comes before 27000,
    // and the words after a value are dropped up to the line end. The final 3 has no line end and
    // still counts.
    Load("\n\n   10.0.0.1\r\n\t27000 the master's port\r\n\r\n  10.0.0.2 x\r\n1 a\r\n2 b\r\n239.1.1.1\r\n3");
    EXPECT_STREQ("10.0.0.1", NetworkConfig::GetMasterAddress());
    EXPECT_EQ(27000, NetworkConfig::GetMasterPort());
    EXPECT_STREQ("10.0.0.2", NetworkConfig::GetLocalServerAddress());
    EXPECT_EQ(1, NetworkConfig::GetLocalServerPort());
    EXPECT_EQ(2, NetworkConfig::GetClientPort());
    EXPECT_STREQ("239.1.1.1", NetworkConfig::GetLanGroupAddress());
    EXPECT_EQ(3, NetworkConfig::GetLanPort());
}

struct StopCase {
    const char* what;
    std::string text;
    int valuesRead;  // how many of the seven values the file gives before the reading stops
};

TEST_F(NetworkConfigTest, ReadingStopsAtTheFirstValueThatCannotBeRead) {
    const std::string longComment(255, 'c');
    const std::string longestComment = " " + std::string(253, 'c');
    // In the first case a blank and 255 letters follow b, and b itself is not kept, so only a and
    // 1 remain. With 254 characters after it, blank included, b is kept and so is the 2 on the
    // next line.
    const StopCase cases[] = {
        {"a comment of 255 characters", "a\n1 " + std::string(251, 'c') + "\nb " + longComment + "\n2\n3\ng\n4\n", 2},
        {"a comment of 254 characters", "a\n1\nb" + longestComment + "\n2\n", 4},
        {"a port that is not a number", "a\n1\nb\nport\n3\ng\n4\n", 3},
        {"a missing line", "a\n1\nb\n", 3},
        {"an empty file", "", 0},
    };
    for (const StopCase& c : cases) {
        Load(c.text);
        // Values before the stop stay and later ones keep their defaults. The LAN port is 0 in
        // each case, which shows that reading does not resume: the word "port" is followed by 3, g
        // and 4, and none of them is taken.
        EXPECT_EQ(c.valuesRead >= 1 ? "a" : "", std::string(NetworkConfig::GetMasterAddress())) << c.what;
        EXPECT_EQ(c.valuesRead >= 2 ? 1 : 0, NetworkConfig::GetMasterPort()) << c.what;
        EXPECT_EQ(c.valuesRead >= 3 ? "b" : "", std::string(NetworkConfig::GetLocalServerAddress())) << c.what;
        EXPECT_EQ(c.valuesRead >= 4 ? 2 : 0, NetworkConfig::GetLocalServerPort()) << c.what;
        EXPECT_EQ(0, NetworkConfig::GetLanPort()) << c.what;
    }
}

struct ValueCase {
    const char* what;
    std::string text;
    std::string masterAddress;
    uint16_t masterPort;
};

TEST_F(NetworkConfigTest, EachValueIsReadByItsRule) {
    // The 300 letters are cut to 259 and the rest of that line is skipped, so the port is still
    // the 5 on the next line. 70000 wraps to 70000 - 65536 = 4464.
    const ValueCase cases[] = {
        {"a number followed by a comment is the number", "m\n27000abc and more\n", "m", 27000},
        {"an address keeps 259 characters", std::string(300, 'w') + "\n5\n", std::string(259, 'w'), 5},
        {"a port is used as sixteen bits", "a\n70000\n", "a", static_cast<uint16_t>(70000)},
    };
    for (const ValueCase& c : cases) {
        Load(c.text);
        EXPECT_EQ(c.masterAddress, NetworkConfig::GetMasterAddress()) << c.what;
        EXPECT_EQ(c.masterPort, NetworkConfig::GetMasterPort()) << c.what;
    }
}

}  // namespace
