#pragma once

#include <memory>

namespace Gfx {

struct DeviceCore;

// Something that holds GL objects of a device. The device keeps a list of them so it can release
// their GL objects while its context still exists, whichever is destroyed first: a resource
// that outlives its device keeps only its memory copy, and a device that goes first takes the GL
// side of every resource with it.
class Resource {
public:
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    virtual ~Resource();

protected:
    explicit Resource(std::shared_ptr<DeviceCore> core);
    // Deletes the GL objects; called with the device locked and its context current.
    virtual void ReleaseGpu() = 0;
    // Unregisters and releases; every subclass destructor calls it first, while it is whole.
    void Detach();
    // Another resource of the device is going: forget any pointer to it.
    virtual void OnResourceGone(const Resource*) {}

    std::shared_ptr<DeviceCore> core;

private:
    friend struct DeviceCore;
    bool attached = false;
};

}  // namespace Gfx
