/*
 * Holds the server's game objects in four lists and turns what happens to them into packets for
 * the clients. A tick runs the objects' own updates list by list, queues the flagged and fallen
 * ones by identity, and then a removal pass deletes them, closes the gaps and renumbers the rest.
 * An object's position in its list is the index the clients know it by, so appending, removing and
 * sending must agree on it. Behaviours and touch reactions are looked up in tables, which
 * Initialize has to fill before they yield anything. Most packets go through the router's queue to
 * all clients, while the full world for one client is sent directly.
 */
#include "Network/ServerEntityManager.h"

#include <algorithm>

#include "Network/ClientRecord.h"
#include "Network/PacketBody.h"
#include "Network/PlayerStates.h"
#include "Network/ProjectileBehaviours.h"
#include "Network/Server.h"
#include "Network/ServerPacketRouter.h"
#include "Physics/Physics.h"
#include "Utility/Singleton.h"

namespace {

// One filled entry of the behaviour table. Initialize spreads these rows over a flat array, so
// their order here does not matter, but two rows with the same kind and state would leave the
// later one in force.
struct BehaviourRow {
    int kind;
    int state;
    BehaviourFunction function;
};

// Every entry of the behaviour table that does something; the others do nothing.
const BehaviourRow BEHAVIOUR_ROWS[] = {
    {GameObject::KIND_PLAYER, GameObject::STATE_AIRBORNE, &PlayerAirborne},
    {GameObject::KIND_PLAYER, GameObject::STATE_FORWARD, &PlayerMoveForward},
    {GameObject::KIND_PLAYER, GameObject::STATE_BACKWARD, &PlayerMoveBackward},
    {GameObject::KIND_PLAYER, GameObject::STATE_LEFT, &PlayerStrafeLeft},
    {GameObject::KIND_PLAYER, GameObject::STATE_RIGHT, &PlayerStrafeRight},
    {GameObject::KIND_PLAYER, GameObject::STATE_CROUCH_DOWN, &PlayerCrouchDown},
    {GameObject::KIND_PLAYER, GameObject::STATE_STAND_UP, &PlayerStandUp},
    {GameObject::KIND_PLAYER, GameObject::STATE_DEAD, &PlayerDead},
    {GameObject::KIND_PLAYER, GameObject::STATE_TOUCHED_LEVEL, &PlayerTouchedLevel},
    {GameObject::KIND_PLAYER, GameObject::STATE_TOUCHED_OBJECT, &PlayerTouchedObject},
    {GameObject::KIND_ENEMY, GameObject::STATE_THINK, &EnemyThinks},
    {GameObject::KIND_ENEMY, GameObject::STATE_TOUCHED_LEVEL, &EnemyTouchedLevel},
    {GameObject::KIND_ENEMY, GameObject::STATE_TOUCHED_OBJECT, &EnemyTouchedObject},
    {GameObject::KIND_LEVEL_OBJECT, GameObject::STATE_TOUCHED_LEVEL, &MapObjectTouchedLevel},
    {GameObject::KIND_LEVEL_OBJECT, GameObject::STATE_TOUCHED_OBJECT, &MapObjectTouched},
    {GameObject::KIND_LEVEL_OBJECT, GameObject::STATE_TICK, &ShellAndSpawnerTick},
    {GameObject::KIND_PROJECTILE, GameObject::STATE_AIRBORNE, &ShellAndSpawnerTick},
    {GameObject::KIND_PROJECTILE, GameObject::STATE_FORWARD, &ProjectileTick},
    {GameObject::KIND_PROJECTILE, GameObject::STATE_TOUCHED_LEVEL, &ProjectileTouchedLevel},
    {GameObject::KIND_PROJECTILE, GameObject::STATE_TOUCHED_OBJECT, &ProjectileTouchedObject},
};

// The name is that of the level object being touched, not of the projectile that touches it.
struct ProjectileTouchRow {
    const char* name;
    ProjectileTouchFunction function;
};
const ProjectileTouchRow PROJECTILE_TOUCH_ROWS[] = {
    {"Torch", &TorchProjectileTouch},
};

struct ObjectTouchRow {
    const char* name;
    ObjectTouchFunction function;
};
// Names are matched exactly, so each numbered variant of an object needs a row of its own even
// when it shares a function with another.
const ObjectTouchRow OBJECT_TOUCH_ROWS[] = {
    {"Torch", &TorchTouched},
    {"Stalactite1", &StalactiteTouched},
    {"Stalactite2", &StalactiteTouched},
    {"Vase1", &VaseTouched},
    {"Vase2", &VaseTouched},
    {"Boulder", &BoulderTouched},
};

// A removed vase leaves a health pack this far above where it stood.
const Vector3 HEALTH_PACK_RAISE{0.0f, 30.0f, 0.0f};
constexpr float HEALTH_PACK_RADIUS = 20.0f;

// The kind is tested as well as the name, so a player or projectile that happens to carry a vase's
// name leaves no health pack.
bool IsVase(const GameObject& object) {
    return object.GetKind() == GameObject::KIND_LEVEL_OBJECT &&
           (object.GetName() == "Vase1" || object.GetName() == "Vase2");
}

// Gives null rather than failing for a stale or negative index: in a list of 3, index 2 is the
// last object and 3 or -1 yields null. An index is good only until the next removal from the list,
// which shifts the objects after it.
GameObject* At(const std::vector<std::unique_ptr<GameObject>>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        return nullptr;
    }
    return list[static_cast<size_t>(index)].get();
}

