#include "Ai/WaypointGraph.h"

#include <cstddef>
#include <limits>
#include <utility>

#include "Physics/Raycast.h"
#include "Utility/Singleton.h"

void WaypointGraph::Clear() {
    nodes.clear();
}

void WaypointGraph::SetNodePosition(int id, const Vector3& position) {
    nodes[id].position = position;
}

void WaypointGraph::AddLink(int from, int to) {
    nodes[from].links.push_back(to);
}

void WaypointGraph::ComputeLinkLengths() {
    for (auto& [id, node] : nodes) {
        node.lengths.assign(node.links.size(), 0.0f);
        for (std::size_t i = 0; i < node.links.size(); ++i) {
            // A link to a missing node keeps length 0: the search never follows it.
            const auto target = nodes.find(node.links[i]);
            if (target != nodes.end()) {
                node.lengths[i] = Vec3Length(target->second.position - node.position);
            }
        }
    }
}

bool WaypointGraph::GetNodePosition(int id, Vector3& position) const {
    const auto found = nodes.find(id);
    if (found == nodes.end()) {
        return false;
    }
    position = found->second.position;
    return true;
}

bool WaypointGraph::NearestVisibleNode(const Vector3& point, int& id) const {
    id = -1;
    float best = std::numeric_limits<float>::max();
    for (const auto& [nodeId, node] : nodes) {
        const float distance = Vec3LengthSquared(node.position - point);
        // The sight is tested only for a node that would be nearer than the best so far.
        if (distance < best && LineOfSight(point, node.position)) {
            best = distance;
            id = nodeId;
        }
    }
    return id != -1;
}

float WaypointGraph::LinkLength(const WaypointNode& node, size_t link) const {
    if (link < node.lengths.size()) {
        return node.lengths[link];
    }
    // A link added after the lengths were computed is measured now.
    const auto target = nodes.find(node.links[link]);
    return target != nodes.end() ? Vec3Length(target->second.position - node.position) : 0.0f;
}

bool WaypointGraph::FindPath(int start, int goal, std::vector<int>& path) {
    const auto startNode = nodes.find(start);
    if (startNode == nodes.end() || nodes.find(goal) == nodes.end()) {
        return false;
    }
    if (start == goal) {
        path.assign(1, start);
        return true;
    }
    for (auto& [id, node] : nodes) {
        node.cost = std::numeric_limits<float>::max();
        node.parent = -1;
        node.visited = false;
    }
    // The start is not marked visited and keeps its cost: a route back to it follows its
    // links again.
    const WaypointNode& first = startNode->second;
    for (size_t i = 0; i < first.links.size(); ++i) {
        Relax(goal, first.links[i], start, LinkLength(first, i));
    }
    if (nodes.at(goal).parent == -1) {
        return false;
    }
    std::vector<int> found{goal};
    // A chain of parents leads back to the start; one longer than the graph has gone astray.
    for (int n = goal; n != start;) {
        n = nodes.at(n).parent;
        if (n == -1 || found.size() > nodes.size()) {
            return false;
        }
        found.push_back(n);
    }
    path = std::move(found);
    return true;
}

void WaypointGraph::Relax(int goal, int node, int parent, float cost) {
    // One frame per node whose links are being followed: the node and its next link.
    struct Frame {
        int node;
        size_t nextLink;
    };
    std::vector<Frame> frames;
    const auto offer = [&](int id, int from, float routeCost) {
        const auto found = nodes.find(id);
        if (found == nodes.end()) {
            return;
        }
        WaypointNode& target = found->second;
        if (routeCost < target.cost) {
            target.parent = from;
            target.cost = routeCost;
        }
        if (id == goal || target.visited) {
            return;
        }
        target.visited = true;
        frames.push_back({id, 0});
    };
    offer(node, parent, cost);
    while (!frames.empty()) {
        const Frame frame = frames.back();
        const WaypointNode& current = nodes.at(frame.node);
        if (frame.nextLink >= current.links.size()) {
            frames.pop_back();
            continue;
        }
        ++frames.back().nextLink;
        // The node's cost is read at each link: a route found meanwhile may have lowered it.
        offer(current.links[frame.nextLink], frame.node, current.cost + LinkLength(current, frame.nextLink));
    }
}
