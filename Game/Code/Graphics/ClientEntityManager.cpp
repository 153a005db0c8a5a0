/*
 * Owns the client's replicas in one list per kind and updates, draws and removes them. An entity
 * is addressed by its place in its list, so removing one moves those behind it down by one. Lights
 * and particle emitters belong to other managers, and entities merely point at them; for that
 * reason each way out of the lists goes through Release, which cuts these ties while the entity
 * still exists. Rendering runs in an opaque and a translucent pass and leaves out what the map
 * reports as not visible from the camera.
 */
#include "Graphics/ClientEntityManager.h"

#include <algorithm>
#include <cmath>

#include "Graphics/Light.h"
#include "Graphics/LightManager.h"
#include "Graphics/Map.h"
#include "Graphics/ParticleManager.h"
#include "Utility/Singleton.h"

namespace {

// The order of the updates and of each drawing pass.
const uint32_t FRAME_ORDER[] = {ClientEntity::KIND_LEVEL_OBJECT, ClientEntity::KIND_PLAYER, ClientEntity::KIND_ENEMY,
                                ClientEntity::KIND_PROJECTILE};

// The order ClearAll empties the lists in.
const uint32_t CLEARING_ORDER[] = {ClientEntity::KIND_PLAYER, ClientEntity::KIND_ENEMY, ClientEntity::KIND_PROJECTILE,
                                   ClientEntity::KIND_LEVEL_OBJECT};

// Compared exactly with the entities' names. ClientEntity.cpp has its own copy of the shell's
// name, and the two must stay alike.
const char* const EXPLOSION_SHELL = "ExplosionShell";
const char* const GRENADE = "Grenade";

}  // namespace

ClientEntityManager::ClientEntityManager() {
    name = "Client Entity Manager";
}

// The lists would free the entities by themselves, but the lights would keep them as owners. After
// a Stop the lists are empty and this does nothing.
ClientEntityManager::~ClientEntityManager() {
    ClearAll();
}

void ClientEntityManager::Update() {
    for (const uint32_t kind : FRAME_ORDER) {
        // The size is read on each turn, so an entity appended during an update would be reached
        // as well and would not upset the loop.
        for (size_t i = 0; i < lists[kind].size(); ++i) {
            lists[kind][i]->Update();
        }
    }
}

void ClientEntityManager::Stop() {
    ClearAll();
}

float ClientEntityManager::UpdateHurtFlash(float health, float frameTime) {
    HurtFlash& flash = hurtFlash;
    // A gain in health starts the flash as a loss does. lastHealth moves only here, so small
    // changes add up until together they exceed the threshold. A new change in mid-flash starts
    // again from zero, and the switch below adds the first step in the same call.
    if (std::fabs(flash.lastHealth - health) > HurtFlash::HEALTH_CHANGE) {
        flash.lastHealth = health;
        flash.intensity = 0.0f;
        flash.timer = 0.0f;
        flash.phase = HurtFlashPhase::RISING;
    }
    switch (flash.phase) {
        case HurtFlashPhase::RISING:
            // The intensity moves by one step per call, while the phase's length is measured in
            // frame time; the peak is therefore STEP times the number of calls the phase took.
            flash.intensity += HurtFlash::STEP;
            flash.timer += frameTime;
            if (flash.timer > HurtFlash::PHASE_LENGTH) {
                flash.phase = HurtFlashPhase::FALLING;
                flash.timer = 0.0f;
            }
            break;
        case HurtFlashPhase::FALLING:
            flash.intensity -= HurtFlash::STEP;
            flash.timer += frameTime;
            if (flash.timer > HurtFlash::PHASE_LENGTH) {
                flash.phase = HurtFlashPhase::REST;
                // Set outright, since the falling phase may take more or fewer calls than the
                // rising one and the steps then do not cancel out.
                flash.intensity = 0.0f;
            }
            break;
        case HurtFlashPhase::REST:
            break;
    }
    return flash.intensity;
}

ClientEntityManager::EntityList* ClientEntityManager::List(uint32_t kind) {
    return kind < ClientEntity::KIND_COUNT ? &lists[kind] : nullptr;
}

