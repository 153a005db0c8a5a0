#pragma once

#include <cstdint>

// The values of "network.ini", held for the whole run and never written back: the master
// server, the local server, the client's port, the LAN group and port, and this machine's own
// address. Ports 0 and empty addresses until a file gives them.
class NetworkConfig {
public:
    static constexpr const char* FILE_NAME = "network.ini";

    // Reads the seven value lines in order from the working directory, then resolves the own
    // address. A missing file leaves every default. A line whose comment is longer than 254
    // characters, a missing line or a port that is not a number ends the reading: that value
    // and every later one keep their defaults.
    static void Load();

    static const char* GetMasterAddress();
    static uint16_t GetMasterPort();
    static const char* GetLocalServerAddress();
    static uint16_t GetLocalServerPort();
    static uint16_t GetClientPort();
    static const char* GetLanGroupAddress();
    static uint16_t GetLanPort();
    static const char* GetOwnAddress();
};
