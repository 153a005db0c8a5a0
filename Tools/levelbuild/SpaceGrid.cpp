/*
 * Divides the region around the spaces into labelled cells and tells whether points and segments
 * stay inside the spaces. The constructor builds the grid lines first, because the cell counts and
 * labels derive from them. The point and segment tests work on the spaces themselves, not the
 * cells. The grid keeps a reference to the caller's list, which must outlive it.
 */
#include "SpaceGrid.h"

#include <algorithm>
#include <cmath>

namespace LevelBuild {

namespace {

constexpr double T_EPSILON = 1e-7;

// Rounds down for negative values too: -1 by 512 gives -1, where plain division gives 0.
int FloorDivide(int value, int divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

}  // namespace

double Dot(const Point& a, const Point& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Point Cross(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const Point& a) {
    return std::sqrt(Dot(a, a));
}

// The list must not be empty, since the bounds start from its first space.
SpaceGrid::SpaceGrid(const std::vector<Space>& spaces) : spaces(spaces) {
    for (size_t axis = 0; axis < 3; ++axis) {
        std::vector<int>& lines = coordinates[axis];
        int low = spaces.front().min[axis];
        int high = spaces.front().max[axis];
        for (const Space& space : spaces) {
            lines.push_back(space.min[axis]);
            lines.push_back(space.max[axis]);
            low = std::min(low, space.min[axis]);
            high = std::max(high, space.max[axis]);
        }
        lines.push_back(low - MARGIN);
        lines.push_back(high + MARGIN);
        // Adds the multiples strictly between the bounds: -600 to 600 gives -512, 0 and 512.
        for (int tile = FloorDivide(low, FACE_TILE) + 1; tile * FACE_TILE < high; ++tile) {
            lines.push_back(tile * FACE_TILE);
        }
        std::sort(lines.begin(), lines.end());
        // Duplicates would make cells of zero width; unique needs the sorted order.
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    }
    const int nx = GetCellCount(0);
    const int ny = GetCellCount(1);
    const int nz = GetCellCount(2);
    labels.assign(static_cast<size_t>(nx) * ny * nz, ROCK);
    for (int k = 0; k < nz; ++k) {
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                // No space boundary crosses a cell, so its centre decides for the whole cell.
                const Point centre{(GetCoordinate(0, i) + GetCoordinate(0, i + 1)) * 0.5,
                                   (GetCoordinate(1, j) + GetCoordinate(1, j + 1)) * 0.5,
                                   (GetCoordinate(2, k) + GetCoordinate(2, k + 1)) * 0.5};
                for (size_t s = 0; s < spaces.size(); ++s) {
                    const Space& space = spaces[s];
                    if (centre.x > space.min[0] && centre.x < space.max[0] && centre.y > space.min[1] &&
                        centre.y < space.max[1] && centre.z > space.min[2] && centre.z < space.max[2]) {
                        labels[(static_cast<size_t>(k) * ny + j) * nx + i] = static_cast<int>(s);
                        break;
                    }
                }
            }
        }
    }
}

int SpaceGrid::GetLabel(int i, int j, int k) const {
    const int nx = GetCellCount(0);
    const int ny = GetCellCount(1);
    const int nz = GetCellCount(2);
    // Callers may ask for neighbours beyond the grid's edge.
    if (i < 0 || j < 0 || k < 0 || i >= nx || j >= ny || k >= nz) {
        return ROCK;
    }
    return labels[(static_cast<size_t>(k) * ny + j) * nx + i];
}

bool SpaceGrid::PointInAir(const Point& p) const {
    for (const Space& space : spaces) {
        if (p.x >= space.min[0] && p.x <= space.max[0] && p.y >= space.min[1] && p.y <= space.max[1] &&
            p.z >= space.min[2] && p.z <= space.max[2]) {
            return true;
        }
    }
    return false;
}

bool SpaceGrid::SegmentInAir(const Point& a, const Point& b) const {
    // Each space covers one interval of the segment's parameter; the segment is open when the
    // intervals cover 0 to 1 without a gap.
    std::vector<std::pair<double, double>> covered;
    const Point d = b - a;
    for (const Space& space : spaces) {
        double enter = 0.0;
        double leave = 1.0;
        bool hits = true;
        for (int axis = 0; axis < 3 && hits; ++axis) {
            const double low = space.min[static_cast<size_t>(axis)];
            const double high = space.max[static_cast<size_t>(axis)];
            // Parallel to this pair of sides, the segment is between them throughout or not at
            // all, and dividing would be meaningless.
            if (std::fabs(d[axis]) < 1e-12) {
                hits = a[axis] >= low && a[axis] <= high;
                continue;
            }
            double t0 = (low - a[axis]) / d[axis];
            double t1 = (high - a[axis]) / d[axis];
            // A segment running towards lower coordinates meets the high side first.
            if (t0 > t1) {
                std::swap(t0, t1);
            }
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
            hits = enter <= leave + T_EPSILON;
        }
        if (hits) {
            covered.emplace_back(enter, leave);
        }
    }
    std::sort(covered.begin(), covered.end());
    double reach = 0.0;
    for (const auto& [enter, leave] : covered) {
        // Sorted by entry, nothing later can fill this gap: 0 to 0.4 and 0.5 to 1 fail, while 0 to
        // 0.4 and 0.4 to 1 join.
        if (enter > reach + T_EPSILON) {
            return false;
        }
        reach = std::max(reach, leave);
    }
    // With no space hit, reach is still 0 and the result is false.
    return reach >= 1.0 - T_EPSILON;
}

}  // namespace LevelBuild