const ClientEntityManager::EntityList* ClientEntityManager::GetList(uint32_t kind) const {
    return kind < ClientEntity::KIND_COUNT ? &lists[kind] : nullptr;
}

size_t ClientEntityManager::GetCount(uint32_t kind) const {
    const EntityList* list = GetList(kind);
    return list != nullptr ? list->size() : 0;
}

// Null for an unknown kind or a place outside the list. The list keeps ownership, so the pointer
// is good until the entity is removed.
ClientEntity* ClientEntityManager::GetEntity(uint32_t kind, int index) const {
    const EntityList* list = GetList(kind);
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->size()) {
        return nullptr;
    }
    return (*list)[static_cast<size_t>(index)].get();
}

// The client id serves as the place in the player list, so the two must be kept in step. An id
// beyond the list gives null, like a missing LocalPlayer.
ClientEntity* ClientEntityManager::GetOwnPlayer() const {
    const LocalPlayer* local = Singleton<LocalPlayer>::Find();
    return local != nullptr ? GetPlayer(local->GetClientId()) : nullptr;
}

// Leaves both outputs untouched when it returns false.
bool ClientEntityManager::GetLocalPlayer(Vector3& position, Vector3& direction) const {
    const ClientEntity* player = GetOwnPlayer();
    if (player == nullptr) {
        return false;
    }
    position = player->GetPosition();
    direction = player->GetDirection();
    return true;
}

ClientEntity* ClientEntityManager::GetPlayer(int index) const {
    return GetEntity(ClientEntity::KIND_PLAYER, index);
}

ClientEntity* ClientEntityManager::GetEnemy(int index) const {
    return GetEntity(ClientEntity::KIND_ENEMY, index);
}

ClientEntity* ClientEntityManager::GetLevelObject(int index) const {
    return GetEntity(ClientEntity::KIND_LEVEL_OBJECT, index);
}

ClientEntity* ClientEntityManager::GetProjectile(int index) const {
    return GetEntity(ClientEntity::KIND_PROJECTILE, index);
}

// Returns the new length, not the index: the first player gives 1 and is found at 0. The other
// three Add methods do the same.
int ClientEntityManager::AddPlayer(std::unique_ptr<ClientEntity> player) {
    lists[ClientEntity::KIND_PLAYER].push_back(std::move(player));
    return static_cast<int>(lists[ClientEntity::KIND_PLAYER].size());
}

int ClientEntityManager::AddEnemy(std::unique_ptr<ClientEntity> enemy) {
    lists[ClientEntity::KIND_ENEMY].push_back(std::move(enemy));
    return static_cast<int>(lists[ClientEntity::KIND_ENEMY].size());
}

int ClientEntityManager::AddLevelObject(std::unique_ptr<ClientEntity> levelObject) {
    lists[ClientEntity::KIND_LEVEL_OBJECT].push_back(std::move(levelObject));
    return static_cast<int>(lists[ClientEntity::KIND_LEVEL_OBJECT].size());
}

int ClientEntityManager::AddProjectile(std::unique_ptr<ClientEntity> projectile) {
    lists[ClientEntity::KIND_PROJECTILE].push_back(std::move(projectile));
    return static_cast<int>(lists[ClientEntity::KIND_PROJECTILE].size());
}

bool ClientEntityManager::Remove(EntityList& list, const ClientEntity* entity) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == entity) {
            // Release reads the entity, so it has to come before erase, which destroys it. The
            // loop ends there, as erase makes the iterator invalid.
            Release(**it);
            list.erase(it);
            return true;
        }
    }
    return false;
}

