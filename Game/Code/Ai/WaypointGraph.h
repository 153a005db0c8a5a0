#pragma once

#include <cstddef>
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
    // The node nearest to the point that the point can see (level geometry alone blocks the
    // sight); the lower id of two at the same distance. False, with id -1, when none is seen.
    bool NearestVisibleNode(const Vector3& point, int& id) const;
    // A chain of linked nodes from start to goal, the goal first and the start last. Each node's
    // links are followed once, depth first, when it is first reached, so the chain found is not
    // always the shortest. False, with the path untouched, when the goal is not reached or
    // either node does not exist.
    bool FindPath(int start, int goal, std::vector<int>& path);

    const std::map<int, WaypointNode>& GetNodes() const { return nodes; }

private:
    // Offers the node a route of the cost from the parent; a node reached for the first time
    // (and not the goal) has its links followed. Written with a stack of its own, in the order
    // of the depth-first recursion, so a long chain of nodes needs no deep call stack.
    void Relax(int goal, int node, int parent, float cost);
    float LinkLength(const WaypointNode& node, size_t link) const;

    std::map<int, WaypointNode> nodes;
};