// A linear search that touches no object by address, so it can be asked about an identity whose
// object was deleted long ago.
GameObject* FindIn(const std::vector<std::unique_ptr<GameObject>>& list, uint64_t identity) {
    for (const std::unique_ptr<GameObject>& object : list) {
        if (object->GetIdentity() == identity) {
            return object.get();
        }
    }
    return nullptr;
}

// A spawn packet of the type (header id -1) with the object's kind, position, name and pitch.
std::optional<Packet> BuildSpawnOfType(uint32_t type, GameObject& object) {
    SpawnBody body;
    body.kind = static_cast<uint32_t>(object.GetKind());
    body.position = object.GetPosition();
    body.name = object.GetName();
    body.pitch = object.GetPitch();
    return BuildSpawnPacket(type, -1, body);
}

// The slot of the client whose record the player holds; -1 when it has none.
int SlotOfRecord(const ClientRecord* record) {
    if (record == nullptr) {
        return -1;
    }
    const Server* server = Singleton<Server>::Get();
    // Slots have no gaps, so the first null record marks the end of the clients and ends the loop.
    for (int slot = 0; const ClientRecord* client = server->GetClient(slot); ++slot) {
        if (client == record) {
            return slot;
        }
    }
    return -1;
}

}  // namespace

ServerEntityManager::ServerEntityManager() = default;

ServerEntityManager::~ServerEntityManager() {
    Clear();
}

void ServerEntityManager::Initialize() {
    Clear();
    // Entries without a row stay null, which RunBehaviour takes as nothing to do.
    behaviours.fill(nullptr);
    for (const BehaviourRow& row : BEHAVIOUR_ROWS) {
        // States of one kind lie next to each other. If there were 12 states, kind 1 with state 3
        // would land at 1 * 12 + 3 = 15. GetBehaviour uses the same formula, and the two must
        // change together.
        behaviours[static_cast<size_t>(row.kind * GameObject::STATE_COUNT + row.state)] = row.function;
    }
    // The maps are emptied first, so names registered from elsewhere since the last call do not
    // survive a new start.
    projectileTouches.clear();
    objectTouches.clear();
    for (const ProjectileTouchRow& row : PROJECTILE_TOUCH_ROWS) {
        RegisterProjectileTouch(row.name, row.function);
    }
    for (const ObjectTouchRow& row : OBJECT_TOUCH_ROWS) {
        RegisterObjectTouch(row.name, row.function);
    }
    innerExplosionRadius = INNER_EXPLOSION_RADIUS;
    outerExplosionRadius = OUTER_EXPLOSION_RADIUS;
    // The level that is hosted next sets its own.
    fallLimit = -std::numeric_limits<float>::infinity();
    // A new game's players have not been near any waypoint yet.
    playerWaypoint = -1;
    playerWaypointChanged = false;
}

// The comparison has to come before the assignment. Starting from -1, setting node 5 marks a
// change, and setting 5 again clears the mark, so the flag speaks of the latest call alone.
void ServerEntityManager::SetPlayerWaypoint(int node) {
    playerWaypointChanged = node != playerWaypoint;
    playerWaypoint = node;
}

// Takes ownership and returns the new last position, but does not store it in the object: the
// caller passes it to SetIndex. Growing the list moves the owning pointers and not the objects, so
// a GameObject pointer stays good while an iterator into the list may not.
int32_t ServerEntityManager::Append(std::vector<std::unique_ptr<GameObject>>& list,
                                    std::unique_ptr<GameObject> object) {
    // The counter is not reset by Clear or Initialize, so a number is not given out twice during
    // the manager's life.
    object->identity = nextIdentity++;
    list.push_back(std::move(object));
    return static_cast<int32_t>(list.size() - 1);
}

