#include "Network/WorldSnapshot.h"

#include <algorithm>

namespace {

// The spawn carries the position as floats, its state as 24-bit floats packed from the same
// value in the same moment.
bool SamePackedPosition(const Vector3& spawn, const Vector3& state) {
    const float pairs[3][2] = {{spawn.x, state.x}, {spawn.y, state.y}, {spawn.z, state.z}};
    for (const auto& pair : pairs) {
        uint8_t packed[3];
        PackFloat24(pair[0], packed);
        if (UnpackFloat24(packed) != pair[1]) {
            return false;
        }
    }
    return true;
}

// Whether the state is the one the server sent right after the spawn.
bool Pairs(const SpawnBody& spawn, const StateBody& state) {
    return spawn.kind == state.kind && SamePackedPosition(spawn.position, state.position);
}

// What the server sends a client in a game besides the answers; one of them after an opening
// means the answer's end was lost.
bool EndsAnswer(uint32_t type) {
    switch (type) {
        case PKT_WELCOME:
        case PKT_SERVER_FULL:
        case PKT_SERVER_CLOSED:
        case PKT_RESERVED_44:
        case PKT_SPAWN:
        case PKT_REMOVE:
        case PKT_CHAT_RELAY:
        case PKT_PLAY_SOUND:
        case PKT_PING_REPLY:
            return true;
        default:
            return false;
    }
}

}  // namespace

WorldSnapshot::List WorldSnapshot::ListOf(uint32_t kind) const {
    List list;
    std::vector<const Entry*> ofKind;
    int64_t lastIndex = -1;
    for (const Entry& entry : entries) {
        if (entry.kind == kind) {
            ofKind.push_back(&entry);
            if (entry.state) {
                lastIndex = std::max<int64_t>(lastIndex, entry.state->index);
            }
        }
    }
    if (ofKind.empty()) {
        list.whole = true;
        return list;
    }
    if (lastIndex < 0) {
        return list;
    }
    list.places.resize(static_cast<size_t>(lastIndex) + 1);
    // Spawns whose states were lost stand between two placed objects; they take the places
    // between only when they fill them exactly, since whole objects may have been lost as well.
    int64_t previous = -1;
    std::vector<const SpawnBody*> run;
    for (const Entry* entry : ofKind) {
        if (!entry->state) {
            run.push_back(&*entry->spawn);
            continue;
        }
        const auto index = static_cast<int64_t>(entry->state->index);
        Place& place = list.places[static_cast<size_t>(index)];
        place.state = &*entry->state;
        place.spawn = entry->spawn ? &*entry->spawn : nullptr;
        if (static_cast<int64_t>(run.size()) == index - previous - 1) {
            for (size_t k = 0; k < run.size(); ++k) {
                list.places[static_cast<size_t>(previous + 1) + k].spawn = run[k];
            }
        }
        run.clear();
        previous = index;
    }
    // Spawns after the last placed object stand at places the answer does not name.
    list.whole = lastMarked[kind] && run.empty();
    return list;
}

