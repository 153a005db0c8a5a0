#include "Network/ReplicaAlignment.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// The steps of an alignment, each costing what it changes: a held replica kept (nothing), one
// that goes (one), a place made anew (one).
enum class Step : uint8_t { NONE, KEEP, REMOVE, MAKE };

constexpr int32_t UNREACHABLE = std::numeric_limits<int32_t>::max() / 2;

}  // namespace

std::optional<std::vector<ReplicaSource>> AlignReplicas(const std::vector<ReplicaLook>& held,
                                                        const std::vector<std::optional<ReplicaLook>>& places,
                                                        bool whole) {
    const size_t n = places.size();
    const size_t m = held.size();
    if ((n + 1) > MAX_ALIGNMENT_CELLS / (m + 1)) {
        return std::nullopt;
    }
    // cost[i][j]: the fewest changes that make the first i places of the first j held replicas;
    // two rows of it at a time, and the step taken into every cell.
    const size_t width = m + 1;
    std::vector<int32_t> previousRow(width, UNREACHABLE);
    std::vector<int32_t> row(width, UNREACHABLE);
    std::vector<Step> steps((n + 1) * width, Step::NONE);
    std::vector<int32_t> lastRow;
    for (size_t i = 0; i <= n; ++i) {
        for (size_t j = 0; j <= m; ++j) {
            int32_t best = i == 0 && j == 0 ? 0 : UNREACHABLE;
            Step step = Step::NONE;
            // Keeping is tried first, so that it wins a tie.
            if (i > 0 && j > 0 && previousRow[j - 1] < UNREACHABLE &&
                (!places[i - 1] || *places[i - 1] == held[j - 1]) && previousRow[j - 1] < best) {
                best = previousRow[j - 1];
                step = Step::KEEP;
            }
            if (j > 0 && row[j - 1] < UNREACHABLE && row[j - 1] + 1 < best) {
                best = row[j - 1] + 1;
                step = Step::REMOVE;
            }
            if (i > 0 && places[i - 1] && previousRow[j] < UNREACHABLE && previousRow[j] + 1 < best) {
                best = previousRow[j] + 1;
                step = Step::MAKE;
            }
            row[j] = best;
            steps[i * width + j] = step;
        }
        if (i == n) {
            lastRow = row;
        }
        std::swap(previousRow, row);
        std::fill(row.begin(), row.end(), UNREACHABLE);
    }
    // Where the places end among the held replicas: at the end of the list when it is whole;
    // otherwise where it costs least, and of those as far on as possible, the rest kept after it.
    size_t end = m;
    if (!whole) {
        for (size_t j = 0; j <= m; ++j) {
            if (lastRow[j] <= lastRow[end]) {
                end = j;
            }
        }
    }
    if (lastRow[end] >= UNREACHABLE) {
        return std::nullopt;
    }
    std::vector<ReplicaSource> sources;
    size_t i = n;
    size_t j = end;
    while (i > 0 || j > 0) {
        switch (steps[i * width + j]) {
            case Step::KEEP:
                sources.push_back({static_cast<int>(j - 1), static_cast<int>(i - 1)});
                --i;
                --j;
                break;
            case Step::REMOVE:
                --j;
                break;
            case Step::MAKE:
                sources.push_back({-1, static_cast<int>(i - 1)});
                --i;
                break;
            case Step::NONE:
                return std::nullopt;
        }
    }
    std::reverse(sources.begin(), sources.end());
    for (size_t kept = end; kept < m; ++kept) {
        sources.push_back({static_cast<int>(kept), -1});
    }
    return sources;
}

bool KeepsEverything(const std::vector<ReplicaSource>& sources, size_t heldCount) {
    if (sources.size() != heldCount) {
        return false;
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i].held != static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}
