#include "Network/ServerFunctors.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "Network/ClientRecord.h"
#include "Network/GameObject.h"
#include "Network/PacketBody.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Network/ServerPacketMessage.h"
#include "Network/ServerPacketRouter.h"
#include "Physics/Physics.h"
#include "Physics/PhysicsReports.h"
#include "Platform/Physics/PhysicsSdk.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageIds.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

const Vector3 UP{0.0f, 1.0f, 0.0f};
const Vector3 STANDING_EXTENTS{20.0f, 50.0f, 20.0f};
// Only the height differs from standing, 40 against 50; OnCrouch switches a player's target
// between the two.
const Vector3 CROUCHING_EXTENTS{20.0f, 40.0f, 20.0f};
// A player starts this far above its spawn point, facing +z.
const Vector3 SPAWN_RAISE{0.0f, 50.0f, 0.0f};
// Of length one: the muzzle, trace and launch speed calculations multiply the facing as it stands,
// so its length scales them.
const Vector3 JOIN_FACING{0.0f, 0.0f, 1.0f};
constexpr float JUMP_SPEED = 130.0f;
// A turn or look request's value is in units of a 1440th of half a turn.
constexpr float TURN_UNIT = PI / 1440.0f;
// A look request that would tilt the facing beyond this of straight up or down is refused.
constexpr float STEEPEST_LOOK = 0.99f;
// Shots leave from this far in front of the player, this high above its centre.
constexpr float MUZZLE_DISTANCE = 150.0f;
const Vector3 MUZZLE_RAISE{0.0f, 30.0f, 0.0f};
const Vector3 TRACE_RAISE{0.0f, 40.0f, 0.0f};
// Measured from the trace's start, which already lies MUZZLE_DISTANCE ahead: with a facing of
// length one the far end is 550 from the player.
constexpr float TRACE_LENGTH = 400.0f;
// A shot's sphere shrinks and its speed grows with the square of its pitch p: radius
// SHOT_RADIUS + (1 - p^2) x SHOT_RADIUS_RANGE, speed SHOT_SPEED + p^2 x SHOT_SPEED_RANGE.
constexpr float SHOT_RADIUS = 20.0f;
constexpr float SHOT_RADIUS_RANGE = 10.0f;
constexpr float SHOT_DENSITY = 1.0f;
constexpr float SHOT_SPEED = 300.0f;
constexpr float SHOT_SPEED_RANGE = 700.0f;
constexpr float GRENADE_RADIUS = 10.0f;
constexpr float GRENADE_DENSITY = 100.0f;
constexpr float GRENADE_SPEED = 400.0f;
constexpr float GRENADE_STRENGTH = 100.0f;
const Vector3 BOULDER_START{-1245.0f, 1287.0f, 7740.0f};
constexpr float BOULDER_RADIUS = 70.0f;
constexpr float BOULDER_DENSITY = 5.0f;

// Null once the Server is destroyed. The callers here use the result unchecked, so they may only
// run while it exists.
Server* GetServer() {
    return Singleton<Server>::Get();
}

// Needs a live Server, but may itself be null while no game is hosted, which is why callers test
// it before touching the world.
ServerEntityManager* Manager() {
    return GetServer()->GetEntityManager();
}

Physics* PhysicsSystem() {
    return Singleton<Physics>::Find();
}

// What a request handler reads: the received record, the sender's client record and its player.
struct Request {
    // Points into the message being handled, so a Request must not be kept after its handler
    // returns.
    const IncomingPacketRecord* received = nullptr;
    ClientRecord* client = nullptr;
    // Found through client, which is found through received. A non-null player therefore proves
    // the other two, and handlers that passed HasLivePlayer read received without a test of its
    // own.
    GameObject* player = nullptr;

    // A live player to act on.
    bool HasLivePlayer() const { return player != nullptr && !player->HasState(GameObject::STATE_DEAD); }
};

