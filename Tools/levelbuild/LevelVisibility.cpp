// Which clusters can see which: one cluster per space, and cluster c is potentially visible
// from cluster r when a straight line through open space joins a point of space r to a point
// of space c. The points tried are a grid inside each space and a grid over each opening it
// shares with another space, through which every line leaving the space must pass.

#include <algorithm>

#include "LevelCompiler.h"

namespace LevelBuild {

namespace {

constexpr int INTERIOR_STEPS[3] = {3, 3, 2};
constexpr int OPENING_STEPS = 4;

// Points spread over the closed box lo..hi: steps per axis, a single point on a flat axis.
void AddGrid(const Point& lo, const Point& hi, const int (&steps)[3], std::vector<Point>& points) {
    int counts[3];
    for (int axis = 0; axis < 3; ++axis) {
        counts[axis] = hi[axis] > lo[axis] ? steps[axis] : 1;
    }
    for (int i = 0; i < counts[0]; ++i) {
        for (int j = 0; j < counts[1]; ++j) {
            for (int k = 0; k < counts[2]; ++k) {
                const int index[3] = {i, j, k};
                Point p;
                for (int axis = 0; axis < 3; ++axis) {
                    // Odd fractions keep the points off the exact edges, where lines graze corners.
                    const double fraction = (index[axis] + 0.5) / counts[axis];
                    p[axis] = lo[axis] + (hi[axis] - lo[axis]) * (counts[axis] > 1 ? fraction : 0.0);
                }
                points.push_back(p);
            }
        }
    }
}

}  // namespace

void LevelCompiler::BuildVisibility(CompiledLevel& out) const {
    const size_t count = level.spaces.size();
    std::vector<std::vector<Point>> samples(count);
    for (size_t s = 0; s < count; ++s) {
        const Space& space = level.spaces[s];
        const Point lo{static_cast<double>(space.min[0]), static_cast<double>(space.min[1]),
                       static_cast<double>(space.min[2])};
        const Point hi{static_cast<double>(space.max[0]), static_cast<double>(space.max[1]),
                       static_cast<double>(space.max[2])};
        AddGrid(lo, hi, INTERIOR_STEPS, samples[s]);
        for (size_t o = 0; o < count; ++o) {
            if (o == s) {
                continue;
            }
            const Space& other = level.spaces[o];
            Point openingLo;
            Point openingHi;
            int open = 0;
            bool touches = true;
            for (size_t axis = 0; axis < 3; ++axis) {
                const double low = std::max(space.min[axis], other.min[axis]);
                const double high = std::min(space.max[axis], other.max[axis]);
                touches = touches && low <= high;
                open += high > low ? 1 : 0;
                openingLo[static_cast<int>(axis)] = low;
                openingHi[static_cast<int>(axis)] = high;
            }
            // Spaces meeting over an area (or overlapping) have an opening between them.
            if (touches && open >= 2) {
                const int steps[3] = {OPENING_STEPS, OPENING_STEPS, OPENING_STEPS};
                AddGrid(openingLo, openingHi, steps, samples[s]);
            }
        }
    }

    out.clusterCount = static_cast<int32_t>(count);
    out.visibility.assign(count * count, 0);
    for (size_t r = 0; r < count; ++r) {
        out.visibility[r * count + r] = 1;
        for (size_t c = r + 1; c < count; ++c) {
            bool seen = false;
            for (size_t a = 0; a < samples[r].size() && !seen; ++a) {
                for (size_t b = 0; b < samples[c].size() && !seen; ++b) {
                    seen = grid.SegmentInAir(samples[r][a], samples[c][b]);
                }
            }
            out.visibility[r * count + c] = seen ? 1 : 0;
            out.visibility[c * count + r] = seen ? 1 : 0;
        }
    }
}

}  // namespace LevelBuild
