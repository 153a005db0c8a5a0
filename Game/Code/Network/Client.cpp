#include "Network/Client.h"

#include <optional>

#include "Game/App.h"
#include "Game/ClientEntityManager.h"
#include "Game/Profile.h"
#include "Graphics/Graphics.h"
#include "Graphics/Map.h"
#include "Input/KeyMap.h"
#include "Interface/Console/Console.h"
#include "Interface/Hud/AmmoGraph.h"
#include "Interface/Hud/Hud.h"
#include "Interface/Interface.h"
#include "Network/ClientPacketRouter.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkManager.h"
#include "Network/Packet.h"
#include "Network/PacketBody.h"
#include "Network/PacketRouter.h"
#include "Network/Server.h"
#include "Platform/Clock/Clock.h"
#include "Sound/SoundManager.h"
#include "System/Event/Message.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

const char* const DEFAULT_PLAYER_NAME = "Morvanhollet";

struct HandlerBinding {
    int id;
    // Null for a message that the client takes from the bus and leaves unhandled.
    void (Client::*operation)(const Message&);
};

// The client's messages, bound in this order; one handler object serves both mouse axes.
const HandlerBinding HANDLER_BINDINGS[] = {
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
};

struct ActionBinding {
    uint32_t action;
    void (Client::*operation)();
};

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

// Actions 1 to 4 move the player; the Hud counts the movement keys held.
bool IsMovementAction(uint32_t action) {
    return action >= 1 && action <= 4;
}

const char* const PLAYER_MODEL = "ZilpaWalk";
const char* const PROJECTILE_MODEL = "Sphere";
const char* const GRENADE = "Grenade";

// Level objects that take the colour of their pitch.
const char* const PITCHED_LEVEL_OBJECTS[] = {"Stalactite1", "Stalactite2", "ExplosionShell", "Boulder"};

bool IsPitchedLevelObject(const std::string& name) {
    for (const char* pitched : PITCHED_LEVEL_OBJECTS) {
        if (name == pitched) {
            return true;
        }
    }
    return false;
}

bool IsHostingGame() {
    return Singleton<NetworkManager>::Exists() && Singleton<NetworkManager>::Get()->IsHosting();
}

void LogRefusedPacket(const Packet& packet) {
    Singleton<DebugOutput>::Get()->Write("client",
                                         "Packet of type %u not sent: its coded form does not fit %zu bytes\n",
                                         packet.type, PacketRouter::MAX_CODED_SIZE);
}

}  // namespace

Client::Client() : playerName(DEFAULT_PLAYER_NAME), counterFrequency(Platform::PerformanceFrequency()) {
    Singleton<DebugOutput>::Get()->OpenLog("client", "client.txt");
}

Client::~Client() {
    UnbindHandlers();
    Shutdown();
}

void Client::Initialize() {
    if (router != nullptr) {
        return;
    }
    NetworkConfig::Load();
    if (!OpenSockets(NetworkConfig::GetClientPort())) {
        return;
    }
    router = std::make_unique<ClientPacketRouter>();
    BindHandlers();
    FillActionTable();
    if (Singleton<Profile>::Exists() && Singleton<Profile>::Get()->GetPlayerName()[0] != '\0') {
        playerName = Singleton<Profile>::Get()->GetPlayerName();
    }
}

void Client::FillActionTable() {
    actionTable.fill(nullptr);
    for (const ActionBinding& binding : ACTION_BINDINGS) {
        actionTable[binding.action] = binding.operation;
    }
}

void Client::BindHandlers() {
    for (const HandlerBinding& binding : HANDLER_BINDINGS) {
        BoundHandler* handler = nullptr;
        if (binding.operation != nullptr) {
            for (const std::unique_ptr<BoundHandler>& existing : handlers) {
                if (existing->GetOperation() == binding.operation) {
                    handler = existing.get();
                }
            }
            if (handler == nullptr) {
                handlers.push_back(std::make_unique<BoundHandler>(*this, binding.operation));
                handler = handlers.back().get();
            }
        }
        RegisterHandler(binding.id, handler);
        boundIds.push_back(binding.id);
    }
}

