/*
 * Checks how the network configuration is read from its text file: seven values told apart by
 * their position, with the text after each one ignored. All but one of the tests go through the
 * fixture's loading helper, which writes a text to the file and reads it into one object that
 * lives for the whole test. Tests that load repeatedly therefore also show that each read starts
 * again from the defaults. The remaining test looks at the configuration held by the client, which
 * is the one the program hands out.
 */
#include <gtest/gtest.h>

#include <string>

#include "Network/Client.h"
#include "Network/NetworkConfig.h"
#include "Platform/Net/Net.h"
#include "Support/TestSupport.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

class NetworkConfigTest : public ::testing::Test {
protected:
    // May be called repeatedly in a test: the same object is read again, so nothing from an
    // earlier text may survive the later read.
    void Load(const std::string& text) {
        WriteTextFile(NetworkConfig::FILE_NAME, text);
        config.Load();
    }
    TemporaryWorkingDirectory directory;
    NetworkConfig config;
};

// Order alone gives a line its meaning, so lines here cannot be swapped. All seven values differ,
// so a getter that returned its neighbour's value would be noticed.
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
    EXPECT_STREQ("192.0.2.10", config.GetMasterAddress());
    EXPECT_EQ(27000, config.GetMasterPort());
    EXPECT_STREQ("127.0.0.1", config.GetLocalServerAddress());
    EXPECT_EQ(27015, config.GetLocalServerPort());
    EXPECT_EQ(27016, config.GetClientPort());
    EXPECT_STREQ("239.255.40.1", config.GetLanGroupAddress());
    EXPECT_EQ(27017, config.GetLanPort());
    // The own address is looked up, never read from the file.
    const std::string own = config.GetOwnAddress();
    EXPECT_FALSE(own.empty());
    EXPECT_EQ(Platform::ResolveOwnAddress(), own);
}

TEST_F(NetworkConfigTest, AMissingFileLeavesEveryDefault) {
    // Fills every value first: on an object never loaded, the empty results below would not show
    // that a failed read clears old values.
    Load(FULL_FILE);
    std::filesystem::remove(NetworkConfig::FILE_NAME);
    config.Load();
    EXPECT_STREQ("", config.GetMasterAddress());
    EXPECT_EQ(0, config.GetMasterPort());
    EXPECT_STREQ("", config.GetLocalServerAddress());
    EXPECT_EQ(0, config.GetLocalServerPort());
    EXPECT_EQ(0, config.GetClientPort());
    EXPECT_STREQ("", config.GetLanGroupAddress());
    EXPECT_EQ(0, config.GetLanPort());
    // Although it is no value of the file, the own address is left empty too when the file is
    // missing.
    EXPECT_STREQ("", config.GetOwnAddress());
}

// The program runs with the values its client read: a client made later, as in the next test
// or the next program, has read nothing yet.
TEST_F(NetworkConfigTest, TheProgramsValuesAreItsClientsAndANewClientHasEveryDefault) {
    std::filesystem::create_directories("Code/Debug Output");
    WriteTextFile(NetworkConfig::FILE_NAME, FULL_FILE);
    // The file already exists but no client does, so asking for the program's values gives
    // defaults and does not read the file.
    EXPECT_EQ(0, ProgramNetworkConfig().GetMasterPort());
    Singleton<Client>::Create();
    Singleton<Client>::Get()->GetNetworkConfig().Load();
    EXPECT_EQ(&Singleton<Client>::Get()->GetNetworkConfig(), &ProgramNetworkConfig());
    EXPECT_EQ(27000, ProgramNetworkConfig().GetMasterPort());
    EXPECT_STREQ("239.255.40.1", ProgramNetworkConfig().GetLanGroupAddress());
    Singleton<Client>::Destroy();
    // With its client gone, the 27000 is gone too: the values are not kept elsewhere.
    EXPECT_EQ(0, ProgramNetworkConfig().GetMasterPort());

    Singleton<Client>::Create();
    // Refers into the client, so it must not be used after the client is destroyed below.
    const NetworkConfig& fresh = Singleton<Client>::Get()->GetNetworkConfig();
    EXPECT_EQ(0, fresh.GetMasterPort());
    EXPECT_STREQ("", fresh.GetLanGroupAddress());
    EXPECT_EQ(0, fresh.GetLanPort());
    Singleton<Client>::Destroy();
    Singleton<DebugOutput>::Destroy();
}

