#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Network/ServerInfo.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"

using ServerList = std::vector<std::unique_ptr<ServerInfo>>;

// The "Network Manager": decides where the client plays and keeps the LAN and Internet server
// lists, in order (an entry's position is its index for joining).
class NetworkManager : public MessageListener, public ClientSystem {
public:
    NetworkManager();

    void Update() override;
    // Empties both server lists.
    void Stop() override;

    bool IsHosting() const { return hosting; }
    void SetHosting(bool value) { hosting = value; }

    const ServerList& GetInternetServers() const { return internetServers; }
    const ServerList& GetLanServers() const { return lanServers; }

    // Takes over a LAN announcement's record: it replaces the entry of the same IPv4 address
    // (ports are not compared), or is appended, and only then is MSG_SERVER_LIST_CHANGED posted.
    void AddLanServer(std::unique_ptr<ServerInfo> info);
    // Deletes every record of both lists.
    void ClearServerLists();

private:
    ServerList internetServers;
    ServerList lanServers;
    bool hosting = false;
};