// The request of a message; its client and player stay null when the header id names none.
Request ReadRequest(const Message& message) {
    Request request;
    // A message of another kind gives an entirely empty request, which the handlers treat as
    // nothing to do.
    const auto* packetMessage = dynamic_cast<const ServerPacketMessage*>(&message);
    if (packetMessage == nullptr) {
        return request;
    }
    request.received = &packetMessage->record;
    // For requests that need a connected client the router has already overwritten the header id
    // with the sender's current slot. Joins and info requests keep the id as it arrived, so their
    // handlers use only the received record.
    request.client = GetServer()->GetClient(packetMessage->record.packet.id);
    if (request.client != nullptr && Manager() != nullptr) {
        request.player = Manager()->GetPlayer(request.client->playerIndex);
    }
    return request;
}

Vector3 MuzzleOf(GameObject& player) {
    // A player at the origin facing +z has its muzzle at (0, 30, 150).
    return player.GetPosition() + MUZZLE_RAISE + player.GetDirection() * MUZZLE_DISTANCE;
}

// What the shots and grenades of a player share: they leave from in front of it, it owns them.
ProjectileLaunch PlayerLaunch(GameObject& player, const char* name, float pitch) {
    // Radius, density, velocity, gravity and explosion strength keep their defaults here; the
    // caller fills in what its projectile needs before launching.
    ProjectileLaunch launch;
    launch.name = name;
    launch.position = MuzzleOf(player);
    launch.pitch = pitch;
    launch.ownerIndex = player.GetIndex();
    launch.ownerIdentity = player.GetIdentity();
    return launch;
}

// A client asks for its world again now and then; asking much faster would only have the server
// send each asker a hundred datagrams for every one it sends.
bool MayAnswerWorldRequest(ClientRecord& client) {
    const Timer* timer = GetServer()->GetTimer();
    const double now = timer != nullptr ? timer->GetTimeSinceStart() : 0.0;
    if (client.worldAnswerTime && now - *client.worldAnswerTime < ServerFunctors::WORLD_ANSWER_GAP) {
        return false;
    }
    client.worldAnswerTime = now;
    return true;
}

// The removal pass of the tick takes the player and, with it, its client's record.
void LeaveGame(GameObject& player) {
    // Queueing only marks the player for later, so a caller may still be walking the client list.
    // The flag lets the silence check pass over a player that already asked to leave in the same
    // tick.
    Manager()->QueueRemoval(player);
    player.SetRemoveFlag(true);
}

// The move and strafe requests: each adds or removes one move state of the sender's player.
struct MoveRequest {
    // The server message id; OnMove searches for it to learn which row a message stands for.
    int id;
    int state;
    bool start;
};

// In the order the handlers subscribe: forward and back start, stop, then left and right.
constexpr MoveRequest MOVE_REQUESTS[] = {
    {MSG_SV_FORWARD_DOWN, GameObject::STATE_FORWARD, true}, {MSG_SV_BACK_DOWN, GameObject::STATE_BACKWARD, true},
    {MSG_SV_FORWARD_UP, GameObject::STATE_FORWARD, false},  {MSG_SV_BACK_UP, GameObject::STATE_BACKWARD, false},
    {MSG_SV_LEFT_DOWN, GameObject::STATE_LEFT, true},       {MSG_SV_RIGHT_DOWN, GameObject::STATE_RIGHT, true},
    {MSG_SV_LEFT_UP, GameObject::STATE_LEFT, false},        {MSG_SV_RIGHT_UP, GameObject::STATE_RIGHT, false},
};

}  // namespace

GameObject* LaunchProjectile(const ProjectileLaunch& launch) {
    ServerEntityManager* manager = Manager();
    if (manager == nullptr) {
        return nullptr;
    }
    auto projectile = std::make_unique<GameObject>();
    if (Physics* physics = PhysicsSystem()) {
        // The body is made first, and the velocity and the other values are set on the object
        // afterwards. The start position is passed on only here.
        physics->CreateSphere(*projectile, launch.position, launch.radius, launch.density, launch.gravity, true, true);
    }
    projectile->SetSpawned(true);
    projectile->SetKind(GameObject::KIND_PROJECTILE);
    projectile->SetRemoveFlag(launch.removeFlag);
    projectile->SetName(launch.name);
    projectile->AddState(GameObject::STATE_FORWARD);
    projectile->SetLinearVelocity(launch.velocity);
    projectile->SetPitch(launch.pitch);
    projectile->SetExplosionStrength(launch.explosionStrength);
    projectile->SetOwner(launch.ownerIndex, launch.ownerIdentity);
    // Taken before the move below empties the pointer; the object itself stays where it is, now
    // owned by the manager.
    GameObject& placed = *projectile;
    placed.SetIndex(manager->AddProjectile(std::move(projectile)));
    // Last, because the announcement is built from the object and needs its final values and the
    // index that only the manager can give. The pointer returned is not the caller's to delete.
    AnnounceSpawn(placed);
    return &placed;
}

