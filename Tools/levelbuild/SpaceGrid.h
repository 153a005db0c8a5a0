#pragma once

#include <array>
#include <vector>

#include "LevelDescription.h"

namespace LevelBuild {

struct Point {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    double& operator[](int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    double operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
    Point operator+(const Point& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Point operator-(const Point& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Point operator*(double s) const { return {x * s, y * s, z * s}; }
};

double Dot(const Point& a, const Point& b);
Point Cross(const Point& a, const Point& b);
double Length(const Point& a);

// The level's spaces cut into a grid at every space boundary (and every FACE_TILE units, so
// that no face grows longer than a lightmap can cover well), each cell labelled with the first
// space that holds it, or rock. A margin of rock surrounds the spaces.
class SpaceGrid {
public:
    static constexpr int FACE_TILE = 512;
    static constexpr int MARGIN = 64;
    static constexpr int ROCK = -1;

    explicit SpaceGrid(const std::vector<Space>& spaces);

    int GetCellCount(int axis) const { return static_cast<int>(coordinates[static_cast<size_t>(axis)].size()) - 1; }
    // The grid line with the index along the axis.
    int GetCoordinate(int axis, int index) const {
        return coordinates[static_cast<size_t>(axis)][static_cast<size_t>(index)];
    }
    // The space holding cell (i, j, k), or ROCK.
    int GetLabel(int i, int j, int k) const;
    int GetLabel(const std::array<int, 3>& cell) const { return GetLabel(cell[0], cell[1], cell[2]); }

    // True when the point lies in a space (boundaries included).
    bool PointInAir(const Point& p) const;
    // True when the whole segment runs through the spaces (boundaries included): a line of
    // sight or of light.
    bool SegmentInAir(const Point& a, const Point& b) const;

private:
    const std::vector<Space>& spaces;
    std::array<std::vector<int>, 3> coordinates;
    std::vector<int> labels;
};

}  // namespace LevelBuild
