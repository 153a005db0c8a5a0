#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Network/ServerInfo.h"
#include "Platform/Net/Net.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"

class Client;
class Server;

using ServerList = std::vector<std::unique_ptr<ServerInfo>>;

// The "Network Manager": decides where the client plays. It hosts games (a one-player local
// game, a LAN game that announces itself, an Internet game registered with the master server)
// and joins its own client to them, joins games from the LAN and Internet lists, keeps both
// lists in order (an entry's position is its index for joining), asks the master for its list,
// applies server values and closes the current game. While hosting, its update runs the
// server's tick before the client's update.
class NetworkManager : public MessageListener, public ClientSystem {
public:
    // Neither list grows beyond this many entries.
    static constexpr size_t MAX_LISTED_SERVERS = 256;
    // The range "svMapSize" and a LAN host's maximum are held to.
    static constexpr int MIN_CLIENTS = 1;
    static constexpr int MAX_CLIENTS = 32;
    static constexpr int INTERNET_MAX_CLIENTS = 8;
    static constexpr const char* LOCAL_SERVER_NAME = "Local Server";
    static constexpr const char* INTERNET_SERVER_NAME = "Internet Server";

    NetworkManager();
    ~NetworkManager() override;

    // The master server's address from "network.ini", and the eight request handlers.
    void Start() override;
    // The requests that arrived, the hosted server's tick, then the client's update.
    void Update() override;
    // Empties both lists, shuts the client down and stops a hosted server.
    void Stop() override;

    bool IsHosting() const { return hosting; }
    void SetHosting(bool value) { hosting = value; }

    const ServerList& GetInternetServers() const { return internetServers; }
    const ServerList& GetLanServers() const { return lanServers; }

    // Takes over a master list entry: dropped when an entry of the same IPv4 address (ports
    // are not compared) is listed or the list is full, appended otherwise.
    void AddInternetServer(std::unique_ptr<ServerInfo> info);
    // Takes over a LAN announcement's record: it replaces the entry of the same IPv4 address
    // (ports are not compared), or is appended, and only then is MSG_SERVER_LIST_CHANGED posted.
    // A full list takes no new server.
    void AddLanServer(std::unique_ptr<ServerInfo> info);
    // Deletes every record of both lists.
    void ClearServerLists();

    // Sends the hosted server's registration to the master server, from the server's socket.
    void RegisterWithMaster(Server& server);
    // Makes the server the client's current server and sends it the client's join.
    void ConnectToHostedServer(Server& server, Client& client);

    // The request handlers.
    void OnRefreshServerList(const Message& message);
    void OnHostLocal(const Message& message);
    void OnHostLan(const Message& message);
    void OnHostInternet(const Message& message);
    void OnCloseGame(const Message& message);
    void OnSetServerValue(const Message& message);
    void OnJoinLanServer(const Message& message);
    void OnJoinInternetServer(const Message& message);

    // Whether a map name from elsewhere may name a level file: letters, digits, '_', '-', '.'
    // and blanks only, no "..".
    static bool IsPlainMapName(const std::string& name);
    // The master server's address; false when "network.ini" names none that can be used.
    bool GetMasterAddress(Platform::SocketAddress& address) const;

private:
    // Sets the server's values, starts it at the address and joins this program's client.
    void Host(const std::string& name, const std::string& mapName, int mode, int maxClients,
              const std::string& address);
    // Joins the entry of a list; nothing for an index outside it or a map name that is not plain.
    // A game joined elsewhere is left first.
    void JoinListedServer(const ServerList& list, int index);
    // Whether this program's client plays in a game that another program hosts.
    bool PlaysJoinedGame() const;
    // Sends every client of the hosted game the closing packet, then stops the server.
    static void StopHostedServer(Server& server);

    ServerList internetServers;
    ServerList lanServers;
    Platform::SocketAddress masterAddress;
    bool masterAddressValid = false;
    bool hosting = false;
    BoundHandlers<NetworkManager> handlers{*this, *this};
};
