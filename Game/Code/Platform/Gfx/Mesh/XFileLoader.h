#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gfx/Mesh/AnimationController.h"
#include "Platform/Gfx/Mesh/Hierarchy.h"
#include "Platform/Gfx/Mesh/Mesh.h"
#include "Platform/Gfx/Types.h"

namespace Gfx {

class Device;

// The layout of the meshes the loader makes: position, normal and one texture coordinate
// (32 bytes a vertex), ending with DECL_END.
extern const VertexElement LOADED_MESH_DECLARATION[4];

// What a failed load reports besides its result.
struct LoadReport {
    std::string reason;
};

// Reading ".x" files (the text form; see XFileCheck.h for what is accepted). Coordinates,
// texture coordinates, winding and matrices come back as the file writes them, in the engine's
// left-handed, row-vector convention. Identical vertices are merged as they are read, so vertex
// numbers need not be the file's. ERR_NOTFOUND for a file that cannot be read, ERR_FAIL for one
// that does not pass the check or does not load.

// The whole file as one mesh: every mesh of the file, moved by the matrices of the frames above
// it. The materials are those of the file's meshes in order; each face's attribute is its
// material's position there. adjacency gets three entries per face.
Result LoadMeshFromX(const std::string& path, uint32_t options, Device* device, std::vector<uint32_t>& adjacency,
                     std::vector<ExtendedMaterial>& materials, std::unique_ptr<Mesh>& mesh,
                     LoadReport* report = nullptr);

// The frame hierarchy, built through the allocator: one frame per frame of the file, and for a
// frame that holds meshes one mesh container with all of them (one subset per material) and,
// when they are skinned, the skin info of their bones (found by name). The animation sets come
// in one controller, every named frame registered as an output; the controller is null for a
// file without animation. On failure nothing stays built and the root is null.
Result LoadMeshHierarchyFromX(const std::string& path, uint32_t options, Device* device, AllocateHierarchy& allocator,
                              Frame** root, std::unique_ptr<AnimationController>& controller,
                              LoadReport* report = nullptr);

}  // namespace Gfx