TEST_F(NetworkConfigTest, LeadingWhiteSpaceBlankLinesAndEitherLineEndAreSkipped) {
    // Blank lines count for no value, a carriage return does not become part of an address, and
    // the last value needs no line end.
    Load("\n\n   10.0.0.1\r\n\t27000 the master's port\r\n\r\n  10.0.0.2 x\r\n1 a\r\n2 b\r\n239.1.1.1\r\n3");
    EXPECT_STREQ("10.0.0.1", config.GetMasterAddress());
    EXPECT_EQ(27000, config.GetMasterPort());
    EXPECT_STREQ("10.0.0.2", config.GetLocalServerAddress());
    EXPECT_EQ(1, config.GetLocalServerPort());
    EXPECT_EQ(2, config.GetClientPort());
    EXPECT_STREQ("239.1.1.1", config.GetLanGroupAddress());
    EXPECT_EQ(3, config.GetLanPort());
}

struct StopCase {
    const char* what;
    std::string text;
    int valuesRead;  // how many of the seven values the file gives before the reading stops
};

TEST_F(NetworkConfigTest, ReadingStopsAtTheFirstValueThatCannotBeRead) {
    const std::string longComment(255, 'c');
    // The space counts: 1 + 253 makes 254 characters after the value, which is still accepted.
    const std::string longestComment = " " + std::string(253, 'c');
    // In the first case the b is followed by a space and 255 characters, so the b itself is
    // dropped and two values remain. In the third, "port" is no number and the lines after it are
    // not tried, so the 4 further down never becomes the LAN port.
    const StopCase cases[] = {
        {"a comment of 255 characters", "a\n1 " + std::string(251, 'c') + "\nb " + longComment + "\n2\n3\ng\n4\n", 2},
        {"a comment of 254 characters", "a\n1\nb" + longestComment + "\n2\n", 4},
        {"a port that is not a number", "a\n1\nb\nport\n3\ng\n4\n", 3},
        {"a missing line", "a\n1\nb\n", 3},
        {"an empty file", "", 0},
    };
    for (const StopCase& c : cases) {
        Load(c.text);
        EXPECT_EQ(c.valuesRead >= 1 ? "a" : "", std::string(config.GetMasterAddress())) << c.what;
        EXPECT_EQ(c.valuesRead >= 2 ? 1 : 0, config.GetMasterPort()) << c.what;
        EXPECT_EQ(c.valuesRead >= 3 ? "b" : "", std::string(config.GetLocalServerAddress())) << c.what;
        EXPECT_EQ(c.valuesRead >= 4 ? 2 : 0, config.GetLocalServerPort()) << c.what;
        EXPECT_EQ(0, config.GetLanPort()) << c.what;
    }
}

struct ValueCase {
    const char* what;
    std::string text;
    std::string masterAddress;
    uint16_t masterPort;
};

TEST_F(NetworkConfigTest, EachValueIsReadByItsRule) {
    // Of the 300 characters 259 are kept; the other 41 are passed over as a comment would be, so
    // the next line still gives 5. 70000 is not refused or held to 65535 but wraps to 70000 -
    // 65536 = 4464.
    const ValueCase cases[] = {
        {"a number followed by a comment is the number", "m\n27000abc and more\n", "m", 27000},
        {"an address keeps 259 characters", std::string(300, 'w') + "\n5\n", std::string(259, 'w'), 5},
        {"a port is used as sixteen bits", "a\n70000\n", "a", static_cast<uint16_t>(70000)},
    };
    for (const ValueCase& c : cases) {
        Load(c.text);
        EXPECT_EQ(c.masterAddress, config.GetMasterAddress()) << c.what;
        EXPECT_EQ(c.masterPort, config.GetMasterPort()) << c.what;
    }
}

}  // namespace
