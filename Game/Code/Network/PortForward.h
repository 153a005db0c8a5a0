#pragma once

#include <memory>
#include <string>

namespace Platform {
class PortMapDevice;
class PortMapService;
struct PortMapping;
}  // namespace Platform

// Asks the local network's router to forward an external port to a port of a machine behind
// it, so a game hosted there can be reached from the Internet. Every step reports on the debug
// console and returns false when it fails; nothing is retried, and what was obtained before a
// failure is kept. Hosting does not use it.
class PortForward {
public:
    // Without an address the router is searched for on the local network when Access is
    // called; a caller may name it instead (a router chosen in a setting, a test's stand-in) by
    // the address of its UPnP device description ("http://...").
    explicit PortForward(std::string gatewayDescription = {});
    // Releases the mapping, the collection and the router, in that order.
    ~PortForward();
    PortForward(const PortForward&) = delete;
    PortForward& operator=(const PortForward&) = delete;

    // Reaches the router (found by the search, or the one named) and its collection of port
    // mappings. A search takes about two seconds.
    bool Access();
    // Maps the external port of the protocol ('t' TCP, anything else UDP) to the internal
    // client's port; the mapping made is kept. False before a successful Access.
    bool Add(char protocol, long externalPort, long internalPort, const char* internalClient, const char* description);
    // Removes the mapping of the protocol and external port. False before a successful Access.
    bool Remove(char protocol, long externalPort);
    // Access, then Remove (its result does not matter), then Add with every argument.
    bool Forward(char protocol, long externalPort, long internalPort, const char* internalClient,
                 const char* description);

    // What the last successful Add mapped; null before one.
    const Platform::PortMapping* GetMapping() const { return mapping.get(); }
    bool HasRouter() const { return nat != nullptr; }
    bool HasCollection() const { return collection != nullptr; }

private:
    std::string gatewayDescription;
    // Declared in the reverse of their release order.
    std::unique_ptr<Platform::PortMapDevice> nat;
    std::unique_ptr<Platform::PortMapService> collection;
    std::unique_ptr<Platform::PortMapping> mapping;
};