// One operation per request kind, bound to the listener of the Server Functors.
class ServerFunctors::Requests {
public:
    // Construction makes all the subscriptions, so building a second one on the same listener
    // would subscribe the handlers again.
    explicit Requests(ServerMessageListener& listener);

    void OnStateRequest(const Message& message);  // ready: the whole world to the sender
    void OnIgnoredRequest(const Message& message);
    void OnJoin(const Message& message);  // a new player, its record, its welcome
    void OnLeave(const Message& message);
    void OnServerInfoRequest(const Message& message);
    void OnChat(const Message& message);        // relayed to every client, the sender too
    void OnMove(const Message& message);        // a row of MOVE_REQUESTS
    void OnProjectile(const Message& message);  // a shot of the request's pitch
    void OnTraceRequest(const Message& message);
    void OnTurn(const Message& message);
    void OnPitch(const Message& message);  // looking up and down, never past vertical
    void OnJump(const Message& message);
    void OnGrenade(const Message& message);
    void OnCrouch(const Message& message);
    void OnBoulder(const Message& message);  // a boulder spawner's request

private:
    using Binding = BoundHandlers<Requests>::Binding;
    // The subscriptions before and after the move requests, in the order they are made.
    static const Binding FIRST_BINDINGS[];
    // Crouch down and crouch up arrive under one message id, so they share a row; the handler
    // looks at the packet type.
    static const Binding LAST_BINDINGS[];

    BoundHandlers<Requests> handlers;
};

const ServerFunctors::Requests::Binding ServerFunctors::Requests::FIRST_BINDINGS[] = {
    {MSG_SV_CLIENT_READY, &Requests::OnStateRequest},
    {MSG_SV_RESERVED_28, &Requests::OnIgnoredRequest},
    {MSG_SV_JOIN, &Requests::OnJoin},
    {MSG_SV_LEAVE, &Requests::OnLeave},
    {MSG_SV_INFO_REQUEST, &Requests::OnServerInfoRequest},
    {MSG_SV_CHAT, &Requests::OnChat},
};

const ServerFunctors::Requests::Binding ServerFunctors::Requests::LAST_BINDINGS[] = {
    {MSG_SV_CAST, &Requests::OnProjectile}, {MSG_SV_ACTION_8, &Requests::OnTraceRequest},
    {MSG_SV_MOUSE_X, &Requests::OnTurn},    {MSG_SV_MOUSE_Y, &Requests::OnPitch},
    {MSG_SV_JUMP, &Requests::OnJump},       {MSG_SV_GRENADE, &Requests::OnGrenade},
    {MSG_SV_CROUCH, &Requests::OnCrouch},   {MSG_SV_SPAWN_BOULDER, &Requests::OnBoulder},
};

ServerFunctors::Requests::Requests(ServerMessageListener& listener) : handlers(*this, listener) {
    handlers.Bind(FIRST_BINDINGS);
    // All eight move ids lead to one handler, so a new move request needs only a new row in the
    // table.
    for (const MoveRequest& move : MOVE_REQUESTS) {
        handlers.Bind(move.id, &Requests::OnMove);
    }
    handlers.Bind(LAST_BINDINGS);
}

void ServerFunctors::Requests::OnStateRequest(const Message& message) {
    const Request request = ReadRequest(message);
    if (request.client == nullptr || Manager() == nullptr) {
        return;
    }
    request.client->ready = true;
    Server* server = GetServer();
    if (!MayAnswerWorldRequest(*request.client)) {
        return;
    }
    // What is queued from here on is news to the client; what was queued before is in its world.
    if (ServerPacketRouter* router = server->GetPacketRouter()) {
        request.client->worldSequence = router->GetNextSequence();
    }
    server->SendTo(BuildPacket(PKT_READY_ACK, -1), request.client->address);
    Manager()->SendAllStates(request.client->address, request.client->slot);
    server->SendTo(BuildPacket(PKT_ENTER_GAME, -1), request.client->address);
}

