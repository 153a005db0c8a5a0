#pragma once

#include <map>
#include <vector>

#include "Platform/Math/Math.h"

// One waypoint: where it is and the nodes it leads to (links are one-way), with the search
// fields of the path finder.
struct WaypointNode {
    Vector3 position;
    std::vector<int> links;
    std::vector<float> lengths;  // lengths[i] is the distance to links[i]
    float cost = 0.0f;
    int parent = -1;
    bool visited = false;
};

// The graph enemies find their way on: node positions from the level's node entities, links
// from the level file. Walks over the nodes go in ascending id order.
class WaypointGraph {
public:
    // Removes every node (a level was unloaded).
    void Clear();
    // Creates the node if needed and sets its position.
    void SetNodePosition(int id, const Vector3& position);
    // Creates node from if needed and appends to to its links; to need not exist.
    void AddLink(int from, int to);
    // Fills every node's lengths with the distance to each linked node that exists.
    void ComputeLinkLengths();
    // False when the node does not exist (position untouched).
    bool GetNodePosition(int id, Vector3& position) const;

    const std::map<int, WaypointNode>& GetNodes() const { return nodes; }

private:
    std::map<int, WaypointNode> nodes;
};