void Client::UnbindHandlers() {
    // The App's bus may outlive the client: it must not keep pointing at it.
    for (const int id : boundIds) {
        UnregisterHandler(id);
    }
    boundIds.clear();
    handlers.clear();
}

void Client::Update() {
    ProcessQueue();
    if (router == nullptr) {
        return;
    }
    ReceivePending();
    router->ProcessIncoming();
    router->FlushOutgoing();
}

void Client::Send(const Packet& packet, const Platform::SocketAddress& address) {
    if (!socketsOpen) {
        return;
    }
    const std::vector<uint8_t> coded = PacketRouter::EncodePacket(packet);
    if (coded.empty()) {
        LogRefusedPacket(packet);
        return;
    }
    // A lost request is not sent again: nothing in the protocol retries.
    mainSocket.SendTo(coded.data(), coded.size(), address);
}

void Client::SendRequest(const Packet& packet) {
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
    return true;
}

bool Client::Accepts(const Packet& packet, const Platform::SocketAddress& sender, Channel channel) const {
    if (channel == Channel::LAN_SOCKET) {
        // A program that hosts a game hears its own announcements: they are not servers to join.
        return packet.type == PKT_LAN_ANNOUNCE && !IsHostingGame();
    }
    if (packet.type == PKT_INTERNET_SERVER) {
        return IsMasterServer(sender);
    }
    return packet.type >= PKT_WELCOME && packet.type <= PKT_PING_REPLY && IsCurrentServer(sender);
}

bool Client::IsCurrentServer(const Platform::SocketAddress& sender) const {
    const Platform::SocketAddress& server = currentServer.address;
    if (Platform::IsAnyAddress(server)) {
        // A server bound to every interface of this machine answers from its loopback address.
        return sender.port == server.port && Platform::IsLoopbackAddress(sender);
    }
    return Platform::SameEndpoint(sender, server);
}

bool Client::IsMasterServer(const Platform::SocketAddress& sender) const {
    Platform::SocketAddress master;
    return Platform::ParseSocketAddress(NetworkConfig::GetMasterAddress(), NetworkConfig::GetMasterPort(), master) &&
           Platform::SameEndpoint(sender, master);
}

void Client::ReceivePending() {
    if (!socketsOpen) {
        return;
    }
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
    // Every game program of the machine listens on the LAN port, so the port is shared.
    lanAddress = Platform::AnyAddress(NetworkConfig::GetLanPort());
    if (!lanSocket.Open() || !lanSocket.SetReuseAddress(true) || !lanSocket.Bind(lanAddress)) {
        lanSocket.Close();
        mainSocket.Close();
        return false;
    }
    lanGroupJoined = Platform::ParseSocketAddress(NetworkConfig::GetLanGroupAddress(), 0, lanGroup) &&
                     lanSocket.JoinMulticastGroup(lanGroup, Platform::AnyAddress(0));
    socketsOpen = true;
    return true;
}

void Client::CloseSockets() {
    if (lanGroupJoined) {
        lanSocket.LeaveMulticastGroup(lanGroup, Platform::AnyAddress(0));
        lanGroupJoined = false;
    }
    lanSocket.Close();
    mainSocket.Close();
    connected = false;
    socketsOpen = false;
}

void Client::Shutdown() {
    if (socketsOpen) {
        CloseSockets();
    }
    if (router != nullptr) {
        router->Clear();
        router.reset();
    }
}

bool Client::GetMainSocketAddress(Platform::SocketAddress& address) const {
    return socketsOpen && mainSocket.GetLocalAddress(address);
}

void Client::OnPingRequest(const Message& /*message*/) {
    pingSentMark = Platform::PerformanceCounter();
    SendRequest(BuildPacket(PKT_PING, clientId));
}