// Must run while the entity is still whole, as its name, kind and position are read. It does not
// take the entity out of its list; the callers do that.
void ClientEntityManager::Release(ClientEntity& entity) {
    // A grenade bursts in its light's color, white once the light has expired.
    Light* light = GetLiveLight(entity);
    // Copied before the light is given up, for use in the explosion at the end.
    const LightColor color = light != nullptr ? light->GetColor() : LightColor();
    // The light stays until the Light Manager's next update: it must not follow the entity
    // that goes now.
    if (light != nullptr) {
        light->SetOwner(nullptr);
        Singleton<LightManager>::Get()->RemoveLight(light, LightManager::DYNAMIC_LIGHTS);
    }
    entity.SetLight(nullptr);
    // Only a projectile has its emitter removed from the Particle Manager; in the other cases just
    // the pointer is dropped.
    if (entity.GetKind() != ClientEntity::KIND_PROJECTILE || Singleton<ParticleManager>::Find() == nullptr) {
        entity.SetEmitter(nullptr);
        return;
    }
    ParticleManager* particles = Singleton<ParticleManager>::Get();
    particles->RemoveEmitter(entity.GetEmitter());
    entity.SetEmitter(nullptr);
    // Every removal comes through here, so a grenade cleared by ClearAll or left out by
    // RebuildList bursts too.
    if (entity.GetName() == GRENADE) {
        particles->CreateExplosionEmitter(entity.GetPosition(), ColorFromFloats(color.r, color.g, color.b, color.a),
                                          nullptr);
    }
}

// The Light Manager owns the result. No owner is set here: until the caller sets the entity as
// owner and gives it the light, GetLiveLight will not find it.
Light* ClientEntityManager::CreateRandomLight() {
    if (Singleton<LightManager>::Find() == nullptr) {
        return nullptr;
    }
    auto light = std::make_unique<TimedLight>();
    light->SetColor(Singleton<ColourTable>::Get()->GetRandom());
    // Taken before the move below, which leaves the unique_ptr null.
    Light* created = light.get();
    Singleton<LightManager>::Get()->AddLight(std::move(light), LightManager::DYNAMIC_LIGHTS);
    return created;
}

Light* ClientEntityManager::GetLiveLight(const ClientEntity& entity) const {
    const Light* light = entity.GetLight();
    if (light == nullptr || Singleton<LightManager>::Find() == nullptr) {
        return nullptr;
    }
    // Only pointers are compared until the light is found: an expired light is gone, and a
    // new light made at its address belongs to another entity.
    for (const std::unique_ptr<Light>& held : Singleton<LightManager>::Get()->GetDynamicLights()) {
        // The address is tested first, and both tests are needed: a matching address with a
        // different owner is a later light that reuses the memory.
        if (held.get() == light && held->GetOwner() == &entity) {
            return held.get();
        }
    }
    return nullptr;
}

// Searches the player list alone, so an entity of another kind gives false and stays. The other
// Remove methods keep to their own lists likewise.
bool ClientEntityManager::RemovePlayer(const ClientEntity* player) {
    return Remove(lists[ClientEntity::KIND_PLAYER], player);
}

bool ClientEntityManager::RemoveEnemy(const ClientEntity* enemy) {
    return Remove(lists[ClientEntity::KIND_ENEMY], enemy);
}

bool ClientEntityManager::RemoveLevelObject(const ClientEntity* levelObject) {
    return Remove(lists[ClientEntity::KIND_LEVEL_OBJECT], levelObject);
}

bool ClientEntityManager::RemoveProjectile(const ClientEntity* projectile) {
    return Remove(lists[ClientEntity::KIND_PROJECTILE], projectile);
}

bool ClientEntityManager::RemoveEntity(uint32_t kind, int index) {
    EntityList* list = List(kind);
    const ClientEntity* entity = GetEntity(kind, index);
    return list != nullptr && entity != nullptr && Remove(*list, entity);
}

// A whole list is released before any of its entities is freed. A second call finds nothing to do.
void ClientEntityManager::ClearAll() {
    for (const uint32_t kind : CLEARING_ORDER) {
        for (const std::unique_ptr<ClientEntity>& entity : lists[kind]) {
            Release(*entity);
        }
        lists[kind].clear();
    }
}