int32_t ServerEntityManager::AddMapObject(std::unique_ptr<GameObject> object) {
    return Append(mapObjects, std::move(object));
}

int32_t ServerEntityManager::AddPlayer(std::unique_ptr<GameObject> object) {
    return Append(players, std::move(object));
}

int32_t ServerEntityManager::AddEnemy(std::unique_ptr<GameObject> object) {
    return Append(enemies, std::move(object));
}

int32_t ServerEntityManager::AddProjectile(std::unique_ptr<GameObject> object) {
    return Append(projectiles, std::move(object));
}

GameObject* ServerEntityManager::GetPlayer(int32_t index) const {
    return At(players, index);
}

GameObject* ServerEntityManager::GetEnemy(int32_t index) const {
    return At(enemies, index);
}

GameObject* ServerEntityManager::GetMapObject(int32_t index) const {
    return At(mapObjects, index);
}

GameObject* ServerEntityManager::GetProjectile(int32_t index) const {
    return At(projectiles, index);
}

GameObject* ServerEntityManager::FindPlayerByIdentity(uint64_t identity) const {
    return identity != 0 ? FindIn(players, identity) : nullptr;
}

GameObject* ServerEntityManager::FindByName(const std::string& name) const {
    for (const std::unique_ptr<GameObject>& object : mapObjects) {
        if (object->GetName() == name) {
            return object.get();
        }
    }
    return nullptr;
}

// Nothing is deleted here, so this can be called while the lists are being walked.
void ServerEntityManager::QueueRemoval(const GameObject& object) {
    removalQueue.push_back(object.GetIdentity());
}

void ServerEntityManager::Update() {
    UpdateList(players);
    UpdateList(enemies);
    UpdateList(projectiles);
    UpdateList(mapObjects);
    ProcessRemovals();
}

void ServerEntityManager::UpdateList(std::vector<std::unique_ptr<GameObject>>& list) {
    // The size is read again each round and the element fetched by position, because an update may
    // append to this list and move its storage.
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->Update();
    }
    // A second pass, after all updates of the list, also catches an object that was flagged by the
    // update of one standing later in it.
    for (const std::unique_ptr<GameObject>& object : list) {
        if (!HasFallenOut(*object)) {
            if (object->IsFlaggedForRemoval()) {
                QueueRemoval(*object);
            }
        } else if (object->GetKind() != GameObject::KIND_PLAYER) {
            QueueRemoval(*object);
        } else if (object->GetHealth() > 0.0f && object->GetRespawnTimer() <= 0.0f &&
                   !Singleton<Server>::Get()->IsNoClip()) {
            // Removing a player would end its client's game: one that fell out dies, and its
            // respawn brings it back into the level. A player flying free may go where it likes.
            object->SetHealth(0.0f);
            // The health set to zero above also makes the test fail on the next tick, so a player
            // that keeps falling does not die again each tick.
            object->Die();
        }
    }
}

// With a lowest level point of -200 the limit is -700: an object at -700 stays, one at -701 is
// out. Before a level sets the limit it is minus infinity, and no height lies below that.
bool ServerEntityManager::HasFallenOut(GameObject& object) const {
    // Whatever fell out of the level falls for ever, and its state would still go to every
    // client each tick.
    return object.GetPosition().y < fallLimit;
}

void ServerEntityManager::ProcessRemovals() {
    // By position: removals queue more entries (a departing player's record queues its player
    // again), and those are processed in this pass too.
    for (size_t i = 0; i < removalQueue.size(); ++i) {
        // Copied out of the queue, since a removal may append to it and move its storage.
        const uint64_t identity = removalQueue[i];
        GameObject* object = FindIn(players, identity);
        if (object == nullptr) {
            object = FindIn(enemies, identity);
        }
        if (object == nullptr) {
            object = FindIn(mapObjects, identity);
        }
        if (object == nullptr) {
            object = FindIn(projectiles, identity);
        }
        // An identity queued twice finds no object the second time and is skipped.
        if (object != nullptr) {
            RemoveObject(*object);
        }
    }
    removalQueue.clear();
}

