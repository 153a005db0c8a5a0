#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Math/Math.h"

// What tells two replicas of one kind apart to the eye: the spawn name and the tint that the
// spawn's pitch gives.
struct ReplicaLook {
    std::string name;
    Color color = 0;

    bool operator==(const ReplicaLook&) const = default;
};

// Where a place of a rebuilt list comes from: a replica the client holds (its index in the
// list), a place the server's world names (its index there), or both when the held replica is
// kept at that place.
struct ReplicaSource {
    int held = -1;
    int place = -1;
};

// The most cells the alignment's table may have (places + 1 times held replicas + 1).
constexpr size_t MAX_ALIGNMENT_CELLS = size_t{1} << 22;

// Lines up the replicas a client holds of one kind with the places of the server's list of
// that kind, in order, keeping as many held replicas as it can: a held replica is kept at a
// place whose object looks like it, or at a place whose object the server's world does not tell
// (no look); every other held replica goes and every other place is made anew. Both lists only
// ever grow at their ends and close gaps, so what is in both stands in the same order. When the
// places are not the whole list, held replicas after the last place stay after it. The sources
// of the rebuilt list in its order; empty when none fits (a place whose object is not told and no
// held replica left for it) or the table would pass MAX_ALIGNMENT_CELLS.
std::optional<std::vector<ReplicaSource>> AlignReplicas(const std::vector<ReplicaLook>& held,
                                                        const std::vector<std::optional<ReplicaLook>>& places,
                                                        bool whole);

// Whether the sources keep every held replica of a list of that many at its own place and make
// none.
bool KeepsEverything(const std::vector<ReplicaSource>& sources, size_t heldCount);
