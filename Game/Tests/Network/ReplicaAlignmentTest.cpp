// Lining up the replicas a client holds with the server's list, keeping what is still right.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Network/ReplicaAlignment.h"

namespace {

// Differs from the 0xFFFFFFFF an unmarked name gets, so "Shot" and "Shot!" share a name and still
// count as two different looks.
constexpr Color RED = 0xFFFF0000;

// Looks by name; a name ending in "!" is tinted red, "?" is a place whose object is not told.
ReplicaLook Look(const std::string& name) {
    // The name must not be empty, since back() reads its last character. The mark is cut off:
    // "Shot!" gives the name "Shot" in red.
    return name.back() == '!' ? ReplicaLook{name.substr(0, name.size() - 1), RED} : ReplicaLook{name, 0xFFFFFFFF};
}

std::vector<ReplicaLook> Held(const std::vector<std::string>& names) {
    std::vector<ReplicaLook> looks;
    for (const std::string& name : names) {
        looks.push_back(Look(name));
    }
    return looks;
}

std::vector<std::optional<ReplicaLook>> Places(const std::vector<std::string>& names) {
    std::vector<std::optional<ReplicaLook>> looks;
    for (const std::string& name : names) {
        // "?" has to be caught before Look, which would take it for an object of that name.
        looks.push_back(name == "?" ? std::nullopt : std::optional<ReplicaLook>(Look(name)));
    }
    return looks;
}

// The rebuilt list written out: "k<i>" keeps held replica i, "m<p>" makes place p anew.
std::vector<std::string> Written(const std::vector<ReplicaSource>& sources) {
    std::vector<std::string> written;
    for (const ReplicaSource& source : sources) {
        // A source with a held index of 0 or more is written as kept, whatever its place; a
        // negative one means the replica must be made. The place of a kept replica is therefore
        // lost here, and the table test checks it separately.
        written.push_back(source.held >= 0 ? "k" + std::to_string(source.held) : "m" + std::to_string(source.place));
    }
    return written;
}

// One row: the names held, the names told, whether the told list is complete, and the expected
// result in the notation of Written. With A, B, C held and A, B told, a whole list gives k0, k1,
// while one not known to be whole gives k0, k1, k2.
struct AlignmentCase {
    const char* name;
    std::vector<std::string> held;
    std::vector<std::string> places;
    bool whole;
    std::vector<std::string> rebuilt;
};

const AlignmentCase CASES[] = {
    {"the same list keeps everything", {"A", "B", "C"}, {"A", "B", "C"}, true, {"k0", "k1", "k2"}},
    {"a lost removal: the departed goes, the rest keep their replicas",
     {"A", "B", "C", "D"},
     {"A", "C", "D"},
     true,
     {"k0", "k2", "k3"}},
    {"a lost spawn: it is made at its place", {"A", "C"}, {"A", "B", "C"}, true, {"k0", "m1", "k1"}},
    {"a lost spawn at the end", {"A", "B"}, {"A", "B", "C"}, true, {"k0", "k1", "m2"}},
    {"a lost removal at the end of a whole list", {"A", "B", "C"}, {"A", "B"}, true, {"k0", "k1"}},
    {"the end of a list not known to be whole keeps what follows",
     {"A", "B", "C"},
     {"A", "B"},
     false,
     {"k0", "k1", "k2"}},
    {"a departure before the end of a list not whole still goes", {"A", "X", "B"}, {"A", "B"}, false, {"k0", "k2"}},
    {"a place whose object is not told keeps the replica there",
     {"A", "B", "C"},
     {"A", "?", "C"},
     true,
     {"k0", "k1", "k2"}},
    {"the same name in another tint is another object", {"Shot", "Shot"}, {"Shot", "Shot!"}, true, {"k0", "m1"}},
    {"an empty whole list removes everything", {"A", "B"}, {}, true, {}},
    {"an empty list not known whole changes nothing", {"A", "B"}, {}, false, {"k0", "k1"}},
    {"nothing held: everything is made", {}, {"A", "B"}, true, {"m0", "m1"}},
};

TEST(ReplicaAlignment, KeepsWhatIsStillRightRemovesTheRestAndMakesWhatIsMissing) {
    for (const AlignmentCase& test : CASES) {
        const std::optional<std::vector<ReplicaSource>> sources =
            AlignReplicas(Held(test.held), Places(test.places), test.whole);
        // Must hold before the result is dereferenced below. A failure also ends the loop, so
        // later rows do not run.
        ASSERT_TRUE(sources.has_value()) << test.name;
        EXPECT_EQ(test.rebuilt, Written(*sources)) << test.name;
        // Every kept replica keeps the place it is lined up with.
        for (const ReplicaSource& source : *sources) {
            // Replicas made anew have no held look to compare, and a "?" tells none. The signs are
            // tested before the casts, because a negative index turned into size_t would read far
            // outside the list.
            if (source.held >= 0 && source.place >= 0 && test.places[static_cast<size_t>(source.place)] != "?") {
                EXPECT_EQ(Look(test.held[static_cast<size_t>(source.held)]),
                          Look(test.places[static_cast<size_t>(source.place)]))
                    << test.name;
            }
        }
    }
}

// The number passed to KeepsEverything is how many replicas were held. Both directions must fail:
// one source for two held replicas, and two sources for one.
TEST(ReplicaAlignment, OnlyTheSameListKeepsEverything) {
    const auto same = AlignReplicas(Held({"A", "B"}), Places({"A", "B"}), true);
    ASSERT_TRUE(same.has_value());
    EXPECT_TRUE(KeepsEverything(*same, 2));
    const auto shorter = AlignReplicas(Held({"A", "B"}), Places({"A"}), true);
    ASSERT_TRUE(shorter.has_value());
    EXPECT_FALSE(KeepsEverything(*shorter, 2));
    const auto longer = AlignReplicas(Held({"A"}), Places({"A", "B"}), true);
    ASSERT_TRUE(longer.has_value());
    EXPECT_FALSE(KeepsEverything(*longer, 1));
}

// Which of the three torches goes is left open: held indices 0 and 1, 0 and 2, or 1 and 2 would
// all pass. What counts is that both places keep a replica and that the held order is preserved.
TEST(ReplicaAlignment, OfAlikeObjectsOnlyAsManyAreKeptAndNoneIsMade) {
    const auto sources = AlignReplicas(Held({"Torch", "Torch", "Torch"}), Places({"Torch", "Torch"}), true);
    ASSERT_TRUE(sources.has_value());
    ASSERT_EQ(2u, sources->size());
    EXPECT_GE((*sources)[0].held, 0);
    EXPECT_GT((*sources)[1].held, (*sources)[0].held);
}

// A place not told gives nothing to build a replica from, so it needs a held one. Two such places
// with one replica held have no solution, and neither does one place with none held.
TEST(ReplicaAlignment, APlaceNotToldWithNoReplicaLeftForItCannotBeLinedUp) {
    EXPECT_FALSE(AlignReplicas(Held({"B"}), Places({"?", "?"}), true).has_value());
    EXPECT_FALSE(AlignReplicas(Held({}), Places({"?"}), false).has_value());
    // A told object can be made anew, so the held one takes the place not told.
    const auto sources = AlignReplicas(Held({"A"}), Places({"A", "?"}), true);
    ASSERT_TRUE(sources.has_value());
    EXPECT_EQ((std::vector<std::string>{"m0", "k0"}), Written(*sources));
}

// The work grows with held times places: 4096 by 4096 is 16,777,216 pairs and is refused, 1000 by
// 999 is 999,000 and is lined up. Refusal is an empty optional, the same answer as for a list that
// cannot be aligned.
TEST(ReplicaAlignment, ATableTooLargeIsNotBuilt) {
    const std::vector<ReplicaLook> held(4096, Look("Boulder"));
    const std::vector<std::optional<ReplicaLook>> places(4096, Look("Boulder"));
    EXPECT_FALSE(AlignReplicas(held, places, true).has_value());
    const std::vector<ReplicaLook> fewer(1000, Look("Boulder"));
    const auto sources = AlignReplicas(fewer, std::vector<std::optional<ReplicaLook>>(999, Look("Boulder")), true);
    ASSERT_TRUE(sources.has_value());
    EXPECT_EQ(999u, sources->size());
}

}  // namespace
