#include "Network/NetworkManager.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "Graphics/ClientEntityManager.h"
#include "Graphics/Graphics.h"
#include "Graphics/LightManager.h"
#include "Graphics/Map.h"
#include "Graphics/ParticleManager.h"
#include "Network/Client.h"
#include "Network/NetworkConfig.h"
#include "Network/Packet.h"
#include "Network/PacketBody.h"
#include "Network/PlayerProfile.h"
#include "Network/Server.h"
#include "Network/ServerPacketRouter.h"
#include "System/Event/ConsoleMessages.h"
#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/DecimalText.h"
#include "Utility/Singleton.h"

namespace {

// Bound in this order.
constexpr BoundHandlers<NetworkManager>::Binding HANDLER_BINDINGS[] = {
    {MSG_REFRESH_SERVER_LIST, &NetworkManager::OnRefreshServerList},
    {MSG_HOST_LOCAL, &NetworkManager::OnHostLocal},
    {MSG_HOST_LAN, &NetworkManager::OnHostLan},
    {MSG_HOST_INTERNET, &NetworkManager::OnHostInternet},
    {MSG_CLOSE_GAME, &NetworkManager::OnCloseGame},
    {MSG_SET_SERVER_VALUE, &NetworkManager::OnSetServerValue},
    {MSG_JOIN_LAN_SERVER, &NetworkManager::OnJoinLanServer},
    {MSG_JOIN_INTERNET_SERVER, &NetworkManager::OnJoinInternetServer},
};

// The LAN host text: a command word, the server name and the map, then the maximum.
constexpr int LAN_WORD_COUNT = 3;

int HoldClientCount(int value) {
    if (value > NetworkManager::MAX_CLIENTS) {
        return NetworkManager::MAX_CLIENTS;
    }
    if (value < NetworkManager::MIN_CLIENTS) {
        return NetworkManager::MIN_CLIENTS;
    }
    return value;
}

// The pointer leads into the message itself, so it is good only while the message lives. A message
// of another type gives null, and the host handlers then do nothing.
const std::string* MessageText(const Message& message) {
    const auto* text = dynamic_cast<const StringMessage*>(&message);
    return text != nullptr ? &text->text : nullptr;
}

// The line is passed as an argument and not as the format, so a percent sign in it is printed as
// it stands.
void PrintConsoleLine(const char* line) {
    Singleton<DebugOutput>::Get()->ConsolePrint("%s", line);
}

}  // namespace

NetworkManager::NetworkManager() {
    name = "Network Manager";
}

NetworkManager::~NetworkManager() = default;

void NetworkManager::Start() {
    masterAddressValid = Platform::ParseSocketAddress(ProgramNetworkConfig().GetMasterAddress(),
                                                      ProgramNetworkConfig().GetMasterPort(), masterAddress);
    if (!handlers.IsBound()) {
        handlers.Bind(HANDLER_BINDINGS);
    }
}

void NetworkManager::Update() {
    // Requests come first, so a server started by one of them gets its first tick in this same
    // update.
    ProcessQueue();
    Server* server = Singleton<Server>::Get();
    // A server that failed to start is not ticked.
    if (hosting && server->IsRunning()) {
        server->Tick();
    }
    Singleton<Client>::Get()->Update();
}

void NetworkManager::Stop() {
    ClearServerLists();
    // A game joined elsewhere hears that its player goes instead of waiting for the silence.
    if (PlaysJoinedGame()) {
        Singleton<Client>::Get()->LeaveServer();
    }
    Singleton<Client>::Get()->Shutdown();
    if (hosting) {
        // The clients of a game this program hosts hear that it ends with the program.
        StopHostedServer(*Singleton<Server>::Get());
    }
}

void NetworkManager::StopHostedServer(Server& server) {
    if (server.IsRunning()) {
        // Every connected client hears of it before the server goes.
        server.GetPacketRouter()->QueueOutgoing(BuildPacket(PKT_SERVER_CLOSED, 0));
        server.GetPacketRouter()->FlushOutgoing();
    }
    server.Stop();
}

bool NetworkManager::GetMasterAddress(Platform::SocketAddress& address) const {
    address = masterAddress;
    return masterAddressValid;
}

void NetworkManager::AddInternetServer(std::unique_ptr<ServerInfo> info) {
    if (info == nullptr || internetServers.size() >= MAX_LISTED_SERVERS) {
        return;
    }
    for (const std::unique_ptr<ServerInfo>& entry : internetServers) {
        // The first entry for an address stays and the newcomer is dropped, so positions already
        // handed out as join indices do not move.
        if (entry->address.address == info->address.address) {
            return;
        }
    }
    internetServers.push_back(std::move(info));
}

