#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Physics/PhysicsObject.h"
#include "Platform/Math/Math.h"

struct ClientRecord;

// What an object's behaviour keeps beside the object (an enemy's AI data, the lava marker, a
// spawner's timer). Every record begins with a 32-bit word that says what it is.
class AiRecord {
public:
    virtual ~AiRecord() = default;
    // 0x0C000000 a Banshee, 0x0C000001 the Boss, 1 the lava marker, 0 a boulder spawner.
    virtual uint32_t GetTypeWord() const = 0;

    // The current-state name scripts keep for a bot; the behaviours never read it.
    std::string scriptState;
};

// The record of the level's lava plane: the lava ray test looks for its word.
class LavaMarkerRecord : public AiRecord {
public:
    static constexpr uint32_t TYPE_WORD = 1;
    uint32_t GetTypeWord() const override { return TYPE_WORD; }
};

// A boulder spawner's record: the seconds since it last asked for a boulder.
class SpawnerRecord : public AiRecord {
public:
    static constexpr uint32_t TYPE_WORD = 0;
    uint32_t GetTypeWord() const override { return TYPE_WORD; }

    float timer = 0.0f;
};

// The orientation that looks along a direction; the direction is normalised in place. A zero
// direction has no heading: it gives the identity and stays zero.
Quaternion DirectionToQuaternion(Vector3& direction);

// One simulated thing of the server's world: a player, an enemy, a level object or a
// projectile, with its physics (the PhysicsObject base) and the game data its behaviours use.
class GameObject : public PhysicsObject {
public:
    enum Kind : int32_t {
        KIND_PLAYER = 0,
        KIND_ENEMY = 1,
        KIND_LEVEL_OBJECT = 2,
        KIND_PROJECTILE = 3,
    };
    static constexpr int KIND_COUNT = 4;

    // Active states; what each means depends on the kind (the behaviour table's rows).
    enum State : int {
        STATE_AIRBORNE = 0,  // players; the shell and spawner tick of the projectile row
        STATE_FORWARD = 1,   // players; flying, for projectiles
        STATE_BACKWARD = 2,
        STATE_LEFT = 3,
        STATE_RIGHT = 4,
        STATE_CROUCH_DOWN = 5,
        STATE_STAND_UP = 6,
        STATE_DEAD = 7,
        STATE_THINK = 8,
        STATE_TOUCHED_LEVEL = 9,
        STATE_TOUCHED_OBJECT = 10,
        STATE_TICK = 11,  // shell or spawner tick of level objects
    };
    static constexpr int STATE_COUNT = 12;

    static constexpr float DEFAULT_SPEED = 450.0f;
    static constexpr float DEFAULT_LIFETIME = 5.0f;
    static constexpr float DEFAULT_HEALTH = 100.0f;
    // A player who dies waits this long before respawning.
    static constexpr float RESPAWN_DELAY = 5.0f;

    // The values after construction; no identity until the Server Entity Manager takes the
    // object in.
    GameObject();
    // Deletes the AI record with the object.
    ~GameObject();

    // Appends the state unless the object already has it.
    void AddState(int state);
    // Removes the state's first occurrence; nothing when absent.
    void RemoveState(int state);
    bool HasState(int state) const;
    void ClearStates();
    const std::vector<int>& GetStates() const { return activeStates; }

    // The scene's touches become active states: a touch of the level adds state 9 and keeps
    // the contact partner, a touch of another object adds state 10 and makes it the partner.
    void OnTouchLevel() override;
    void OnTouchObject(PhysicsObject& other) override;
    // An object without health left (a dead player) touches nothing with its controller.
    bool MakesControllerTouches() const override;

    // The facing: the direction of view and movement.
    virtual Vector3 GetDirection();
    virtual void SetDirection(Vector3 direction);

