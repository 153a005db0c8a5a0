#include "Network/Client.h"

#include <algorithm>
#include <optional>

#include "Network/ClientPacketRouter.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkManager.h"
#include "Network/Packet.h"
#include "Network/PacketBody.h"
#include "Network/PacketRouter.h"
#include "Network/PlayerProfile.h"
#include "Platform/Clock/Clock.h"
#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

// Stays in use when Initialize finds no profile or an empty name in it.
const char* const DEFAULT_PLAYER_NAME = "Morvanhollet";

// The client's messages, bound in this order; a null operation takes the message from the bus and
// leaves it unhandled.
constexpr BoundHandlers<Client>::Binding HANDLER_BINDINGS[] = {
    {MSG_PING, &Client::OnPingRequest},
    {MSG_CHAT, &Client::OnChat},
    {MSG_NET_WELCOME, &Client::OnWelcome},
    {MSG_KEY_DOWN, &Client::OnKeyDown},
    {MSG_KEY_UP, &Client::OnKeyUp},
    {MSG_MOUSE_BUTTON_DOWN, &Client::OnMouseButtonDown},
    {MSG_MOUSE_BUTTON_UP, &Client::OnMouseButtonUp},
    {MSG_MOUSE_MOVE, &Client::OnMouseAxis},
    {MSG_MOUSE_WHEEL, &Client::OnMouseAxis},
    {MSG_NET_PACKET_44, nullptr},
    {MSG_NET_SPAWN, &Client::OnSpawnEntity},
    {MSG_NET_REMOVE, &Client::OnRemoveEntity},
    {MSG_NET_STATE, &Client::OnEntityState},
    {MSG_NET_WORLD, &Client::OnWorld},
};

// The messages the router makes of the server's packets.
constexpr int SERVER_PACKET_MESSAGES[] = {MSG_NET_WELCOME, MSG_NET_PACKET_44, MSG_NET_SPAWN,
                                          MSG_NET_REMOVE,  MSG_NET_STATE,     MSG_NET_WORLD};

struct ActionBinding {
    uint32_t action;
    void (Client::*operation)();
};

// The numbers are indices into the action table, so each must stay below ACTION_COUNT (16). Number
// 0 has no entry because it means no action.
const ActionBinding ACTION_BINDINGS[] = {
    {1, &Client::ActionForward},       {2, &Client::ActionBack},
    {3, &Client::ActionLeft},          {4, &Client::ActionRight},
    {5, &Client::ActionCrouch},        {6, &Client::ActionJump},
    {7, &Client::ActionCast},          {8, &Client::Action8},
    {9, &Client::ActionGrenade},       {10, &Client::ActionSelectPitch0},
    {11, &Client::ActionSelectPitch1}, {12, &Client::ActionSelectPitch2},
    {13, &Client::ActionSelectPitch3}, {14, &Client::ActionSelectPitch4},
    {15, &Client::ActionScoreboard},
};

bool IsHostingGame() {
    NetworkManager* network = Singleton<NetworkManager>::Find();
    return network != nullptr && network->IsHosting();
}

void LogRefusedPacket(const Packet& packet) {
    Singleton<DebugOutput>::Get()->Write("client",
                                         "Packet of type %u not sent: its coded form does not fit %zu bytes\n",
                                         packet.type, PacketRouter::MAX_CODED_SIZE);
}

}  // namespace

Client::Client()
    : playerName(DEFAULT_PLAYER_NAME),
      keepAliveMark(Platform::PerformanceCounter()),
      serverHeardMark(keepAliveMark),
      serverLookMark(keepAliveMark),
      counterFrequency(Platform::PerformanceFrequency()) {
    Singleton<DebugOutput>::Get()->OpenLog("client", "client.txt");
}

Client::~Client() {
    // The App's bus may outlive the client: it must not keep pointing at it.
    handlers.Unbind();
    Shutdown();
}