void Client::OnChat(const Message& message) {
    const auto* chat = dynamic_cast<const StringMessage*>(&message);
    if (chat == nullptr) {
        return;
    }
    const std::optional<Packet> packet = BuildTextPacket(PKT_CHAT, clientId, chat->text);
    if (!packet) {
        Singleton<DebugOutput>::Get()->Write("client", "Chat line of %zu bytes not sent: it does not fit a packet\n",
                                             chat->text.size());
        return;
    }
    SendRequest(*packet);
}

void Client::OnMouseAxis(const Message& message) {
    const auto* mouse = dynamic_cast<const MouseMessage*>(&message);
    if (mouse == nullptr || !connected) {
        return;
    }
    if (mouse->dx != 0) {
        SendRequest(BuildValuePacket(PKT_MOUSE_X, clientId, mouse->dx));
    } else if (mouse->dy != 0) {
        SendRequest(BuildValuePacket(PKT_MOUSE_Y, clientId, mouse->dy));
    } else if (mouse->dz != 0) {
        SendRequest(BuildValuePacket(PKT_MOUSE_WHEEL, clientId, mouse->dz));
    }
}

bool Client::TakesInput() const {
    const bool consoleClosed = !Singleton<Interface>::Exists() || GetConsole()->GetState() == ConsoleOutputBox::CLOSED;
    return connected && consoleClosed;
}

void Client::OnKeyDown(const Message& message) {
    HandleKey(message, true);
}

void Client::OnKeyUp(const Message& message) {
    HandleKey(message, false);
}

void Client::HandleKey(const Message& message, bool press) {
    const auto* key = dynamic_cast<const KeyMessage*>(&message);
    if (key == nullptr || !TakesInput()) {
        return;
    }
    const uint32_t action = Singleton<KeyMap>::Get()->GetKeyAction(static_cast<int>(key->scanCode));
    if (action == 0) {
        return;
    }
    if (IsMovementAction(action)) {
        Hud* hud = Singleton<Hud>::Get();
        hud->SetHeldMovementCount(hud->GetHeldMovementCount() + (press ? 1 : -1));
    }
    RunAction(action, press);
}

void Client::OnMouseButtonDown(const Message& message) {
    HandleMouseButton(message, true);
}

void Client::OnMouseButtonUp(const Message& message) {
    HandleMouseButton(message, false);
}

void Client::HandleMouseButton(const Message& message, bool press) {
    const auto* mouse = dynamic_cast<const MouseMessage*>(&message);
    if (mouse == nullptr || !TakesInput()) {
        return;
    }
    const uint32_t action = Singleton<KeyMap>::Get()->GetMouseAction(mouse->button);
    if (action != 0) {
        RunAction(action, press);
    }
}

void Client::RunAction(uint32_t action, bool press) {
    pressed = press;
    if (action < ACTION_COUNT && actionTable[action] != nullptr) {
        (this->*actionTable[action])();
    }
}

void Client::SendPressOrRelease(uint32_t pressType, uint32_t releaseType) {
    const uint32_t type = pressed ? pressType : releaseType;
    if (type != 0) {
        SendRequest(BuildPacket(type, clientId));
    }
}

void Client::ActionForward() {
    SendPressOrRelease(PKT_FORWARD_DOWN, PKT_FORWARD_UP);
}

void Client::ActionBack() {
    SendPressOrRelease(PKT_BACK_DOWN, PKT_BACK_UP);
}

void Client::ActionLeft() {
    SendPressOrRelease(PKT_LEFT_DOWN, PKT_LEFT_UP);
}

void Client::ActionRight() {
    SendPressOrRelease(PKT_RIGHT_DOWN, PKT_RIGHT_UP);
}

void Client::ActionCrouch() {
    SendPressOrRelease(PKT_CROUCH_DOWN, PKT_CROUCH_UP);
}

