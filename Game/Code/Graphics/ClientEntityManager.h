#pragma once

#include <array>
#include <memory>
#include <vector>

#include "Graphics/ClientEntity.h"
#include "Platform/Math/Math.h"
#include "Sound/SoundManager.h"
#include "System/Event/MessageListener.h"
#include "System/System.h"
#include "Utility/Singleton.h"

// Which replicated player is this program's own. The network client keeps the numbers (its
// welcome gives them, departures of lower players move them down) and provides itself as
// Singleton<LocalPlayer>; without it there is no own player.
class LocalPlayer {
public:
    // The own player's entry in the player list.
    virtual int32_t GetClientId() const = 0;
    // The player the draw passes leave out.
    virtual uint32_t GetOwnPlayerIndex() const = 0;

protected:
    ~LocalPlayer() = default;
};

// The "Client Entity Manager": the client's replicas of the server's objects, one list per kind
// in the server's order, so that a kind and an index name the same object on both sides: both
// append on spawn and close the gap on removal. It updates every replica each frame and draws
// them in an opaque and a translucent pass. It binds no messages. The listener of the sounds
// stands at its own player.
class ClientEntityManager : public ClientSystem, public MessageListener, public ListenerSource {
public:
    using SingletonInterfaces = SingletonInterfaceList<ListenerSource>;
    using EntityList = std::vector<std::unique_ptr<ClientEntity>>;

    // The hurt flash's phases: a change of health starts a rise, then a fall, each lasting
    // HurtFlash::PHASE_LENGTH, and the flash is back at rest.
    enum class HurtFlashPhase { REST, RISING, FALLING };

    ClientEntityManager();
    ~ClientEntityManager() override;

    // Every replica's update: level objects, players, enemies, projectiles.
    void Update() override;
    // Deletes every replica.
    void Stop() override;

    // The entity at the index of its list, or null outside the list.
    ClientEntity* GetPlayer(int index) const;
    ClientEntity* GetEnemy(int index) const;
    ClientEntity* GetLevelObject(int index) const;
    ClientEntity* GetProjectile(int index) const;
    // The same by kind (0 to 3); null for any other kind.
    ClientEntity* GetEntity(uint32_t kind, int index) const;
    // The own player's replica, the player list's entry at the client id: what the Hud, the
    // client actions, the camera and the listener follow. Null when there is none (yet).
    ClientEntity* GetOwnPlayer() const;
    // The own player's position and direction.
    bool GetLocalPlayer(Vector3& position, Vector3& direction) const override;

    // Appends to the list and returns the new count.
    int AddPlayer(std::unique_ptr<ClientEntity> player);
    int AddEnemy(std::unique_ptr<ClientEntity> enemy);
    int AddLevelObject(std::unique_ptr<ClientEntity> levelObject);
    int AddProjectile(std::unique_ptr<ClientEntity> projectile);

    // Deletes the entity when its list holds it, closing the gap; false when it does not.
    bool RemovePlayer(const ClientEntity* player);
    bool RemoveEnemy(const ClientEntity* enemy);
    bool RemoveLevelObject(const ClientEntity* levelObject);
    bool RemoveProjectile(const ClientEntity* projectile);

    // Deletes the entity at the index of the kind's list; false when there is none.
    bool RemoveEntity(uint32_t kind, int index);
    // Deletes every entity: players, enemies, projectiles, level objects.
    void ClearAll();
    // Rebuilds the kind's list in the order given: place i takes the entity now at order[i]
    // when that is not negative, else the next of the made entities. Every entity that no place
    // takes is deleted as a removal deletes it; the others stay as they are. False, changing
    // nothing, for an unknown kind or an order that does not fit (an index outside the list or
    // given twice, or not one new place for each made entity).
    bool RebuildList(uint32_t kind, const std::vector<int>& order, std::vector<std::unique_ptr<ClientEntity>> made);

    // Draws one pass (0 opaque, any other translucent) of the replicas the camera may see, the
    // own player left out; returns how many went to their draw hook.
    int Render(int pass);
    // Whether the point is potentially visible from the camera's cluster; false with no level
    // loaded, true in a level without clusters.
    bool IsVisible(const Vector3& point) const;

    // A new timed light in a colour of the colour table, among the Light Manager's dynamic
    // lights; null without a Light Manager.
    Light* CreateRandomLight();
    // The entity's light while the Light Manager still holds it for the entity; null once it
    // has expired (a timed light goes by itself after ten seconds) or when there is none.
    Light* GetLiveLight(const ClientEntity& entity) const;

    // The list of a kind (0 to 3); null for any other kind.
    const EntityList* GetList(uint32_t kind) const;
    size_t GetCount(uint32_t kind) const;

    // One step of the hurt flash, which every player's update drives with its health and the
    // frame time; returns the intensity for the post-process effect (it stays 0).
    float UpdateHurtFlash(float health, float frameTime);
    float GetHurtFlashIntensity() const { return hurtFlash.intensity; }
    HurtFlashPhase GetHurtFlashPhase() const { return hurtFlash.phase; }

private:
    // One state for every player.
    struct HurtFlash {
        static constexpr float PHASE_LENGTH = 0.5f;
        // How much the intensity moves per update while rising or falling: the flash stays dark.
        static constexpr float STEP = 0.0f;
        static constexpr float HEALTH_CHANGE = 0.01f;

        float lastHealth = 100.0f;
        float intensity = 0.0f;
        float timer = 0.0f;
        HurtFlashPhase phase = HurtFlashPhase::REST;
    };

    EntityList* List(uint32_t kind);
    // What goes with an entity before it is deleted: its light.
    void Release(ClientEntity& entity);
    bool Remove(EntityList& list, const ClientEntity* entity);
    // Whether an entity of the list belongs to the pass.
    bool InPass(const ClientEntity& entity, uint32_t kind, int index, int pass) const;

    // By kind: players, enemies, level objects, projectiles.
    std::array<EntityList, ClientEntity::KIND_COUNT> lists;
    HurtFlash hurtFlash;
};