void Client::Initialize() {
    if (router != nullptr) {
        return;
    }
    networkConfig.Load();
    if (!OpenSockets(networkConfig.GetClientPort())) {
        return;
    }
    router = std::make_unique<ClientPacketRouter>();
    if (!handlers.IsBound()) {
        handlers.Bind(HANDLER_BINDINGS);
    }
    FillActionTable();
    const PlayerProfile* profile = Singleton<PlayerProfile>::Find();
    if (profile != nullptr && profile->GetPlayerName()[0] != '\0') {
        playerName = profile->GetPlayerName();
    }
}

// Clearing first leaves null in every slot without a binding, such as slot 0.
void Client::FillActionTable() {
    actionTable.fill(nullptr);
    for (const ActionBinding& binding : ACTION_BINDINGS) {
        actionTable[binding.action] = binding.operation;
    }
}

void Client::Update() {
    ProcessQueue();
    if (router == nullptr) {
        return;
    }
    CheckWorld();
    KeepAlive();
    ReceivePending();
    router->ProcessIncoming();
    router->FlushOutgoing();
    WatchServerSilence();
}

void Client::WhileLoadingScreenWaits() {
    if (router != nullptr) {
        KeepAlive();
    }
}

void Client::Send(const Packet& packet, const Platform::SocketAddress& address) {
    if (!socketsOpen) {
        return;
    }
    // An empty result means the coded form does not fit, so nothing is sent.
    const std::vector<uint8_t> coded = PacketRouter::EncodePacket(packet);
    if (coded.empty()) {
        LogRefusedPacket(packet);
        return;
    }
    // A lost request is not sent again: nothing in the protocol retries.
    mainSocket.SendTo(coded.data(), coded.size(), address);
}

// Every request restarts the interval: a player whose requests go out every 2 seconds never
// reaches the 5 seconds of KEEP_ALIVE_INTERVAL, and no extra ping is sent.
void Client::SendRequest(const Packet& packet) {
    keepAliveMark = Platform::PerformanceCounter();
    Send(packet, currentServer.address);
}

bool Client::Receive(std::span<const uint8_t> datagram, const Platform::SocketAddress& sender, Channel channel) {
    if (router == nullptr) {
        return false;
    }
    const std::unique_ptr<Packet> packet = PacketRouter::DecodeDatagram(datagram);
    if (packet == nullptr || packet->kind != 0 || !Accepts(*packet, sender, channel)) {
        return false;
    }
    router->QueueIncoming(*packet);
    // Only the current server's game packets come through the main socket besides the master's.
    if (channel == Channel::MAIN_SOCKET && packet->type != PKT_INTERNET_SERVER) {
        serverHeardMark = Platform::PerformanceCounter();
    }
    return true;
}

bool Client::Accepts(const Packet& packet, const Platform::SocketAddress& sender, Channel channel) const {
    if (channel == Channel::LAN_SOCKET) {
        // A program that hosts a game hears its own announcements: they are not servers to join.
        return packet.type == PKT_LAN_ANNOUNCE && !IsHostingGame();
    }
    // Tested before the range below, so a server list entry is measured against the master server
    // and never against the current server.
    if (packet.type == PKT_INTERNET_SERVER) {
        return IsMasterServer(sender);
    }
    // The range relies on the numbering of the packet types: a new server packet numbered outside
    // PKT_WELCOME to PKT_PING_REPLY would be dropped here.
    return packet.type >= PKT_WELCOME && packet.type <= PKT_PING_REPLY && IsCurrentServer(sender);
}

bool Client::IsCurrentServer(const Platform::SocketAddress& sender) const {
    const Platform::SocketAddress& server = currentServer.address;
    // The any address is for binding and never appears as a sender, so comparing endpoints would
    // refuse every answer. With the server on port 5000, a loopback sender on 5000 is accepted and
    // one on 5001 is not.
    if (Platform::IsAnyAddress(server)) {
        // A server bound to every interface of this machine answers from its loopback address.
        return sender.port == server.port && Platform::IsLoopbackAddress(sender);
    }
    return Platform::SameEndpoint(sender, server);
}