void ServerFunctors::Requests::OnIgnoredRequest(const Message&) {
    // Packet type 28 is routed but asks for nothing.
}

void ServerFunctors::Requests::OnJoin(const Message& message) {
    const Request request = ReadRequest(message);
    ServerEntityManager* manager = Manager();
    if (request.received == nullptr || manager == nullptr) {
        return;
    }
    Server* server = GetServer();
    const Platform::SocketAddress& sender = request.received->sender;
    if (server->GetClientCount() >= server->GetMaxClients()) {
        server->SendTo(BuildPacket(PKT_SERVER_FULL, -1), sender);
        return;
    }
    std::string name;
    ReadTextBody(request.received->packet, name, ClientRecord::NAME_CAPACITY);

    auto created = std::make_unique<GameObject>();
    GameObject& player = *created;
    player.SetSpawned(true);
    player.SetKind(GameObject::KIND_PLAYER);
    if (Physics* physics = PhysicsSystem()) {
        physics->CreateController(player, server->PickSpawnPoint() + SPAWN_RAISE, STANDING_EXTENTS, 1.0f, true, true,
                                  false);
    }
    player.SetDirection(JOIN_FACING);
    const int32_t index = manager->AddPlayer(std::move(created));
    player.SetIndex(index);
    player.SetName(name);
    player.SetAnimation("ZilpaRun");

    auto record = std::make_unique<ClientRecord>();
    record->name = name;
    record->address = sender;
    record->slot = server->GetClientCount();
    record->playerIndex = index;
    const int32_t slot = record->slot;
    player.SetClientRecord(record.get());
    server->AddClient(std::move(record));

    if (ServerFunctors* serverFunctors = Singleton<ServerFunctors>::Find()) {
        serverFunctors->StartTimeoutNotice(slot);
    }

    server->SendTo(BuildValuePacket(PKT_WELCOME, slot, index), sender);
    const std::optional<Packet> spawn = BuildObjectSpawnMessage(player);
    // A client still waiting for its world gets the new player in it.
    for (int other = 0; const ClientRecord* client = server->GetClient(other); ++other) {
        if (client->slot != slot && client->worldSequence && spawn) {
            server->SendTo(*spawn, client->address);
        }
    }
}

void ServerFunctors::Requests::OnLeave(const Message& message) {
    const Request request = ReadRequest(message);
    // Deliberately not HasLivePlayer: a dead player can still leave.
    if (request.player != nullptr) {
        LeaveGame(*request.player);
    }
}

void ServerFunctors::Requests::OnServerInfoRequest(const Message& message) {
    const Request request = ReadRequest(message);
    if (request.received == nullptr) {
        return;
    }
    Server* server = GetServer();
    // Anyone may ask, connected or not, so the answer goes to the sender's address and carries -1
    // in place of a slot.
    if (const std::optional<Packet> reply = BuildServerInfoPacket(PKT_INFO_REPLY, -1, server->GetServerInfoBody())) {
        server->SendTo(*reply, request.received->sender);
    }
}

void ServerFunctors::Requests::OnChat(const Message& message) {
    const Request request = ReadRequest(message);
    if (request.received == nullptr) {
        return;
    }
    // Works on a copy because the message is const. The text is passed on as it came; only the
    // header changes, and the flush later writes each recipient's slot over the -1. Dead players
    // can chat too.
    Packet relay = request.received->packet;
    relay.kind = 0;
    relay.type = PKT_CHAT_RELAY;
    relay.id = -1;
    QueueForAllClients(relay);
}

void ServerFunctors::Requests::OnMove(const Message& message) {
    const Request request = ReadRequest(message);
    if (!request.HasLivePlayer()) {
        return;
    }
    // MSG_SV_BACK_UP, for example, matches the fourth row and removes STATE_BACKWARD. Each
    // direction is a state of its own, so releasing one key leaves the others in force.
    for (const MoveRequest& move : MOVE_REQUESTS) {
        if (move.id == message.GetId()) {
            if (move.start) {
                request.player->AddState(move.state);
            } else {
                request.player->RemoveState(move.state);
            }
            return;
        }
    }
}