void NetworkManager::AddLanServer(std::unique_ptr<ServerInfo> info) {
    if (info == nullptr) {
        return;
    }
    // The search runs before the size test, so a server already listed is still refreshed when the
    // list is full. Replacing in place keeps its index.
    for (std::unique_ptr<ServerInfo>& entry : lanServers) {
        if (entry->address.address == info->address.address) {
            entry = std::move(info);
            return;
        }
    }
    if (lanServers.size() >= MAX_LISTED_SERVERS) {
        return;
    }
    lanServers.push_back(std::move(info));
    ValueMessage changed(0);
    changed.SetId(MSG_SERVER_LIST_CHANGED);
    Broadcast(changed);
}

void NetworkManager::ClearServerLists() {
    internetServers.clear();
    lanServers.clear();
}

bool NetworkManager::IsPlainMapName(const std::string& name) {
    // Two dots are refused anywhere in the name, not just as a path step: "a..b" fails while
    // "arena.v2" passes. A slash or backslash fails in the loop below, so the name cannot lead
    // into another folder.
    if (name.empty() || name.find("..") != std::string::npos) {
        return false;
    }
    for (const char c : name) {
        // The ranges are spelled out so that the answer does not depend on the locale, and bytes
        // outside ASCII are refused whatever the sign of char.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_' && c != '-' && c != '.' && c != ' ') {
            return false;
        }
    }
    return true;
}

void NetworkManager::OnRefreshServerList(const Message& /*message*/) {
    ClearServerLists();
    if (masterAddressValid) {
        Singleton<Client>::Get()->Send(BuildPacket(PKT_MASTER_LIST_REQUEST, -1), masterAddress);
    }
}

void NetworkManager::Host(const std::string& serverName, const std::string& mapName, int mode, int maxClients,
                          const std::string& address) {
    Server* server = Singleton<Server>::Get();
    // A running game is closed first: a new start beside it would fail on its address and leave
    // the old level running under the new name. A game joined elsewhere is left.
    if ((hosting && server->IsRunning()) || PlaysJoinedGame()) {
        OnCloseGame(ValueMessage(0));
    }
    server->SetMapName(mapName);
    server->SetName(serverName);
    server->SetMode(mode);
    server->SetMaxClients(maxClients);
    hosting = true;
    server->Start(address, ProgramNetworkConfig().GetLocalServerPort());
    ConnectToHostedServer(*server, *Singleton<Client>::Get());
}

void NetworkManager::OnHostLocal(const Message& message) {
    if (const std::string* mapName = MessageText(message)) {
        Host(LOCAL_SERVER_NAME, *mapName, Server::MODE_LOCAL, 1, ProgramNetworkConfig().GetLocalServerAddress());
    }
}

void NetworkManager::OnHostLan(const Message& message) {
    const std::string* text = MessageText(message);
    if (text == nullptr) {
        return;
    }
    char command[32] = {};
    char serverName[256] = {};
    char mapName[256] = {};
    // The three words; the maximum is read after them by the bounded decimal reader, since a
    // scanned number beyond the int range would be undefined.
    int wordsEnd = -1;
    const int fields = std::sscanf(text->c_str(), "%31s %255s %255s%n", command, serverName, mapName, &wordsEnd);
    std::optional<int> maximum;
    if (fields == LAN_WORD_COUNT && wordsEnd >= 0) {
        maximum = ReadLeadingInteger(std::string_view(*text).substr(static_cast<size_t>(wordsEnd)));
    }
    // Missing fields keep the server's values; a lone word (as "start 1" sends) is the map.
    Server* server = Singleton<Server>::Get();
    std::string name = server->GetName();
    std::string map = server->GetMapName();
    int clients = server->GetMaxClients();
    if (fields == 1) {
        map = command;
    }
    if (fields >= 2) {
        name = serverName;
    }
    if (fields >= 3) {
        map = mapName;
    }
    if (maximum) {
        clients = HoldClientCount(*maximum);
    }
    Host(name, map, Server::MODE_LAN, clients, ProgramNetworkConfig().GetOwnAddress());
}

void NetworkManager::OnHostInternet(const Message& message) {
    if (const std::string* mapName = MessageText(message)) {
        Host(INTERNET_SERVER_NAME, *mapName, Server::MODE_INTERNET, INTERNET_MAX_CLIENTS,
             ProgramNetworkConfig().GetOwnAddress());
        RegisterWithMaster(*Singleton<Server>::Get());
    }
}

