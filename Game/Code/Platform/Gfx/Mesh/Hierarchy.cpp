#include "Platform/Gfx/Mesh/Hierarchy.h"

namespace Gfx {

Frame* FrameFind(Frame* root, const std::string& name) {
    // An explicit stack: a deep hierarchy cannot exhaust the thread's stack.
    std::vector<Frame*> pending;
    if (root != nullptr) {
        pending.push_back(root);
    }
    while (!pending.empty()) {
        Frame* frame = pending.back();
        pending.pop_back();
        if (frame->name == name) {
            return frame;
        }
        if (frame->frameSibling != nullptr) {
            pending.push_back(frame->frameSibling);
        }
        if (frame->frameFirstChild != nullptr) {
            pending.push_back(frame->frameFirstChild);
        }
    }
    return nullptr;
}

Result FrameDestroy(Frame* root, AllocateHierarchy& allocator) {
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
        MeshContainer* container = frame->meshContainer;
        while (container != nullptr) {
            MeshContainer* next = container->nextMeshContainer;
            allocator.DestroyMeshContainer(container);
            container = next;
        }
        allocator.DestroyFrame(frame);
    }
    return OK;
}

}  // namespace Gfx