    // Once a server tick: a player's grounding, animation and nearest waypoint; the upright
    // orientation of players and enemies; then the behaviour of each active state in turn.
    void Update();
    // Lava below the object costs it rate health points a second of server frame time; a
    // player without health left dies.
    void CheckLava(float rate);
    // A player's death: no size, the respawn delay, the death animation and only state 7.
    void Die();

    // Given by the Server Entity Manager when it takes the object in, shared by no other object
    // it has held; 0 before.
    uint64_t GetIdentity() const { return identity; }
    bool IsSpawned() const { return spawned; }
    void SetSpawned(bool value) { spawned = value; }
    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    int32_t GetKind() const { return kind; }
    void SetKind(int32_t value) { kind = value; }
    int32_t GetIndex() const { return index; }
    void SetIndex(int32_t value) { index = value; }
    // The shooter's player index (-1: none) and the shooter's identity (0: none).
    int32_t GetOwner() const { return owner; }
    uint64_t GetOwnerIdentity() const { return ownerIdentity; }
    void SetOwner(int32_t playerIndex, uint64_t shooterIdentity) {
        owner = playerIndex;
        ownerIdentity = shooterIdentity;
    }
    const Quaternion& GetBotOrientation() const { return orientation; }
    void SetBotOrientation(const Quaternion& value) { orientation = value; }
    float GetSpeed() const { return speed; }
    void SetSpeed(float value) { speed = value; }
    float GetRespawnTimer() const { return respawnTimer; }
    void SetRespawnTimer(float value) { respawnTimer = value; }
    float GetPitch() const { return pitch; }
    void SetPitch(float value) { pitch = value; }
    float GetExplosionStrength() const { return explosionStrength; }
    void SetExplosionStrength(float value) { explosionStrength = value; }
    // The other object of the last object contact (state 10).
    GameObject* GetContactPartner() const { return contactPartner; }
    void SetContactPartner(GameObject* partner) { contactPartner = partner; }
    ClientRecord* GetClientRecord() const { return clientRecord; }
    void SetClientRecord(ClientRecord* record) { clientRecord = record; }
    float GetAge() const { return age; }
    void SetAge(float value) { age = value; }
    float GetLifetime() const { return lifetime; }
    void SetLifetime(float value) { lifetime = value; }
    float GetHealth() const { return health; }
    void SetHealth(float value) { health = value; }
    const std::string& GetAnimation() const { return animation; }
    void SetAnimation(const std::string& value) { animation = value; }
    bool IsFlaggedForRemoval() const { return removeFlag; }
    void SetRemoveFlag(bool value) { removeFlag = value; }
    AiRecord* GetAiRecord() const { return aiRecord.get(); }
    void SetAiRecord(std::unique_ptr<AiRecord> record) { aiRecord = std::move(record); }

private:
    friend class ServerEntityManager;

    uint64_t identity = 0;
    bool spawned = false;
    std::string name;
    int32_t kind = KIND_PLAYER;
    std::vector<int> activeStates;
    int32_t index = 0;
    int32_t owner = -1;
    uint64_t ownerIdentity = 0;
    Vector3 facing{0.0f, 0.0f, -1.0f};
    Quaternion orientation;
    float speed = DEFAULT_SPEED;
    float respawnTimer = 0.0f;
    float pitch = 0.0f;
    float explosionStrength = 0.0f;
    GameObject* contactPartner = nullptr;
    ClientRecord* clientRecord = nullptr;
    float age = 0.0f;
    float lifetime = DEFAULT_LIFETIME;
    float health = DEFAULT_HEALTH;
    std::string animation = "Nothing";
    bool removeFlag = false;
    std::unique_ptr<AiRecord> aiRecord;
};

// The game object behind a physics object of the server's scene (null stays null). Every object
// there that owns an actor is a GameObject, and the level's actor has no object, so what a ray
// or a touch hands over is always one.
inline GameObject* AsGameObject(PhysicsObject* object) {
    return static_cast<GameObject*>(object);
}
