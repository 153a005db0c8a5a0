#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Network/GameObject.h"
#include "Network/Packet.h"
#include "Platform/Net/Net.h"

class ServerEntityManager;

// A behaviour of the table: what one active state of one kind does each update.
using BehaviourFunction = void (*)(GameObject& object);
// A projectile touched a level object of the table's name: the projectile's health to change.
using ProjectileTouchFunction = void (*)(ServerEntityManager& manager, float& projectileHealth);
// A player or projectile touched a level object of the table's name: that level object.
using ObjectTouchFunction = void (*)(ServerEntityManager& manager, GameObject& levelObject);

// The server's owner of every game object, in four lists by kind kept in index order; the
// behaviour table and the two touch tables; the per-tick update and removal pass; and the spawn,
// removal and state packets that tell the clients about objects. Made at each server start and
// deleted at its stop.
class ServerEntityManager {
public:
    static constexpr float INNER_EXPLOSION_RADIUS = 390.0f;
    static constexpr float OUTER_EXPLOSION_RADIUS = 1000.0f;
    // How far below the level's lowest point an object must be to have left the level: nothing
    // the level holds reaches there, whatever its size or however it was last pushed.
    static constexpr float FALL_MARGIN = 500.0f;

    ServerEntityManager();
    ~ServerEntityManager();
    ServerEntityManager(const ServerEntityManager&) = delete;
    ServerEntityManager& operator=(const ServerEntityManager&) = delete;

    // Empties the lists and fills the behaviour table, the touch tables and the radii.
    void Initialize();

    // Each gives the object its identity, appends it to its list and returns its position there,
    // the object's index.
    int32_t AddMapObject(std::unique_ptr<GameObject> object);
    int32_t AddPlayer(std::unique_ptr<GameObject> object);
    int32_t AddEnemy(std::unique_ptr<GameObject> object);
    int32_t AddProjectile(std::unique_ptr<GameObject> object);

    // Null for an index outside the list.
    GameObject* GetPlayer(int32_t index) const;
    GameObject* GetEnemy(int32_t index) const;
    GameObject* GetMapObject(int32_t index) const;
    GameObject* GetProjectile(int32_t index) const;
    int32_t GetPlayerCount() const { return static_cast<int32_t>(players.size()); }
    const std::vector<std::unique_ptr<GameObject>>& GetPlayers() const { return players; }
    const std::vector<std::unique_ptr<GameObject>>& GetEnemies() const { return enemies; }
    const std::vector<std::unique_ptr<GameObject>>& GetMapObjects() const { return mapObjects; }
    const std::vector<std::unique_ptr<GameObject>>& GetProjectiles() const { return projectiles; }
    // The player whose identity this is; null when it is gone.
    GameObject* FindPlayerByIdentity(uint64_t identity) const;
    // The first level object of the name; null when there is none.
    GameObject* FindByName(const std::string& name) const;

    // Queues the object for the next removal pass; an object queued more than once goes once.
    void QueueRemoval(const GameObject& object);
    size_t GetRemovalQueueLength() const { return removalQueue.size(); }

    // Updates every player, enemy, projectile and level object in this order, queueing each
    // that an update flagged or that has fallen out of the level, then runs the removal pass.
    void Update();
    // The lowest point of the hosted level's geometry (engine space, y up). An object more than
    // FALL_MARGIN below it has left the level for good: it is removed (a player dies instead,
    // and respawns). Without a level nothing falls out.
    void SetLowestLevelPoint(float y) { fallLimit = y - FALL_MARGIN; }
    float GetFallLimit() const { return fallLimit; }
    // Removes the queued objects that still exist, with what their removal brings (the client
    // record of a player, a grenade's explosion shell, a vase's health pack), and empties the
    // queue.
    void ProcessRemovals();
    // Deletes every object without releasing its physics (the scene goes with the physics).
    void Clear();

