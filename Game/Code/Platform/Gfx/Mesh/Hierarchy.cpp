#include "Platform/Gfx/Mesh/Hierarchy.h"

namespace Gfx {

namespace {

// Visits every frame of the tree under root, the root's siblings included, until the visit
// returns false: an explicit stack, so a deep hierarchy cannot exhaust the thread's stack. A
// frame's sibling and child are taken before its visit, so the visit may destroy the frame.
template <typename Visit>
void WalkFrames(Frame* root, Visit visit) {
    std::vector<Frame*> pending;
    if (root != nullptr) {
        pending.push_back(root);
    }
    while (!pending.empty()) {
        Frame* frame = pending.back();
        pending.pop_back();
        if (frame->frameSibling != nullptr) {
            pending.push_back(frame->frameSibling);
        }
        if (frame->frameFirstChild != nullptr) {
            pending.push_back(frame->frameFirstChild);
        }
        if (!visit(frame)) {
            return;
        }
    }
}

}  // namespace

Frame* FrameFind(Frame* root, const std::string& name) {
    Frame* found = nullptr;
    WalkFrames(root, [&](Frame* frame) {
        if (frame->name == name) {
            found = frame;
        }
        return found == nullptr;
    });
    return found;
}

Result FrameDestroy(Frame* root, AllocateHierarchy& allocator) {
    WalkFrames(root, [&](Frame* frame) {
        MeshContainer* container = frame->meshContainer;
        while (container != nullptr) {
            MeshContainer* next = container->nextMeshContainer;
            allocator.DestroyMeshContainer(container);
            container = next;
        }
        allocator.DestroyFrame(frame);
        return true;
    });
    return OK;
}

}  // namespace Gfx
