// The client's side of keeping its replicas in step with the server's world. Spawns and removals
// go once over UDP; one that is lost leaves a replica too many or too few, and every index after
// it names another object. The client asks for its world again now and then, and soon after it
// sees something out of step, and makes each list the answer's while keeping every replica whose
// object it still is, so nothing that is right is made again.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/ClientEntityManager.h"
#include "Graphics/Map.h"
#include "Network/Client.h"
#include "Network/PacketBody.h"
#include "Network/ReplicaAlignment.h"
#include "Network/WorldMessage.h"
#include "Platform/Clock/Clock.h"
#include "Utility/Singleton.h"

namespace {

const uint32_t KINDS[] = {ClientEntity::KIND_PLAYER, ClientEntity::KIND_ENEMY, ClientEntity::KIND_LEVEL_OBJECT,
                          ClientEntity::KIND_PROJECTILE};

}  // namespace

double Client::Since(TimerMark mark, TimerMark now) const {
    return static_cast<double>(now - mark) / static_cast<double>(counterFrequency);
}

void Client::RequestWorld() {
    worldOutOfStep = false;
    worldRequestMark = Platform::PerformanceCounter();
    SendRequest(BuildPacket(PKT_CLIENT_READY, clientId));
}

void Client::CheckWorld() {
    // Only a game whose welcome came has a world to keep.
    if (!connected || worldRequestMark == 0) {
        return;
    }
    const TimerMark now = Platform::PerformanceCounter();
    const ClientEntityManager* entities = Singleton<ClientEntityManager>::Find();
    if (inGame && entities != nullptr) {
        const ClientEntity* own = entities->GetPlayer(clientId);
        if (own == nullptr || own->GetName() != JoinedName()) {
            worldOutOfStep = true;
        }
        if (!worldOutOfStep && Since(staleCheckMark, now) >= STALE_CHECK_INTERVAL) {
            staleCheckMark = now;
            worldOutOfStep = HoldsStaleReplica(*entities, now);
        }
    }
    const double interval = !inGame ? WORLD_RETRY_INTERVAL : worldOutOfStep ? WORLD_REQUEST_GAP : WORLD_CHECK_INTERVAL;
    if (Since(worldRequestMark, now) >= interval) {
        RequestWorld();
    }
}

bool Client::HoldsStaleReplica(const ClientEntityManager& entities, TimerMark now) const {
    const ClientEntity* own = entities.GetPlayer(clientId);
    // Only while states come: a server that stops sending is another matter.
    if (own == nullptr || Since(stateMark, now) >= STALE_CHECK_INTERVAL) {
        return false;
    }
    // The test the server's flush makes, from where the own player stands.
    const int16_t ownCluster = VisibilityClusterOf(own->GetPosition());
    for (const uint32_t kind : KINDS) {
        for (int i = 0; const ClientEntity* entity = entities.GetEntity(kind, i); ++i) {
            if (Since(entity->GetStateMark(), now) >= STALE_REPLICA_LIMIT &&
                IsClusterPotentiallyVisible(VisibilityClusterOf(entity->GetPosition()), ownCluster)) {
                return true;
            }
        }
    }
    return false;
}

void Client::AdoptSlot(int32_t slot) {
    clientId = slot;
    ownPlayerIndex = static_cast<uint32_t>(slot);
}

std::string Client::JoinedName() const {
    std::string name = playerName.substr(0, playerName.find('\0'));
    if (name.size() > PACKET_NAME_CAPACITY) {
        name.resize(PACKET_NAME_CAPACITY);
    }
    return name;
}

void Client::OnWorld(const Message& message) {
    const auto* world = dynamic_cast<const WorldMessage*>(&message);
    ClientEntityManager* entities = Singleton<ClientEntityManager>::Find();
    if (world == nullptr || entities == nullptr || !connected) {
        return;
    }
    for (const uint32_t kind : KINDS) {
        ReconcileList(*entities, kind, world->snapshot);
    }
    if (world->snapshot.slot >= 0) {
        AdoptSlot(world->snapshot.slot);
    }
}

void Client::ReconcileList(ClientEntityManager& entities, uint32_t kind, const WorldSnapshot& snapshot) {
    const WorldSnapshot::List list = snapshot.ListOf(kind);
    // The own player is always in the world: an answer without players lost them all.
    if (kind == ClientEntity::KIND_PLAYER && list.places.empty()) {
        worldOutOfStep = true;
        return;
    }
    std::vector<ReplicaLook> held;
    for (int i = 0; const ClientEntity* entity = entities.GetEntity(kind, i); ++i) {
        held.push_back({entity->GetName(), entity->GetColor()});
    }
    std::vector<std::optional<ReplicaLook>> places;
    for (const WorldSnapshot::Place& place : list.places) {
        places.push_back(place.spawn != nullptr
                             ? std::optional<ReplicaLook>(ReplicaLook{place.spawn->name, SpawnColor(*place.spawn)})
                             : std::nullopt);
    }
    const std::optional<std::vector<ReplicaSource>> sources = AlignReplicas(held, places, list.whole);
    if (!sources) {
        // Too much of this list was lost to tell: the next answer may tell it.
        worldOutOfStep = true;
        return;
    }
    // A kept replica the server's states have not reached for a while takes the answer's state:
    // its object left the own player's view, and the replica goes where the object now is.
    const TimerMark now = Platform::PerformanceCounter();
    for (const ReplicaSource& source : *sources) {
        ClientEntity* kept = source.held >= 0 ? entities.GetEntity(kind, source.held) : nullptr;
        const StateBody* state = source.place >= 0 ? list.places[static_cast<size_t>(source.place)].state : nullptr;
        if (kept != nullptr && state != nullptr && Since(kept->GetStateMark(), now) >= STALE_REPLICA_LIMIT) {
            ApplyState(*kept, *state);
        }
    }
    if (KeepsEverything(*sources, held.size())) {
        return;
    }
    std::vector<int> order;
    std::vector<std::unique_ptr<ClientEntity>> made;
    for (size_t at = 0; at < sources->size(); ++at) {
        const ReplicaSource& source = (*sources)[at];
        const StateBody* state = source.place >= 0 ? list.places[static_cast<size_t>(source.place)].state : nullptr;
        if (source.held >= 0) {
            order.push_back(source.held);
            // A replica that changes its place has had another object's states meanwhile.
            if (source.held != static_cast<int>(at) && state != nullptr) {
                ApplyState(*entities.GetEntity(kind, source.held), *state);
            }
            continue;
        }
        std::unique_ptr<ClientEntity> replica = MakeReplica(*list.places[static_cast<size_t>(source.place)].spawn);
        if (replica != nullptr && state != nullptr) {
            ApplyState(*replica, *state);
        }
        order.push_back(-1);
        made.push_back(std::move(replica));
    }
    entities.RebuildList(kind, order, std::move(made));
}
