#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "Network/Packet.h"
#include "Network/PacketBody.h"

// The world as the answer to a ready request tells it: between its opening (41) and its end (43)
// the server sends every object, list by list in index order, as its spawn (42) followed by its
// state (47), which names its index; the last object of a list sends its state twice. What of it
// came is what the client holds here, loss and all.
struct WorldSnapshot {
    // One object of the answer: its spawn, the state that followed it, or both (the other was
    // lost).
    struct Entry {
        uint32_t kind = 0;
        std::optional<SpawnBody> spawn;
        std::optional<StateBody> state;
    };

    // A place of a list as far as the answer tells it; an object whose spawn was lost is known
    // to stand there, but not what it is (no spawn).
    struct Place {
        const SpawnBody* spawn = nullptr;
        const StateBody* state = nullptr;
    };

    // One kind's list: its first places (every place up to the last index the answer named),
    // and whether it is the whole list. A list of which nothing came is taken as empty and whole.
    struct List {
        std::vector<Place> places;
        bool whole = false;
    };

    // What the answer says of one kind's list; the places point into the snapshot.
    List ListOf(uint32_t kind) const;

    // In the order they came: kind by kind, index by index.
    std::vector<Entry> entries;
    // Whether the last object of the kind's list was named twice.
    std::array<bool, OBJECT_KIND_COUNT> lastMarked{};
    // The header id the answer's states carried: the client's slot when the server sent it; -1
    // when no state came.
    int32_t slot = -1;
};

// Picks the answers to ready requests out of the server's packets as the client's router takes
// them in arrival order, and hands over each answer whose opening and end both came. A packet
// that cannot belong to an open answer (anything else the server sends a client in a game, a
// state that does not follow the answer's order, a queued spawn) ends it unapplied, as does an
// answer open for longer than ANSWER_TIME_LIMIT. A spawn with header id -1 outside an answer is
// held until the next packet: when that is its state, the spawn opened an answer whose opening
// was lost, and the rest of that answer is dropped; otherwise (a joining player sent straight to
// the others) it is handed back to be acted on before that packet, or once it has waited
// HOLD_LIMIT.
class WorldAnswerCollector {
public:
    static constexpr double HOLD_LIMIT = 0.1;
    static constexpr double ANSWER_TIME_LIMIT = 1.0;
    // An answer names no index beyond this in a list and holds no more objects than this in
    // all; one that would is no answer of a game's server, and ends unapplied.
    static constexpr uint32_t MAX_INDEX = (1u << 16) - 1;
    static constexpr size_t MAX_ENTRIES = size_t{4} << 16;

    struct Outcome {
        // The packet belongs to an answer: nothing else acts on it.
        bool taken = false;
        // A held spawn that belongs to no answer: to be acted on before the packet.
        std::optional<Packet> released;
        // The answer the packet ended: to be applied before the packet is acted on.
        std::optional<WorldSnapshot> completed;
    };

    // Looks at the next server packet, received at the time (in seconds).
    Outcome Look(const Packet& packet, double now);
    // At the time: a held spawn whose wait is over; an answer left open too long is dropped.
    std::optional<Packet> Expire(double now);
    // Forgets the open answer and the held spawn.
    void Clear();

    bool IsCollecting() const { return mode != Mode::IDLE; }
    bool IsHolding() const { return held.has_value(); }

private:
    enum class Mode { IDLE, COLLECTING, DISCARDING };

    // An object's place in the answer's order: its kind, then its index.
    struct Key {
        uint32_t kind = 0;
        int64_t index = -1;
    };

    void Open(Mode opened, double now);
    void EndAnswer();
    // A spawn of an open answer; false when it breaks the answer's order.
    bool TakeSpawn(const SpawnBody& spawn);
    // A state of an open answer; false when it breaks the answer's order.
    bool TakeState(const StateBody& state, int32_t slot);

    Mode mode = Mode::IDLE;
    double openedAt = 0.0;
    WorldSnapshot snapshot;
    // The last state taken, and whether it has already come twice.
    std::optional<Key> lastState;
    bool lastStateRepeated = false;
    // The kind of the last object taken.
    uint32_t lastKind = 0;
    // The spawn just taken, until a state follows it.
    std::optional<SpawnBody> unpaired;
    std::optional<Packet> held;
    std::optional<SpawnBody> heldSpawn;
    double heldSince = 0.0;
};