// Each entry of order names an old place to keep or, when negative, takes the next entity of made.
// From A, B, C with order 2, -1, 0 and one new N comes C, N, A, and B is released. Everything is
// checked before the first change, so false leaves the list as it was, though the entities in made
// are still destroyed. An empty order with nothing made empties the list.
bool ClientEntityManager::RebuildList(uint32_t kind, const std::vector<int>& order,
                                      std::vector<std::unique_ptr<ClientEntity>> made) {
    EntityList* list = List(kind);
    if (list == nullptr) {
        return false;
    }
    std::vector<bool> taken(list->size(), false);
    size_t newPlaces = 0;
    for (const int index : order) {
        if (index < 0) {
            ++newPlaces;
        } else if (static_cast<size_t>(index) >= list->size() || taken[static_cast<size_t>(index)]) {
            // An old place may be used once: a second move from it would put a null in the new
            // list.
            return false;
        } else {
            taken[static_cast<size_t>(index)] = true;
        }
    }
    // The counts must match, or the loop below would read past made or drop some of it. Nulls are
    // refused because Update and Render use the entries untested.
    if (newPlaces != made.size() ||
        std::any_of(made.begin(), made.end(), [](const std::unique_ptr<ClientEntity>& entity) { return !entity; })) {
        return false;
    }
    // Entities left out are released now, as the assignment at the end destroys them.
    for (size_t i = 0; i < list->size(); ++i) {
        if (!taken[i]) {
            Release(*(*list)[i]);
        }
    }
    EntityList rebuilt;
    rebuilt.reserve(order.size());
    size_t nextMade = 0;
    for (const int index : order) {
        rebuilt.push_back(index < 0 ? std::move(made[nextMade++]) : std::move((*list)[static_cast<size_t>(index)]));
    }
    *list = std::move(rebuilt);
    return true;
}

// Pass 0 takes opaque entities and any other number the translucent ones.
bool ClientEntityManager::InPass(const ClientEntity& entity, uint32_t kind, int index, int pass) const {
    const bool opaquePass = pass == 0;
    switch (kind) {
        case ClientEntity::KIND_LEVEL_OBJECT: {
            // An explosion shell grows and fades: always translucent.
            const bool translucent = !entity.IsOpaque() || entity.GetName() == EXPLOSION_SHELL;
            // True when exactly one of the two holds, which puts the entity in the pass that suits
            // it.
            return opaquePass != translucent;
        }
        case ClientEntity::KIND_PLAYER: {
            const LocalPlayer* local = Singleton<LocalPlayer>::Find();
            const bool own = local != nullptr && static_cast<uint32_t>(index) == local->GetOwnPlayerIndex();
            // The own player is left out of both passes, so its model is not drawn in its own
            // view.
            return !own && opaquePass == entity.IsOpaque();
        }
        default:
            return opaquePass == entity.IsOpaque();
    }
}

int ClientEntityManager::Render(int pass) {
    int drawn = 0;
    for (const uint32_t kind : FRAME_ORDER) {
        const EntityList& list = lists[kind];
        for (size_t i = 0; i < list.size(); ++i) {
            ClientEntity& entity = *list[i];
            // The pass is tested first because it is cheaper than the lookup in the map.
            if (InPass(entity, kind, static_cast<int>(i), pass) && IsVisible(entity.GetPosition())) {
                entity.Draw();
                // Counts calls to Draw, which may still draw nothing if the model is missing or
                // outside the camera's planes.
                ++drawn;
            }
        }
    }
    return drawn;
}

// Judged by the entity's position alone, not its size. Without a loaded map nothing is visible; a
// loaded map without clusters hides nothing.
bool ClientEntityManager::IsVisible(const Vector3& point) const {
    if (Singleton<Map>::Find() == nullptr) {
        return false;
    }
    const Map& map = *Singleton<Map>::Get();
    if (!map.IsLoaded()) {
        return false;
    }
    if (map.GetClusterCount() <= 0) {
        return true;
    }
    const int pointCluster = map.GetClusterOfPoint(point.x, point.y, point.z, 0);
    const int cameraCluster = map.GetCameraCluster();
    // A negative cluster means the point or the camera lies in none, so there is no entry to look
    // up and the entity is not drawn.
    if (pointCluster < 0 || cameraCluster < 0) {
        return false;
    }
    return map.GetVisibility(cameraCluster, pointCluster) != 0;
}
