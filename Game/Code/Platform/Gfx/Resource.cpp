#include "Platform/Gfx/Resource.h"

#include "Platform/Gfx/DeviceCore.h"

namespace Gfx {

Resource::Resource(std::shared_ptr<DeviceCore> owner) : core(std::move(owner)) {
    if (core) {
        core->Register(this);
    }
}

Resource::~Resource() = default;

void Resource::Detach() {
    if (!core) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(core->mutex);
    if (!attached) {
        return;
    }
    core->Unregister(this);
    attached = false;
    // Without a context on this thread the GL objects cannot be deleted; they go with the
    // device's context instead.
    if (core->alive && core->Bind() != nullptr) {
        ReleaseGpu();
    }
}

}  // namespace Gfx