void Client::ActionJump() {
    SendPressOrRelease(PKT_JUMP, 0);
}

void Client::Action8() {
    SendPressOrRelease(PKT_ACTION_8, 0);
}

ClientEntity* Client::GetOwnPlayer() const {
    if (!Singleton<ClientEntityManager>::Exists()) {
        return nullptr;
    }
    return Singleton<ClientEntityManager>::Get()->GetPlayer(clientId);
}

bool Client::Shoot(float cost, uint32_t type) {
    const ClientEntity* player = GetOwnPlayer();
    if (player == nullptr || !(player->GetHealth() > 0.0f)) {
        return false;
    }
    const float selection = Singleton<Hud>::Get()->GetAmmoDisplay().selection;
    if (!Singleton<AmmoGraph>::Get()->Consume(selection, cost)) {
        return false;
    }
    SendRequest(BuildFloatPacket(type, clientId, selection));
    return true;
}

void Client::ActionCast() {
    if (!pressed) {
        return;
    }
    // The cost falls with the cube of the pitch: 0.3 at pitch 0, 0.02 at pitch 1.
    const long double selection = Singleton<Hud>::Get()->GetAmmoDisplay().selection;
    const float cost = static_cast<float>(static_cast<long double>(CAST_COST) -
                                          selection * selection * selection * static_cast<long double>(CAST_COST_FALL));
    if (Shoot(cost, PKT_CAST)) {
        Singleton<Hud>::Get()->PlayShootAnimation(3);
    }
}

void Client::ActionGrenade() {
    if (pressed) {
        Shoot(GRENADE_COST, PKT_GRENADE);
    }
}

void Client::SelectPitch(float selection, uint32_t type) {
    if (!pressed) {
        return;
    }
    Singleton<Hud>::Get()->GetAmmoDisplay().selection = selection;
    SendRequest(BuildPacket(type, clientId));
}

void Client::ActionSelectPitch0() {
    SelectPitch(0.0f, PKT_SELECT_PITCH_0);
}

void Client::ActionSelectPitch1() {
    SelectPitch(0.25f, PKT_SELECT_PITCH_1);
}

void Client::ActionSelectPitch2() {
    SelectPitch(0.5f, PKT_SELECT_PITCH_2);
}

void Client::ActionSelectPitch3() {
    SelectPitch(0.75f, PKT_SELECT_PITCH_3);
}

void Client::ActionSelectPitch4() {
    SelectPitch(1.0f, PKT_SELECT_PITCH_4);
}

void Client::ActionScoreboard() {
    // A one-player game has no one to list.
    if (IsHostingGame() && Singleton<Server>::Get()->GetMode() == Server::MODE_LOCAL) {
        return;
    }
    Singleton<Hud>::Get()->SetScoreboardVisible(pressed);
}

void Client::OnWelcome(const Message& message) {
    const auto* welcome = dynamic_cast<const PacketMessage*>(&message);
    int32_t playerIndex = 0;
    if (welcome == nullptr || !ReadValueBody(welcome->packet, playerIndex) || playerIndex < 0) {
        return;
    }
    connected = true;
    ownPlayerIndex = static_cast<uint32_t>(playerIndex);
    // The host has its level loaded already.
    if (!IsHostingGame()) {
        if (NetworkManager::IsPlainMapName(currentServer.map)) {
            Singleton<Map>::Get()->LoadMap(currentServer.map);
        } else {
            Singleton<DebugOutput>::Get()->ConsolePrint("The server's map name is not a plain file name: not loaded");
        }
    }
    if (Singleton<Graphics>::Exists()) {
        Singleton<Graphics>::Get()->GetCamera()->Follow(playerIndex);
    }
    SendRequest(BuildPacket(PKT_CLIENT_READY, clientId));
    if (GetApp()->GetSystemHandler() != nullptr) {
        GetApp()->SetActiveSystems(IN_GAME_SYSTEMS);
    }
}