void ServerFunctors::Requests::OnProjectile(const Message& message) {
    const Request request = ReadRequest(message);
    float pitch = 0.0f;
    // The order matters: the packet may be read only once the player is known to exist.
    if (!request.HasLivePlayer() || !ReadPitchBody(request.received->packet, pitch)) {
        return;
    }
    ProjectileLaunch shot = PlayerLaunch(*request.player, "Projectile", pitch);
    // Pitch 0 gives radius 30 and speed 300, pitch 0.5 gives 27.5 and 475, pitch 1 gives 20 and
    // 1000.
    shot.radius = SHOT_RADIUS + (1.0f - pitch * pitch) * SHOT_RADIUS_RANGE;
    shot.density = SHOT_DENSITY;
    shot.velocity = request.player->GetDirection() * (SHOT_SPEED + SHOT_SPEED_RANGE * pitch * pitch);
    LaunchProjectile(shot);
}

void ServerFunctors::Requests::OnGrenade(const Message& message) {
    const Request request = ReadRequest(message);
    float pitch = 0.0f;
    if (!request.HasLivePlayer() || !ReadPitchBody(request.received->packet, pitch)) {
        return;
    }
    // Unlike a shot, a grenade has the same size and speed at every pitch; the pitch is only
    // carried along. It falls under gravity and has an explosion strength.
    ProjectileLaunch grenade = PlayerLaunch(*request.player, "Grenade", pitch);
    grenade.radius = GRENADE_RADIUS;
    grenade.density = GRENADE_DENSITY;
    grenade.gravity = true;
    grenade.velocity = request.player->GetDirection() * GRENADE_SPEED;
    grenade.explosionStrength = GRENADE_STRENGTH;
    LaunchProjectile(grenade);
}

void ServerFunctors::Requests::OnTraceRequest(const Message& message) {
    const Request request = ReadRequest(message);
    Physics* physics = PhysicsSystem();
    // The scene is tested as well as the system, since the ray is cast on the scene.
    if (!request.HasLivePlayer() || physics == nullptr || physics->GetScene() == nullptr) {
        return;
    }
    GameObject& player = *request.player;
    const Vector3 facing = player.GetDirection();
    // The ray gets a direction of length one, so the trace length is a true distance. A zero
    // facing has no direction and ends the request.
    const Vector3 direction = Vec3Normalize(facing);
    if (direction == Vector3()) {
        return;
    }
    // From the origin facing +z, the ray runs from (0, 40, 150) to (0, 40, 550). It starts well
    // outside the player's own extents. Hits go to the raycast report; nothing is handled here.
    const Vector3 from = player.GetPosition() + TRACE_RAISE + facing * MUZZLE_DISTANCE;
    physics->GetScene()->RaycastAllShapes(from, direction, *physics->GetRaycastReport(), Platform::ALL_SHAPES,
                                          0xFFFFFFFF, TRACE_LENGTH);
}

void ServerFunctors::Requests::OnTurn(const Message& message) {
    const Request request = ReadRequest(message);
    int32_t value = 0;
    if (!request.HasLivePlayer() || !ReadValueBody(request.received->packet, value)) {
        return;
    }
    // A value of 720 is a quarter turn about the vertical axis, and 1440 a half turn. The turn is
    // applied to the current facing, so requests add up.
    const Matrix turn = MatrixRotationY(static_cast<float>(value) * TURN_UNIT);
    request.player->SetDirection(Vec3TransformCoord(request.player->GetDirection(), turn));
}