// The order of steps matters: everything that needs the object, its record or its old index comes
// before the erase, which destroys it. The reference passed in must not be used after that.
void ServerEntityManager::RemoveObject(GameObject& object) {
    const int32_t kind = object.GetKind();
    std::vector<std::unique_ptr<GameObject>>& list = ListOfKind(kind);
    const auto found = std::find_if(list.begin(), list.end(), [&object](const std::unique_ptr<GameObject>& owned) {
        return owned.get() == &object;
    });
    if (found == list.end()) {
        return;
    }
    // From here on the position is used instead of the iterator. The steps below may append to a
    // list, which can invalidate an iterator but leaves the position right, as new objects go to
    // the end.
    const int32_t index = static_cast<int32_t>(found - list.begin());
    if (kind == GameObject::KIND_PLAYER) {
        // The slot is found by comparing record pointers, so it must be looked up before the
        // player lets go of its record and before the server deletes it.
        const int slot = SlotOfRecord(object.GetClientRecord());
        object.SetClientRecord(nullptr);
        if (slot >= 0) {
            Singleton<Server>::Get()->RemoveClient(slot);
        }
    }
    if (kind == GameObject::KIND_PROJECTILE && object.GetName() == "Grenade") {
        SpawnExplosionShell(object.GetPosition(), object.GetPitch());
    }
    // Sent with the index the object still has, before the renumbering below.
    SendRemoval(kind, index);
    const bool vase = IsVase(object);
    // Copied now because the health pack is placed after the object is gone.
    const Vector3 position = object.GetPosition();
    if (Physics* physics = Singleton<Physics>::Find()) {
        physics->ReleaseObject(object);
    }
    // Contact partners are plain pointers, so any left pointing at this object would dangle after
    // the erase.
    ForgetContactsWith(object);
    list.erase(list.begin() + index);
    // Closes the gap: after removing index 1 of 4 objects, the former 2 and 3 become 1 and 2.
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->SetIndex(static_cast<int32_t>(i));
    }
    // Comes last because the pack joins the same list the vase left. With 5 level objects, the
    // removal leaves 4 and the pack takes index 4, after the renumbering.
    if (vase) {
        PlaceHealthPack(position);
    }
}

void ServerEntityManager::ForgetContactsWith(const GameObject& object) {
    for (auto* list : {&players, &enemies, &mapObjects, &projectiles}) {
        for (const std::unique_ptr<GameObject>& other : *list) {
            if (other->GetContactPartner() == &object) {
                other->SetContactPartner(nullptr);
            }
        }
    }
}

// Builds the pack, hands it to the level objects and tells the clients. Without a physics system
// the pack is still listed and announced, but gets no sphere.
void ServerEntityManager::PlaceHealthPack(const Vector3& vasePosition) {
    auto pack = std::make_unique<GameObject>();
    pack->SetSpawned(true);
    pack->SetKind(GameObject::KIND_LEVEL_OBJECT);
    pack->SetName("HealthPack");
    if (Physics* physics = Singleton<Physics>::Find()) {
        // The raise is along y: a vase at (10, 0, 5) gives a sphere centred at (10, 30, 5).
        physics->CreateSphere(*pack, vasePosition + HEALTH_PACK_RAISE, HEALTH_PACK_RADIUS, 1.0f, false, true, true);
    }
    pack->SetPitch(0.0f);
    pack->SetLinearVelocity(Vector3());
    // Taken before the move below empties the owning pointer; the object itself stays where it is.
    GameObject& placed = *pack;
    placed.SetIndex(AddMapObject(std::move(pack)));
    if (const std::optional<Packet> spawn = BuildObjectSpawnMessage(placed)) {
        QueueForAllClients(*spawn);
    }
}

// The queue goes with the lists, as its identities would name nothing any more. The behaviour and
// touch tables are kept, and no removal packets are sent.
void ServerEntityManager::Clear() {
    players.clear();
    enemies.clear();
    projectiles.clear();
    mapObjects.clear();
    removalQueue.clear();
}

std::vector<std::unique_ptr<GameObject>>& ServerEntityManager::ListOfKind(int32_t kind) {
    switch (kind) {
        case GameObject::KIND_PLAYER:
            return players;
        case GameObject::KIND_ENEMY:
            return enemies;
        case GameObject::KIND_PROJECTILE:
            return projectiles;
        // Level objects, and also any kind not named above, belong to this list.
        default:
            return mapObjects;
    }
}

BehaviourFunction ServerEntityManager::GetBehaviour(int kind, int state) const {
    // Without the check on the state, one past the last would silently read the next kind's first
    // entry.
    if (kind < 0 || kind >= GameObject::KIND_COUNT || state < 0 || state >= GameObject::STATE_COUNT) {
        return nullptr;
    }
    return behaviours[static_cast<size_t>(kind * GameObject::STATE_COUNT + state)];
}

void ServerEntityManager::RunBehaviour(GameObject& object, int state) const {
    if (const BehaviourFunction behaviour = GetBehaviour(object.GetKind(), state)) {
        behaviour(object);
    }
}