void Client::OnSpawnEntity(const Message& message) {
    const auto* spawn = dynamic_cast<const PacketMessage*>(&message);
    SpawnBody body;
    if (spawn == nullptr || !ReadSpawnBody(spawn->packet, body)) {
        return;
    }
    auto entity = std::make_unique<ClientEntity>(body.kind, body.position);
    entity->SetName(body.name);
    const Color pitchColour = AmmoGraph::ValueToColor(body.pitch);
    ClientEntityManager* entities = Singleton<ClientEntityManager>::Get();
    switch (body.kind) {
        case ClientEntity::KIND_PLAYER: {
            StringMessage joined(body.name);
            joined.SetId(MSG_PLAYER_JOINED);
            Broadcast(joined);
            entity->SetModel(PLAYER_MODEL, 1.0f);
            entities->AddPlayer(std::move(entity));
            break;
        }
        case ClientEntity::KIND_ENEMY:
            entity->SetModel(body.name, 1.0f);
            entity->SetColour(pitchColour);
            entities->AddEnemy(std::move(entity));
            break;
        case ClientEntity::KIND_LEVEL_OBJECT:
            entity->SetModel(body.name, 1.0f);
            if (IsPitchedLevelObject(body.name)) {
                entity->SetColour(pitchColour);
            }
            entities->AddLevelObject(std::move(entity));
            break;
        case ClientEntity::KIND_PROJECTILE: {
            // Higher pitches fly as smaller spheres; a grenade keeps a core of its own.
            const float rest = 1.0f - body.pitch;
            const float scale = body.name == GRENADE ? rest * 4.0f + 1.0f : rest * 5.0f;
            entity->SetModel(PROJECTILE_MODEL, scale);
            entity->SetColour(pitchColour);
            entities->AddProjectile(std::move(entity));
            if (Singleton<SoundManager>::Exists()) {
                Singleton<SoundManager>::Get()->PlayPitchTone(body.pitch);
            }
            break;
        }
        default:
            break;
    }
}

void Client::OnRemoveEntity(const Message& message) {
    const auto* removal = dynamic_cast<const PacketMessage*>(&message);
    RemovalBody body;
    if (removal == nullptr || !ReadRemovalBody(removal->packet, body) || body.index > INT32_MAX) {
        return;
    }
    const int index = static_cast<int>(body.index);
    const bool removed = Singleton<ClientEntityManager>::Get()->RemoveEntity(body.kind, index);
    // The own player moves down a place only when a player below it really left.
    if (removed && body.kind == ClientEntity::KIND_PLAYER && index < clientId) {
        --clientId;
    }
}

void Client::OnEntityState(const Message& message) {
    const auto* state = dynamic_cast<const PacketMessage*>(&message);
    StateBody body;
    if (!inGame || state == nullptr || !ReadStateBody(state->packet, body) || body.index > INT32_MAX) {
        return;
    }
    ClientEntity* entity = Singleton<ClientEntityManager>::Get()->GetEntity(body.kind, static_cast<int>(body.index));
    if (entity == nullptr) {
        return;
    }
    entity->SetPosition(body.position);
    entity->SetOrientation(body.orientation);
    entity->SetDirection(body.facing);
    entity->SetHealth(body.health);
    entity->SetAge(body.age);
    if (body.kind == ClientEntity::KIND_PLAYER) {
        entity->SetKills(static_cast<int32_t>(body.kills));
        entity->SetDeaths(static_cast<int32_t>(body.deaths));
    }
    // Only animated models switch; a new name restarts the animation from its beginning.
    const bool animated = body.kind == ClientEntity::KIND_PLAYER || body.kind == ClientEntity::KIND_ENEMY;
    if (animated && body.animation != entity->GetCurrentAnimation()) {
        entity->SetCurrentAnimation(body.animation);
        entity->SetAnimationToApply(body.animation);
    }
}