void ServerFunctors::Requests::OnPitch(const Message& message) {
    const Request request = ReadRequest(message);
    int32_t value = 0;
    if (!request.HasLivePlayer() || !ReadValueBody(request.received->packet, value)) {
        return;
    }
    const Vector3 facing = request.player->GetDirection();
    // For a facing of length one this is the sine of its elevation: 0 is level, 1 straight up. The
    // limit of 0.99 lies about 8 degrees from vertical.
    const float d = Vec3Dot(facing, UP);
    // Negative values tilt up and positive ones down. Only the direction towards the nearer pole
    // is refused, so a player at the limit can always look back.
    if ((d >= STEEPEST_LOOK && value < 0) || (d <= -STEEPEST_LOOK && value > 0)) {
        return;
    }
    // A facing with no horizontal part has no axis to tilt about; it stays as it is.
    const Vector3 axis = Vec3Cross(UP, facing);
    if (Vec3Normalize(axis) == Vector3()) {
        return;
    }
    // The axis is horizontal and at right angles to the facing. For a level +z facing it is +x,
    // and a value of 360 tilts by 45 degrees downwards.
    const Matrix tilt = MatrixRotationAxis(axis, static_cast<float>(value) * TURN_UNIT);
    request.player->SetDirection(Vec3TransformCoord(facing, tilt));
}

void ServerFunctors::Requests::OnJump(const Message& message) {
    const Request request = ReadRequest(message);
    // The state added below blocks further jumps for as long as the player keeps it.
    if (!request.HasLivePlayer() || request.player->HasState(GameObject::STATE_AIRBORNE)) {
        return;
    }
    request.player->Jump(JUMP_SPEED);
    request.player->AddState(GameObject::STATE_AIRBORNE);
}

void ServerFunctors::Requests::OnCrouch(const Message& message) {
    const Request request = ReadRequest(message);
    if (!request.HasLivePlayer()) {
        return;
    }
    GameObject& player = *request.player;
    // Each crouch or stand request starts its blend from zero, even when it interrupts the
    // opposite one.
    player.SetBlend(0.0f);
    if (request.received->packet.type == PKT_CROUCH_DOWN) {
        player.SetTargetExtents(CROUCHING_EXTENTS);
        // Crouching and standing up exclude each other: each branch adds one state and removes the
        // other, so both are never left set.
        player.AddState(GameObject::STATE_CROUCH_DOWN);
        player.RemoveState(GameObject::STATE_STAND_UP);
    } else if (request.received->packet.type == PKT_CROUCH_UP) {
        player.SetTargetExtents(STANDING_EXTENTS);
        player.RemoveState(GameObject::STATE_CROUCH_DOWN);
        player.AddState(GameObject::STATE_STAND_UP);
    }
}

void ServerFunctors::Requests::OnBoulder(const Message&) {
    ServerEntityManager* manager = Manager();
    // The request carries nothing the boulder depends on, so the message is not read; only a
    // hosted game is needed.
    if (manager == nullptr) {
        return;
    }
    auto created = std::make_unique<GameObject>();
    GameObject& boulder = *created;
    boulder.SetSpawned(true);
    boulder.SetKind(GameObject::KIND_LEVEL_OBJECT);
    boulder.SetRemoveFlag(false);
    boulder.SetName("Boulder");
    if (Physics* physics = PhysicsSystem()) {
        physics->CreateSphere(boulder, BOULDER_START, BOULDER_RADIUS, BOULDER_DENSITY, true, true, true);
    }
    boulder.SetIndex(manager->AddMapObject(std::move(created)));
    // From 0 to 0.999 in steps of a thousandth: a remainder of 437 gives 0.437.
    boulder.SetPitch(static_cast<float>(std::rand() % 1000) / 1000.0f);
    // The sideways speed is a whole number from -100 to 99, so boulders from the same start drift
    // apart while all head towards -z.
    boulder.SetLinearVelocity(Vector3(static_cast<float>(std::rand() % 200 - 100), 0.0f, -100.0f));
    if (std::optional<Packet> spawn = BuildObjectSpawnMessage(boulder)) {
        // Replaces the type the builder chose. The flush counts both spawn types as replica
        // changes, so a client still waiting for its world is not sent this one.
        spawn->type = PKT_SPAWN;
        QueueForAllClients(*spawn);
    }
}

void ClientTimeoutHandler::Call() {
    const Server* server = GetServer();
    // The number is the slot plus one, so a count of at least that many means the slot is taken:
    // number 3 prints from three clients on.
    if (server->GetMode() != Server::MODE_LOCAL && server->GetClientCount() >= number) {
        Singleton<DebugOutput>::Get()->ConsolePrint("Client %d Timed Out!!!", number);
    }
}

