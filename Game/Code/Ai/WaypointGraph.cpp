#include "Ai/WaypointGraph.h"

#include <cstddef>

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