bool Client::IsMasterServer(const Platform::SocketAddress& sender) const {
    Platform::SocketAddress master;
    return Platform::ParseSocketAddress(networkConfig.GetMasterAddress(), networkConfig.GetMasterPort(), master) &&
           Platform::SameEndpoint(sender, master);
}

void Client::ReceivePending() {
    if (!socketsOpen) {
        return;
    }
    // Both sockets share this buffer. That works because Receive decodes a datagram into a packet
    // of its own before the next read overwrites the bytes.
    uint8_t buffer[PacketRouter::MAX_DATAGRAM_SIZE];
    // Each pass takes at most one datagram from each socket; an empty or cut datagram is taken
    // too (and dropped), so only "nothing pending" ends the loop.
    const auto takeOne = [this, &buffer](Platform::UdpSocket& socket, Channel channel) {
        Platform::SocketAddress sender;
        const Platform::ReceiveResult result = socket.ReceiveFrom(buffer, sizeof(buffer), sender);
        if (result.status == Platform::ReceiveStatus::DATAGRAM && result.length > 0) {
            Receive(std::span<const uint8_t>(buffer, result.length), sender, channel);
        }
        return result.status == Platform::ReceiveStatus::DATAGRAM ||
               result.status == Platform::ReceiveStatus::TRUNCATED;
    };
    bool received = true;
    while (received) {
        received = takeOne(mainSocket, Channel::MAIN_SOCKET);
        // OpenSockets makes only the main socket non-blocking, so the LAN socket is asked for
        // pending data first; reading it while empty could stall the frame. With three datagrams
        // on the main socket and one here, the first pass takes two, the next two take one each,
        // and the fourth finds nothing and ends the loop.
        if (lanSocket.HasPendingData() && takeOne(lanSocket, Channel::LAN_SOCKET)) {
            received = true;
        }
    }
}

bool Client::OpenSockets(uint16_t port) {
    if (!mainSocket.Open() || !mainSocket.SetNonBlocking(true) ||
        !mainSocket.SetReceiveBufferSize(RECEIVE_BUFFER_SIZE) || !mainSocket.Bind(Platform::AnyAddress(port))) {
        mainSocket.Close();
        return false;
    }
    Singleton<DebugOutput>::Get()->Write("client", "Receive buffer: %d bytes asked for, %d granted\n",
                                         RECEIVE_BUFFER_SIZE, mainSocket.GetReceiveBufferSize());
    // Every game program of the machine listens on the LAN port, so the port is shared.
    lanAddress = Platform::AnyAddress(networkConfig.GetLanPort());
    if (!lanSocket.Open() || !lanSocket.SetReuseAddress(true) || !lanSocket.Bind(lanAddress)) {
        lanSocket.Close();
        mainSocket.Close();
        return false;
    }
    lanGroupJoined = Platform::ParseSocketAddress(networkConfig.GetLanGroupAddress(), 0, lanGroup) &&
                     lanSocket.JoinMulticastGroup(lanGroup, Platform::AnyAddress(0));
    socketsOpen = true;
    return true;
}

void Client::CloseSockets() {
    // Membership belongs to the open socket, so the group is left before the socket closes.
    if (lanGroupJoined) {
        lanSocket.LeaveMulticastGroup(lanGroup, Platform::AnyAddress(0));
        lanGroupJoined = false;
    }
    lanSocket.Close();
    mainSocket.Close();
    connected = false;
    socketsOpen = false;
}

// Each part checks its own state, so a second call, or one after a failed Initialize, does
// nothing.
void Client::Shutdown() {
    if (socketsOpen) {
        CloseSockets();
    }
    if (router != nullptr) {
        router->Clear();
        router.reset();
    }
}