ServerFunctors::ServerFunctors() {
    name = "Server Functors";
}

// Defined here, where Requests is complete; the unique_ptr in the header could not destroy it
// there.
ServerFunctors::~ServerFunctors() = default;

void ServerFunctors::Initialize() {
    // Makes a repeated start harmless: without this the handlers would be replaced and the list
    // rebuilt.
    if (requests != nullptr) {
        return;
    }
    requests = std::make_unique<Requests>(*this);
    timeoutHandlers.clear();
    for (ClientTimeoutHandler& handler : timeoutHandlerObjects) {
        // The list points into this object's own array, in slot order, so it is valid only as long
        // as this object stays in place.
        timeoutHandlers.push_back(&handler);
    }
}

void ServerFunctors::Update() {
    // Requests come first, so a client that asked to leave this tick is already flagged when the
    // silence check runs.
    ProcessQueue();
    RemoveSilentClients();
}

void ServerFunctors::RemoveSilentClients() {
    const Server* server = GetServer();
    if (server->GetMode() == Server::MODE_LOCAL || server->GetTimer() == nullptr || Manager() == nullptr) {
        return;
    }
    const double now = server->GetTimer()->GetTimeSinceStart();
    const double stall = static_cast<double>(server->GetTickStep()) - LONGEST_COUNTED_TICK;
    if (stall > 0.0) {
        for (int slot = 0; ClientRecord* client = server->GetClient(slot); ++slot) {
            client->lastHeardTime = std::min(now, client->lastHeardTime + stall);
        }
    }
    for (int slot = 0; const ClientRecord* client = server->GetClient(slot); ++slot) {
        GameObject* player = Manager()->GetPlayer(client->playerIndex);
        if (now - client->lastHeardTime < Server::CLIENT_SILENCE_LIMIT || player == nullptr ||
            player->IsFlaggedForRemoval()) {
            continue;
        }
        Singleton<DebugOutput>::Get()->ConsolePrint("Client %d Timed Out!!!", slot + 1);
        LeaveGame(*player);
    }
}

ClientTimeoutHandler* ServerFunctors::GetTimeoutHandler(int slot) const {
    // The sign is tested before the cast, which would turn a negative slot into a huge one. Before
    // Initialize the list is empty, so every slot gives null.
    if (slot < 0 || static_cast<size_t>(slot) >= timeoutHandlers.size()) {
        return nullptr;
    }
    return timeoutHandlers[static_cast<size_t>(slot)];
}

void ServerFunctors::StartTimeoutNotice(int slot) {
    ServerTimerManager* timers = Singleton<ServerTimerManager>::Find();
    ClientTimeoutHandler* notice = GetTimeoutHandler(slot);
    if (timers == nullptr || notice == nullptr) {
        return;
    }
    auto entry = std::make_unique<TimerEntry>();
    entry->elapsed = 0.0f;
    entry->period = TIMEOUT_PERIOD;
    entry->callback = notice;
    entry->repeat = true;
    timers->Add(std::move(entry));
}

void ServerFunctors::EndTimeoutNotice(int slot, int clientCount) {
    ServerTimerManager* timers = Singleton<ServerTimerManager>::Find();
    if (timers == nullptr || slot < 0 || slot >= clientCount) {
        return;
    }
    // A connected client has one timer, the notice of its slot, so the notice names the timer.
    // Handler k prints while at least k clients are connected: a timer that kept the notice of
    // a slot above the last would never print again.
    if (TimerEntry* leaving = timers->Find(GetTimeoutHandler(slot))) {
        timers->Remove(leaving);
    }
    for (int above = slot + 1; above < clientCount; ++above) {
        ClientTimeoutHandler* lower = GetTimeoutHandler(above - 1);
        if (TimerEntry* moving = timers->Find(GetTimeoutHandler(above))) {
            moving->callback = lower;
        } else if (lower != nullptr) {
            // It joined at a slot beyond the notices, and now holds one.
            StartTimeoutNotice(above - 1);
        }
    }
}
