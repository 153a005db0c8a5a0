// The client's reading of the answers to its ready request, as the router hands it the server's
// packets in arrival order, loss and all.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Network/PacketBody.h"
#include "Network/WorldSnapshot.h"

namespace {

// An object is known below by its position in WORLD. Its index within its kind is not stored here;
// Answer() counts it from the order of the entries.
struct Object {
    uint32_t kind;
    std::string name;
};

// Two players, no enemy, three level objects, one projectile.
const std::vector<Object> WORLD = {
    {0, "Alia"}, {0, "Own"}, {2, "Torch"}, {2, "Vase1"}, {2, "Torch"}, {3, "Projectile"},
};
// Every state packet of the answer carries this slot, and the finished snapshot must report it.
// The answer's opening, spawns and end are built with -1 instead.
constexpr int32_t SLOT = 1;

// Each object gets an x of its own (object 2 stands at 200.3, object 4 at 400.3), which tells the
// two torches apart although kind and name are equal. A spawn and its state agree on the position
// because both take it from here.
Vector3 PositionOf(size_t object) {
    return {100.0f * static_cast<float>(object) + 0.3f, 20.0f, -7.0f};
}

SpawnBody SpawnOf(size_t object) {
    return {WORLD[object].kind, PositionOf(object), WORLD[object].name, 0.25f};
}

// The index is the caller's to choose, so a test can give an object a place that WORLD does not.
StateBody StateOf(size_t object, uint32_t index) {
    StateBody state;
    state.kind = WORLD[object].kind;
    state.index = index;
    state.position = PositionOf(object);
    state.animation = "Nothing";
    return state;
}

// The answer as the server sends it: the opening, every object's spawn and state (the last of a
// list named twice), the end.
std::vector<Packet> Answer() {
    std::vector<Packet> packets = {BuildPacket(PKT_READY_ACK, -1)};
    uint32_t index = 0;
    for (size_t i = 0; i < WORLD.size(); ++i) {
        // Kinds 0, 0, 2, 2, 2, 3 give the indices 0, 1, 0, 1, 2, 0. This holds only while objects
        // of one kind stand next to each other in WORLD.
        index = i > 0 && WORLD[i - 1].kind == WORLD[i].kind ? index + 1 : 0;
        packets.push_back(BuildSpawnPacket(PKT_OBJECT_SPAWN, -1, SpawnOf(i)).value());
        const Packet state = BuildStatePacket(SLOT, StateOf(i, index)).value();
        packets.push_back(state);
        // True for objects 1, 4 and 5, the last of their kinds. The repeated state is what tells
        // the collector where a list ends; with one naming alone the list is not reported whole.
        // The size check comes first so that nothing past WORLD's end is read.
        if (i + 1 == WORLD.size() || WORLD[i + 1].kind != WORLD[i].kind) {
            packets.push_back(state);
        }
    }
    packets.push_back(BuildPacket(PKT_ENTER_GAME, -1));
    return packets;
}

// Positions in the answer: the opening; Alia's spawn and state (1, 2); Own's spawn and its state
// twice (3 to 5); the first torch (6, 7), the vase (8, 9), the last torch (10 to 12); the
// projectile (13 to 15); the end.
constexpr size_t OPENING = 0;
// Counted by hand: one opening, six spawns, six states, three repeats and one end make 17 packets,
// 0 to 16. A change to WORLD or Answer() shifts these positions, and the loss cases would then
// drop other packets than their names say.
constexpr size_t FIRST_TORCH_STATE = 7;
constexpr size_t VASE_SPAWN = 8;
constexpr size_t VASE_STATE = 9;
constexpr size_t LAST_TORCH_SPAWN = 10;
constexpr size_t LAST_TORCH_STATE = 11;
// The same packet as the one before it, so either can name the torch, but both must arrive for the
// list's end to be known.
constexpr size_t LAST_TORCH_MARK = 12;
constexpr size_t END = 16;

// The positions in notTaken count the packets actually fed, not those of the full answer: each
// dropped packet moves the later ones down by one.
struct Seen {
    std::optional<WorldSnapshot> world;
    std::vector<uint32_t> released;
    std::vector<size_t> notTaken;
};

// Hands the packets (those at the dropped positions left out) to a collector, then what follows
// the answer; records what it gives back.
Seen Feed(const std::set<size_t>& dropped, const std::vector<Packet>& after = {}) {
    WorldAnswerCollector collector;
    Seen seen;
    std::vector<Packet> packets;
    const std::vector<Packet> answer = Answer();
    for (size_t i = 0; i < answer.size(); ++i) {
        if (dropped.count(i) == 0) {
            packets.push_back(answer[i]);
        }
    }
    packets.insert(packets.end(), after.begin(), after.end());
    for (size_t i = 0; i < packets.size(); ++i) {
        // The clock stands still at 0.0, so whatever ends an answer here is a packet and not a
        // time limit.
        WorldAnswerCollector::Outcome outcome = collector.Look(packets[i], 0.0);
        if (outcome.completed) {
            EXPECT_FALSE(seen.world.has_value());
            seen.world = std::move(outcome.completed);
        }
        // Checked apart from taken, since one call can give back a spawn held earlier and also
        // leave the current packet to act.
        if (outcome.released) {
            seen.released.push_back(outcome.released->type);
        }
        if (!outcome.taken) {
            seen.notTaken.push_back(i);
        }
    }
    return seen;
}

// The names of a list's places, "?" for a place whose object is not told.
std::vector<std::string> Names(const WorldSnapshot::List& list) {
    std::vector<std::string> names;
    for (const WorldSnapshot::Place& place : list.places) {
        // A place can exist without a spawn: its state came alone, or a higher index in the list
        // shows that something lies there.
        names.push_back(place.spawn != nullptr ? place.spawn->name : "?");
    }
    return names;
}

TEST(WorldAnswer, TheAnswerIsLaidOutAsTheseTestsCountIt) {
    const std::vector<Packet> answer = Answer();
    // Fatal on a mismatch, because the checks below index up to END.
    ASSERT_EQ(END + 1, answer.size());
    EXPECT_EQ(PKT_READY_ACK, answer[OPENING].type);
    EXPECT_EQ(PKT_OBJECT_SPAWN, answer[3].type);
    EXPECT_EQ(PKT_STATE, answer[5].type);
    EXPECT_EQ(PKT_STATE, answer[FIRST_TORCH_STATE].type);
    EXPECT_EQ(PKT_OBJECT_SPAWN, answer[VASE_SPAWN].type);
    EXPECT_EQ(PKT_STATE, answer[LAST_TORCH_MARK].type);
    EXPECT_EQ(PKT_ENTER_GAME, answer[END].type);
}

TEST(WorldAnswer, AWholeAnswerGivesEveryListWholeAndTheSlot) {
    const Seen seen = Feed({});
    ASSERT_TRUE(seen.world.has_value());
    EXPECT_EQ(SLOT, seen.world->slot);
    EXPECT_EQ((std::vector<size_t>{END}), seen.notTaken) << "only the end acts as well";
    const WorldSnapshot::List players = seen.world->ListOf(0);
    EXPECT_TRUE(players.whole);
    EXPECT_EQ((std::vector<std::string>{"Alia", "Own"}), Names(players));
    const WorldSnapshot::List objects = seen.world->ListOf(2);
    EXPECT_TRUE(objects.whole);
    EXPECT_EQ((std::vector<std::string>{"Torch", "Vase1", "Torch"}), Names(objects));
    // Both torches bear the same name, so the index is what shows that the last one's state lies
    // at place 2.
    EXPECT_EQ(2u, objects.places[2].state->index);
    EXPECT_TRUE(seen.world->ListOf(3).whole);
    // A list of which nothing came is empty.
    EXPECT_TRUE(seen.world->ListOf(1).whole);
    EXPECT_TRUE(seen.world->ListOf(1).places.empty());
    EXPECT_TRUE(seen.released.empty());
}

// What the answer still tells of the level objects after a loss.
struct LossCase {
    const char* name;
    std::set<size_t> dropped;
    std::vector<std::string> levelObjects;
    // Whether the list's end is known, not whether each place is told: a list with a "?" in it can
    // still be whole.
    bool whole;
};

// A spawn carries no index, so one without its state is placed only if a single place is free for
// it. With the vase's state lost, places 0 and 2 are named and the vase must be 1. With packets 7
// to 9 lost, only place 2 is named, and the first torch's spawn could belong to 0 or 1, so both
// stay "?".
const LossCase LOSS_CASES[] = {
    {"a spawn: its state still names the place", {VASE_SPAWN}, {"Torch", "?", "Torch"}, true},
    {"a state: the spawn fills the one place between", {VASE_STATE}, {"Torch", "Vase1", "Torch"}, true},
    {"a whole object: its place between the others", {VASE_SPAWN, VASE_STATE}, {"Torch", "?", "Torch"}, true},
    {"the last object's second naming: the end is not known", {LAST_TORCH_MARK}, {"Torch", "Vase1", "Torch"}, false},
    {"the last object's spawn and first naming", {LAST_TORCH_SPAWN, LAST_TORCH_STATE}, {"Torch", "Vase1", "?"}, false},
    {"the last object whole: the list seems shorter, but its end is not known",
     {LAST_TORCH_SPAWN, LAST_TORCH_STATE, LAST_TORCH_MARK},
     {"Torch", "Vase1"},
     false},
    {"the vase's state and the last torch's first naming: the second one names it",
     {VASE_STATE, LAST_TORCH_STATE},
     {"Torch", "Vase1", "Torch"},
     false},
    {"a state and a whole object before the next named one: the spawn cannot be placed",
     {FIRST_TORCH_STATE, VASE_SPAWN, VASE_STATE},
     {"?", "?", "Torch"},
     true},
};

TEST(WorldAnswer, ALossLeavesTheListsAsFarAsTheRestTellsThem) {
    for (const LossCase& loss : LOSS_CASES) {
        const Seen seen = Feed(loss.dropped);
        ASSERT_TRUE(seen.world.has_value()) << loss.name;
        const WorldSnapshot::List objects = seen.world->ListOf(2);
        EXPECT_EQ(loss.levelObjects, Names(objects)) << loss.name;
        EXPECT_EQ(loss.whole, objects.whole) << loss.name;
        // A loss among the level objects must not touch another kind's list.
        EXPECT_EQ((std::vector<std::string>{"Alia", "Own"}), Names(seen.world->ListOf(0))) << loss.name;
        EXPECT_TRUE(seen.released.empty()) << loss.name;
    }
}

TEST(WorldAnswer, AnAnswerWithoutItsOpeningIsDroppedWholeAndNoneOfItActs) {
    const Seen seen = Feed({OPENING});
    EXPECT_FALSE(seen.world.has_value());
    EXPECT_TRUE(seen.released.empty()) << "its first spawn is not taken for a joining player";
    // Of all its packets only the end acts, as it always does.
    EXPECT_EQ((std::vector<size_t>{END - 1}), seen.notTaken);
}

TEST(WorldAnswer, AnAnswerWithoutItsEndIsDroppedAtTheNextTicksStates) {
    StateBody flushed = StateOf(0, 0);
    // Only the position now differs from the state the answer itself carried for Alia; kind, index
    // and slot are the same.
    flushed.position = Vector3(1.0f, 2.0f, 3.0f);
    // With the end dropped, the added state takes its position, 16.
    const Seen seen = Feed({END}, {BuildStatePacket(SLOT, flushed).value()});
    EXPECT_FALSE(seen.world.has_value());
    // The state after it is not part of it.
    EXPECT_EQ((std::vector<size_t>{END}), seen.notTaken);
}

TEST(WorldAnswer, WhatTheServerSendsBesideAnAnswerEndsAnOpenOneUnapplied) {
    // Object 3 is the vase, whose spawn is due next in the answer below. This one is addressed to
    // the slot instead of -1, and that alone sets it apart.
    const Packet queuedSpawn = BuildSpawnPacket(PKT_OBJECT_SPAWN, SLOT, SpawnOf(3)).value();
    const Packet sound = BuildTextPacket(PKT_PLAY_SOUND, SLOT, "HIT").value();
    const Packet removal = BuildRemovalPacket(SLOT, RemovalBody{3, 0});
    // Each of these closes the answer, so each needs a collector of its own.
    for (const Packet& beside : {queuedSpawn, sound, removal}) {
        WorldAnswerCollector collector;
        const std::vector<Packet> answer = Answer();
        for (size_t i = 0; i < VASE_SPAWN; ++i) {
            EXPECT_TRUE(collector.Look(answer[i], 0.0).taken) << beside.type << " " << i;
        }
        EXPECT_FALSE(collector.Look(beside, 0.0).taken) << beside.type;
        EXPECT_FALSE(collector.IsCollecting()) << beside.type;
    }
    // A LAN announcement comes through another socket at any time.
    WorldAnswerCollector collector;
    const std::vector<Packet> answer = Answer();
    collector.Look(answer[OPENING], 0.0);
    ServerInfoBody info;
    info.text = "Other-vask2";
    EXPECT_FALSE(collector.Look(BuildServerInfoPacket(PKT_LAN_ANNOUNCE, -1, info).value(), 0.0).taken);
    EXPECT_TRUE(collector.IsCollecting());
}

TEST(WorldAnswer, AJoiningPlayersSpawnWaitsForTheNextPacketOrItsTimeAndThenActs) {
    WorldAnswerCollector collector;
    const Packet joiner = BuildSpawnPacket(PKT_OBJECT_SPAWN, -1, SpawnOf(0)).value();
    EXPECT_TRUE(collector.Look(joiner, 10.0).taken);
    EXPECT_TRUE(collector.IsHolding());
    // The next tick's first state is another object's.
    StateBody flushed = StateOf(0, 0);
    // Kind and index are still the joiner's, so the position must be what shows that this state
    // does not belong to the held spawn.
    flushed.position = Vector3(5.0f, 5.0f, 5.0f);
    const WorldAnswerCollector::Outcome next = collector.Look(BuildStatePacket(SLOT, flushed).value(), 10.01);
    ASSERT_TRUE(next.released.has_value());
    // Comparing the serialized bytes shows that the held spawn comes back unaltered, addressee
    // included.
    EXPECT_EQ(Packet::Serialize(joiner), Packet::Serialize(*next.released));
    EXPECT_FALSE(next.taken);

    EXPECT_TRUE(collector.Look(joiner, 20.0).taken);
    EXPECT_FALSE(collector.Expire(20.0 + WorldAnswerCollector::HOLD_LIMIT / 2).has_value());
    // The hold ends at the limit itself, not only beyond it.
    const std::optional<Packet> late = collector.Expire(20.0 + WorldAnswerCollector::HOLD_LIMIT);
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(PKT_OBJECT_SPAWN, late->type);
    EXPECT_FALSE(collector.IsHolding());
}

TEST(WorldAnswer, AnAnswerOpenTooLongIsDroppedAndItsEndCompletesNothing) {
    WorldAnswerCollector collector;
    const std::vector<Packet> answer = Answer();
    // Everything but the end is fed, so the answer is still open when its time runs out.
    for (size_t i = 0; i < END; ++i) {
        collector.Look(answer[i], 1.0);
    }
    collector.Expire(1.0 + WorldAnswerCollector::ANSWER_TIME_LIMIT);
    EXPECT_FALSE(collector.IsCollecting());
    EXPECT_FALSE(collector.Look(answer[END], 2.5).completed.has_value());
}

TEST(WorldAnswer, ASecondOpeningStartsTheAnswerAfresh) {
    WorldAnswerCollector collector;
    const std::vector<Packet> answer = Answer();
    for (size_t i = 0; i < VASE_SPAWN; ++i) {
        collector.Look(answer[i], 0.0);
    }
    std::optional<WorldSnapshot> world;
    for (const Packet& packet : answer) {
        WorldAnswerCollector::Outcome outcome = collector.Look(packet, 0.0);
        if (outcome.completed) {
            world = std::move(outcome.completed);
        }
    }
    ASSERT_TRUE(world.has_value());
    // Six entries: neither the three objects read before the second opening nor the repeated
    // states add any.
    EXPECT_EQ(WORLD.size(), world->entries.size());
}

TEST(WorldAnswer, AnIndexNoGamesListReachesEndsTheAnswerUnapplied) {
    WorldAnswerCollector collector;
    const std::vector<Packet> answer = Answer();
    for (size_t i = 0; i < VASE_SPAWN; ++i) {
        collector.Look(answer[i], 0.0);
    }
    // Object 5 is the projectile, one index beyond the highest the collector accepts.
    StateBody far = StateOf(5, WorldAnswerCollector::MAX_INDEX + 1);
    EXPECT_FALSE(collector.Look(BuildStatePacket(SLOT, far).value(), 0.0).taken);
    EXPECT_FALSE(collector.IsCollecting());
    // The highest index that fits is taken, and its list reaches it.
    Seen seen;
    // The same collector goes on: the refused state closed its answer, and the opening at position
    // 0 starts a new one.
    for (size_t i = 0; i < answer.size(); ++i) {
        if (i == END) {
            // Slipped in just before the end, after the projectile's own index 0 was named twice.
            far.index = WorldAnswerCollector::MAX_INDEX;
            EXPECT_TRUE(collector.Look(BuildStatePacket(SLOT, far).value(), 0.0).taken);
        }
        WorldAnswerCollector::Outcome outcome = collector.Look(answer[i], 0.0);
        if (outcome.completed) {
            seen.world = std::move(outcome.completed);
        }
    }
    ASSERT_TRUE(seen.world.has_value());
    // Indices 0 to MAX_INDEX make MAX_INDEX + 1 places, though only the first and the last were
    // named. The widening to size_t comes before the addition, so the sum is not made in a
    // narrower type.
    EXPECT_EQ(size_t{WorldAnswerCollector::MAX_INDEX} + 1, seen.world->ListOf(3).places.size());
}

}  // namespace