    // Runs the table's behaviour for the object's kind and the state; nothing for an entry
    // without one.
    void RunBehaviour(GameObject& object, int state) const;
    BehaviourFunction GetBehaviour(int kind, int state) const;

    // Enters a name with its function in a touch table; a null function is ignored.
    void RegisterProjectileTouch(const std::string& name, ProjectileTouchFunction function);
    void RegisterObjectTouch(const std::string& name, ObjectTouchFunction function);
    const std::map<std::string, ProjectileTouchFunction>& GetProjectileTouchTable() const { return projectileTouches; }
    const std::map<std::string, ObjectTouchFunction>& GetObjectTouchTable() const { return objectTouches; }

    // Queues a state packet of every object for all clients: players, enemies, level objects,
    // projectiles.
    void BroadcastStates() const;
    // Sends the world to one client, in the same order: for every object its spawn packet, then
    // its state packet with the client's slot as the header id; the last object of each list
    // sends its state twice.
    void SendAllStates(const Platform::SocketAddress& address, int32_t slot) const;

    float GetInnerExplosionRadius() const { return innerExplosionRadius; }
    float GetOuterExplosionRadius() const { return outerExplosionRadius; }

    // The waypoint node nearest to the last player updated and visible from it (-1 when none),
    // and whether that update changed it: one pair for the game, which the players' update
    // writes and the enemies read.
    int GetPlayerWaypoint() const { return playerWaypoint; }
    bool HasPlayerWaypointChanged() const { return playerWaypointChanged; }
    void SetPlayerWaypoint(int node);

private:
    // The table holds a row of every state for each kind, so no kind and state it is asked for
    // lies outside it; level objects' state 11 has the shell-and-spawner tick of its own.
    static constexpr size_t BEHAVIOUR_TABLE_SIZE = GameObject::KIND_COUNT * GameObject::STATE_COUNT;

    std::vector<std::unique_ptr<GameObject>>& ListOfKind(int32_t kind);
    int32_t Append(std::vector<std::unique_ptr<GameObject>>& list, std::unique_ptr<GameObject> object);
    // Updates the list by position, so objects appended meanwhile are updated too.
    void UpdateList(std::vector<std::unique_ptr<GameObject>>& list);
    bool HasFallenOut(GameObject& object) const;
    void RemoveObject(GameObject& object);
    void ForgetContactsWith(const GameObject& object);
    void PlaceHealthPack(const Vector3& vasePosition);

    std::vector<std::unique_ptr<GameObject>> mapObjects;
    std::vector<std::unique_ptr<GameObject>> players;
    std::vector<std::unique_ptr<GameObject>> enemies;
    std::vector<std::unique_ptr<GameObject>> projectiles;
    // Identities, not addresses: an object created during the pass may take a freed address.
    std::vector<uint64_t> removalQueue;
    std::map<std::string, ProjectileTouchFunction> projectileTouches;
    std::map<std::string, ObjectTouchFunction> objectTouches;
    std::array<BehaviourFunction, BEHAVIOUR_TABLE_SIZE> behaviours{};
    float innerExplosionRadius = 0.0f;
    float outerExplosionRadius = 0.0f;
    float fallLimit = -std::numeric_limits<float>::infinity();
    // Identities start at 1: 0 names no object.
    uint64_t nextIdentity = 1;
    int playerWaypoint = -1;
    bool playerWaypointChanged = false;
};

// The spawn packet of an object: type 42 (header id -1) with its kind, position, name and pitch.
std::optional<Packet> BuildObjectSpawnMessage(GameObject& object);
// Queues the spawn of an object made during the game, type 45 with the same body, for all
// clients.
void AnnounceSpawn(GameObject& object);
// The state packet of an object at the index of its list: type 47 (header id -1).
std::optional<Packet> BuildObjectStateMessage(GameObject& object, int32_t index);
// Queues the removal packet (type 46) of the object of the kind at the index for all clients.
void SendRemoval(int32_t kind, int32_t index);
// Queues a packet for every client through the server's router.
void QueueForAllClients(const Packet& packet);