void NetworkManager::ConnectToHostedServer(Server& server, Client& client) {
    ServerInfo info;
    info.address = server.GetAddress();
    info.name = server.GetName();
    info.map = server.GetMapName();
    info.maximum = static_cast<uint32_t>(server.GetMaxClients());
    info.players = static_cast<uint32_t>(server.GetClientCount());
    info.ping = 0.0f;
    client.SetServerInfo(info);
    const PlayerProfile* profile = Singleton<PlayerProfile>::Find();
    if (profile != nullptr && profile->GetPlayerName()[0] != '\0') {
        client.SetPlayerName(profile->GetPlayerName());
    }
    if (const std::optional<Packet> join = BuildTextPacket(PKT_JOIN, 0, client.GetPlayerName())) {
        client.Send(*join, info.address);
    }
}

void NetworkManager::RegisterWithMaster(Server& server) {
    if (!masterAddressValid) {
        return;
    }
    const std::optional<Packet> registration =
        BuildServerInfoPacket(PKT_MASTER_REGISTER, -1, server.GetServerInfoBody());
    if (registration) {
        server.SendTo(*registration, masterAddress);
    }
}

void NetworkManager::OnCloseGame(const Message& /*message*/) {
    Server* server = Singleton<Server>::Get();
    Client* client = Singleton<Client>::Get();
    if (hosting && server->IsRunning()) {
        StopHostedServer(*server);
    } else if (PlaysJoinedGame()) {
        // A game joined elsewhere: its server takes the player out of its world, and the level
        // loaded for the game goes with it.
        client->LeaveServer();
        if (Map* map = Singleton<Map>::Find()) {
            map->Unload();
        }
    }
    // Nothing of this game is left for the next one: the client forgets it with the packets of
    // its server still waiting, and the replicas go with their lights and effects (a grenade's
    // replica leaves an explosion as it goes).
    client->ForgetGame();
    hosting = false;
    if (ClientEntityManager* clientEntityManager = Singleton<ClientEntityManager>::Find()) {
        clientEntityManager->ClearAll();
    }
    if (LightManager* lightManager = Singleton<LightManager>::Find()) {
        lightManager->RemoveAllLights();
    }
    if (ParticleManager* particleManager = Singleton<ParticleManager>::Find()) {
        particleManager->RemoveAllEmitters();
    }
    if (Graphics* graphics = Singleton<Graphics>::Find()) {
        graphics->GetCamera()->StopFollowing();
    }
}

bool NetworkManager::PlaysJoinedGame() const {
    // The host's own client is connected as well, so the connection alone would not tell the two
    // cases apart.
    return !hosting && Singleton<Client>::Get()->IsConnected();
}

void NetworkManager::OnSetServerValue(const Message& message) {
    const auto* value = dynamic_cast<const ServerValueMessage*>(&message);
    if (value == nullptr) {
        return;
    }
    Server* server = Singleton<Server>::Get();
    // A key other than these three is ignored. The values are stored in the server without
    // restarting it, and a later LAN host request falls back on them for fields it lacks.
    if (value->key == "svName") {
        server->SetName(value->value);
    } else if (value->key == "svMap") {
        server->SetMapName(value->value);
    } else if (value->key == "svMapSize") {
        server->SetMaxClients(HoldClientCount(LeadingInteger(value->value)));
    }
}

void NetworkManager::JoinListedServer(const ServerList& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        return;
    }
    // A reference into the list, used again after the current game is closed. Closing must
    // therefore not clear the lists, or it would dangle.
    const ServerInfo& entry = *list[static_cast<size_t>(index)];
    // Tested before anything is left or changed, so a refused join keeps the current game going.
    if (!IsPlainMapName(entry.map)) {
        PrintConsoleLine("Join refused: the server's map name is not a plain file name");
        return;
    }
    Client* client = Singleton<Client>::Get();
    // The game this client plays elsewhere is left first, or its player would stay there and its
    // replicas would mix with the new game's.
    if (PlaysJoinedGame()) {
        OnCloseGame(ValueMessage(0));
    }
    client->SetServerInfo(entry);
    if (const std::optional<Packet> join = BuildTextPacket(PKT_JOIN, -1, client->GetPlayerName())) {
        client->Send(*join, entry.address);
    }
}

void NetworkManager::OnJoinLanServer(const Message& message) {
    // The message's value is the entry's position in the list, range-checked by the routine that
    // joins.
    if (const auto* value = dynamic_cast<const ValueMessage*>(&message)) {
        JoinListedServer(lanServers, value->value);
    }
}

void NetworkManager::OnJoinInternetServer(const Message& message) {
    if (const auto* value = dynamic_cast<const ValueMessage*>(&message)) {
        JoinListedServer(internetServers, value->value);
    }
}
