#pragma once

#include <cstdint>
#include <string>

// The values of "network.ini", never written back: the master server, the local server, the
// client's port, the LAN group and port, and this machine's own address. Ports 0 and empty
// addresses until a file gives them. The network client holds the values the program runs with
// (Client::GetNetworkConfig) and reads them at its start.
class NetworkConfig {
public:
    static constexpr const char* FILE_NAME = "network.ini";

    // Forgets every value read before, then reads the seven value lines in order from the
    // working directory and resolves the own address. A missing file leaves every default. A
    // line whose comment is longer than 254 characters, a missing line or a port that is not a
    // number ends the reading: that value and every later one keep their defaults.
    void Load();

    const char* GetMasterAddress() const { return masterAddress.c_str(); }
    uint16_t GetMasterPort() const { return static_cast<uint16_t>(masterPort); }
    const char* GetLocalServerAddress() const { return localServerAddress.c_str(); }
    uint16_t GetLocalServerPort() const { return static_cast<uint16_t>(localServerPort); }
    uint16_t GetClientPort() const { return static_cast<uint16_t>(clientPort); }
    const char* GetLanGroupAddress() const { return lanGroupAddress.c_str(); }
    uint16_t GetLanPort() const { return static_cast<uint16_t>(lanPort); }
    const char* GetOwnAddress() const { return ownAddress.c_str(); }

private:
    std::string masterAddress;
    int masterPort = 0;
    std::string localServerAddress;
    int localServerPort = 0;
    int clientPort = 0;
    std::string lanGroupAddress;
    int lanPort = 0;
    std::string ownAddress;
};