// Registering a name again replaces its function.
void ServerEntityManager::RegisterProjectileTouch(const std::string& name, ProjectileTouchFunction function) {
    if (function != nullptr) {
        projectileTouches[name] = function;
    }
}

void ServerEntityManager::RegisterObjectTouch(const std::string& name, ObjectTouchFunction function) {
    if (function != nullptr) {
        objectTouches[name] = function;
    }
}

void ServerEntityManager::BroadcastStates() const {
    for (const auto* list : {&players, &enemies, &mapObjects, &projectiles}) {
        for (size_t i = 0; i < list->size(); ++i) {
            // The index sent is the position in the list, the same number that a removal packet
            // names. An object whose packet cannot be built is passed over for this broadcast.
            if (const std::optional<Packet> state = BuildObjectStateMessage(*(*list)[i], static_cast<int32_t>(i))) {
                QueueForAllClients(*state);
            }
        }
    }
}

// Sends straight to the address instead of through the router's queue, so other clients receive
// none of this.
void ServerEntityManager::SendAllStates(const Platform::SocketAddress& address, int32_t slot) const {
    Server* server = Singleton<Server>::Get();
    for (const auto* list : {&players, &enemies, &mapObjects, &projectiles}) {
        for (size_t i = 0; i < list->size(); ++i) {
            GameObject& object = *(*list)[i];
            if (const std::optional<Packet> spawn = BuildObjectSpawnMessage(object)) {
                server->SendTo(*spawn, address);
            }
            // A spawn does not say where in its list the object stands, and one lost among the
            // others would pass unseen; the state right after it names the index. The last
            // object's state goes twice, so the client knows where the list ends.
            std::optional<Packet> state = BuildObjectStateMessage(object, static_cast<int32_t>(i));
            if (!state) {
                continue;
            }
            // The builder puts -1 in the header, as for a broadcast; here it is replaced by the
            // receiving client's slot.
            state->id = slot;
            server->SendTo(*state, address);
            // In a list of 3, indices 0 and 1 are sent once and index 2 twice. An empty list sends
            // nothing at all.
            if (i + 1 == list->size()) {
                server->SendTo(*state, address);
            }
        }
    }
}

std::optional<Packet> BuildObjectSpawnMessage(GameObject& object) {
    return BuildSpawnOfType(PKT_OBJECT_SPAWN, object);
}

void AnnounceSpawn(GameObject& object) {
    if (const std::optional<Packet> spawn = BuildSpawnOfType(PKT_SPAWN, object)) {
        QueueForAllClients(*spawn);
    }
}

// The index is passed in rather than read from the object, so the packet follows the list even if
// the object's stored index were not set yet.
std::optional<Packet> BuildObjectStateMessage(GameObject& object, int32_t index) {
    StateBody body;
    body.kind = static_cast<uint32_t>(object.GetKind());
    body.index = static_cast<uint32_t>(index);
    body.position = object.GetPosition();
    body.orientation = object.GetOrientation();
    if (object.GetKind() == GameObject::KIND_PLAYER || object.GetKind() == GameObject::KIND_ENEMY) {
        // For players and enemies the heading is flattened to the ground plane, so looking up or
        // down does not tilt the body: a direction of (0.6, 0.8, 0) counts as (0.6, 0, 0). Looking
        // straight up leaves no heading.
        Vector3 upright = object.GetDirection();
        upright.y = 0.0f;
        // Without a heading the actor's own orientation stands.
        if (Vec3Normalize(upright) != Vector3()) {
            body.orientation = DirectionToQuaternion(upright);
        }
    }
    // Carries the full direction, including the upward part that was dropped for the orientation.
    body.facing = object.GetDirection();
    body.health = object.GetHealth();
    body.age = object.GetAge();
    body.animation = object.GetAnimation();
    // Objects without a client record keep the body's default kill and death counts.
    if (const ClientRecord* record = object.GetClientRecord()) {
        body.kills = static_cast<uint32_t>(record->killCount);
        body.deaths = static_cast<uint32_t>(record->deathCount);
    }
    return BuildStatePacket(-1, body);
}

// Must be called before the object leaves its list, since the index afterwards belongs to its
// successor.
void SendRemoval(int32_t kind, int32_t index) {
    RemovalBody body;
    body.kind = static_cast<uint32_t>(kind);
    body.index = static_cast<uint32_t>(index);
    QueueForAllClients(BuildRemovalPacket(-1, body));
}

void QueueForAllClients(const Packet& packet) {
    // The router is null while the server is stopped, and the packet is then dropped. The Server
    // object itself must exist.
    if (ServerPacketRouter* router = Singleton<Server>::Get()->GetPacketRouter()) {
        router->QueueOutgoing(packet);
    }
}