void Client::LeaveServer() {
    SendRequest(BuildPacket(PKT_SERVER_CLOSED, clientId));
    ForgetGame();
}

void Client::ForgetGame() {
    connected = false;
    inGame = false;
    clientId = 0;
    ownPlayerIndex = 0;
    worldRequestMark = 0;
    worldOutOfStep = false;
    currentServer = ServerInfo{};
    // What the router posted in the last frame waits in this client's queue: a spawn among it
    // would add a replica ahead of the next game's own, and every index after it would name
    // the wrong object.
    for (const int id : SERVER_PACKET_MESSAGES) {
        DiscardQueued(id);
    }
    if (router != nullptr) {
        router->Clear();
    }
}

bool Client::GetMainSocketAddress(Platform::SocketAddress& address) const {
    return socketsOpen && mainSocket.GetLocalAddress(address);
}

void Client::KeepAlive() {
    const TimerMark now = Platform::PerformanceCounter();
    // Seconds become counter ticks: at 10,000,000 ticks per second, 5.0 gives 50,000,000. A ping
    // goes as soon as the elapsed ticks equal that number.
    const auto due = static_cast<TimerMark>(KEEP_ALIVE_INTERVAL * static_cast<double>(counterFrequency));
    if (!connected || now - keepAliveMark < due) {
        return;
    }
    // No ping sent mark: the answer measures nothing and prints nothing.
    SendRequest(BuildPacket(PKT_PING, clientId));
}

void Client::SetConnected(bool value) {
    if (value && !connected) {
        serverHeardMark = Platform::PerformanceCounter();
    }
    connected = value;
}

void Client::WatchServerSilence() {
    const TimerMark now = Platform::PerformanceCounter();
    const auto seconds = [this](double value) {
        return static_cast<TimerMark>(value * static_cast<double>(counterFrequency));
    };
    const TimerMark frame = now - serverLookMark;
    serverLookMark = now;
    if (frame > seconds(LONGEST_COUNTED_FRAME)) {
        serverHeardMark = std::min(now, serverHeardMark + (frame - seconds(LONGEST_COUNTED_FRAME)));
    }
    if (connected && now - serverHeardMark >= seconds(SERVER_SILENCE_LIMIT)) {
        EndGame(CONNECTION_LOST_LINE);
    }
}

void Client::EndGame(const char* line) {
    Singleton<DebugOutput>::Get()->ConsolePrint("%s", line);
    // The server is told of the leave, in case only its datagrams are lost on the way; the level
    // and the replicas go as they go when the player leaves.
    if (NetworkManager* network = Singleton<NetworkManager>::Find()) {
        network->OnCloseGame(ValueMessage(0));
    }
    ForgetGame();
    ValueMessage lost(0);
    lost.SetId(MSG_CONNECTION_LOST);
    Broadcast(lost);
}

void Client::OnPingRequest(const Message& /*message*/) {
    // Marked before sending, so the measured time covers the whole round trip.
    pingSentMark = Platform::PerformanceCounter();
    SendRequest(BuildPacket(PKT_PING, clientId));
}

void Client::OnChat(const Message& message) {
    const auto* chat = dynamic_cast<const StringMessage*>(&message);
    if (chat == nullptr) {
        return;
    }
    // The result is empty when the text does not fit a packet; the line is then dropped whole
    // rather than cut, and only its length is logged.
    const std::optional<Packet> packet = BuildTextPacket(PKT_CHAT, clientId, chat->text);
    if (!packet) {
        Singleton<DebugOutput>::Get()->Write("client", "Chat line of %zu bytes not sent: it does not fit a packet\n",
                                             chat->text.size());
        return;
    }
    SendRequest(*packet);
}

const NetworkConfig& ProgramNetworkConfig() {
    static const NetworkConfig defaults;
    const Client* client = Singleton<Client>::Find();
    return client != nullptr ? client->GetNetworkConfig() : defaults;
}