WorldAnswerCollector::Outcome WorldAnswerCollector::Look(const Packet& packet, double now) {
    Outcome outcome;
    SpawnBody spawn;
    StateBody state;
    const bool isSpawn = packet.type == PKT_OBJECT_SPAWN && ReadSpawnBody(packet, spawn);
    const bool isState = packet.type == PKT_STATE && ReadStateBody(packet, state);
    if (held) {
        if (isState && mode == Mode::IDLE && Pairs(*heldSpawn, state)) {
            // The held spawn was the first object of an answer whose opening was lost.
            Open(Mode::DISCARDING, now);
            TakeSpawn(*heldSpawn);
            TakeState(state, packet.id);
            held.reset();
            heldSpawn.reset();
            outcome.taken = true;
            return outcome;
        }
        outcome.released = std::move(held);
        held.reset();
        heldSpawn.reset();
    }
    switch (packet.type) {
        case PKT_READY_ACK:
            if (IsEmptyBody(packet)) {
                Open(Mode::COLLECTING, now);
                outcome.taken = true;
            }
            break;
        case PKT_ENTER_GAME:
            if (IsEmptyBody(packet)) {
                if (mode == Mode::COLLECTING) {
                    outcome.completed = std::move(snapshot);
                }
                EndAnswer();
            }
            break;
        case PKT_OBJECT_SPAWN:
            if (!isSpawn) {
                break;
            }
            // A queued spawn (the flush writes the slot into it) is never part of an answer.
            if (packet.id < 0 && mode != Mode::IDLE && TakeSpawn(spawn)) {
                outcome.taken = true;
                break;
            }
            EndAnswer();
            if (packet.id < 0) {
                held = packet;
                heldSpawn = spawn;
                heldSince = now;
                outcome.taken = true;
            }
            break;
        case PKT_STATE:
            if (!isState || mode == Mode::IDLE) {
                break;
            }
            if (TakeState(state, packet.id)) {
                outcome.taken = true;
            } else {
                EndAnswer();
            }
            break;
        default:
            if (EndsAnswer(packet.type)) {
                EndAnswer();
            }
            break;
    }
    return outcome;
}

std::optional<Packet> WorldAnswerCollector::Expire(double now) {
    if (mode != Mode::IDLE && now - openedAt >= ANSWER_TIME_LIMIT) {
        EndAnswer();
    }
    if (!held || now - heldSince < HOLD_LIMIT) {
        return std::nullopt;
    }
    std::optional<Packet> released = std::move(held);
    held.reset();
    heldSpawn.reset();
    return released;
}

void WorldAnswerCollector::Clear() {
    EndAnswer();
    held.reset();
    heldSpawn.reset();
}

void WorldAnswerCollector::Open(Mode opened, double now) {
    EndAnswer();
    mode = opened;
    openedAt = now;
}

void WorldAnswerCollector::EndAnswer() {
    mode = Mode::IDLE;
    snapshot = WorldSnapshot{};
    lastState.reset();
    lastStateRepeated = false;
    lastKind = 0;
    unpaired.reset();
}

bool WorldAnswerCollector::TakeSpawn(const SpawnBody& spawn) {
    if (spawn.kind < lastKind || snapshot.entries.size() >= MAX_ENTRIES) {
        return false;
    }
    lastKind = spawn.kind;
    unpaired = spawn;
    if (mode == Mode::COLLECTING) {
        snapshot.entries.push_back({spawn.kind, spawn, std::nullopt});
    }
    return true;
}

bool WorldAnswerCollector::TakeState(const StateBody& state, int32_t slot) {
    if (state.index > MAX_INDEX || snapshot.entries.size() >= MAX_ENTRIES) {
        return false;
    }
    const Key key{state.kind, static_cast<int64_t>(state.index)};
    const bool follows =
        !lastState || lastState->kind < key.kind || (lastState->kind == key.kind && lastState->index < key.index);
    const bool collecting = mode == Mode::COLLECTING;
    if (unpaired && follows && Pairs(*unpaired, state)) {
        if (collecting) {
            snapshot.entries.back().state = state;
        }
    } else if (!unpaired && lastState && !lastStateRepeated && lastState->kind == key.kind &&
               lastState->index == key.index) {
        // The last object of its list, named again.
        lastStateRepeated = true;
        if (collecting) {
            snapshot.lastMarked[key.kind] = true;
        }
        return true;
    } else if (follows && key.kind >= lastKind) {
        // Its spawn was lost; the state still tells that an object stands at the index.
        if (collecting) {
            snapshot.entries.push_back({key.kind, std::nullopt, state});
        }
    } else {
        return false;
    }
    lastState = key;
    lastStateRepeated = false;
    lastKind = key.kind;
    unpaired.reset();
    if (collecting) {
        snapshot.slot = slot;
    }
    return true;
}
