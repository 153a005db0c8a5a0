#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Port mappings on the local network's Internet gateway over UPnP. The gateway is named by the
// address of its device description (no discovery is made); its WAN connection service keeps
// the mappings. What the gateway sends is untrusted: its service must be controlled on the
// host that gave the description, an add counts once the gateway reports the mapping back as
// asked, and a removal once it reports the mapping gone.
namespace Platform {

enum class PortMapStatus {
    DONE,
    FAILED,  // refused here, refused by the gateway, or no answer
    EMPTY    // answered, but without what was asked for
};

// One forwarding of an external port of the gateway to a port of a machine on the local network.
struct PortMapping {
    std::string protocol;  // "TCP" or "UDP"
    uint16_t externalPort = 0;
    uint16_t internalPort = 0;
    std::string internalClient;  // dotted IPv4
    std::string description;
};

// The longest text (description, client address, gateway address) this layer sends.
constexpr size_t PORT_MAP_TEXT_LIMIT = 255;

// True for an address this layer reads a description from: "http://" and a host, optionally
// a port and a path, at most PORT_MAP_TEXT_LIMIT characters, no blanks or control characters.
bool IsPortMapDescriptionAddress(const std::string& address);

class PortMapService;

// A gateway device as its description gives it.
class PortMapDevice {
public:
    ~PortMapDevice();
    PortMapDevice(const PortMapDevice&) = delete;
    PortMapDevice& operator=(const PortMapDevice&) = delete;

    // Reads the description: FAILED for an address that IsPortMapDescriptionAddress refuses or
    // that does not answer; EMPTY when the answer describes no Internet gateway device.
    static PortMapStatus Open(const std::string& descriptionAddress, std::unique_ptr<PortMapDevice>& device);

    // The device's WAN connection service: FAILED when it has none; EMPTY when the service has
    // no control address, or one that is not on the description's host and port.
    PortMapStatus GetMappingService(std::unique_ptr<PortMapService>& service) const;

private:
    PortMapDevice() = default;

    std::string descriptionAddress;
    std::string serviceType;  // empty without a connection service
    std::string controlAddress;
};

// The service that keeps a gateway's port mappings.
class PortMapService {
public:
    // Asks for the mapping. DONE (the mapping copied into made) once the gateway reports the
    // mapping back with the internal client and port asked for; FAILED for a
    // mapping this layer refuses (protocol, a port of 0, a client that is not dotted IPv4, a
    // text too long) or that the gateway refuses or does not answer; EMPTY when the answer
    // carried no refusal but the mapping is not there as asked.
    PortMapStatus Add(const PortMapping& mapping, PortMapping& made) const;
    // Removes the mapping of the protocol and external port: DONE once the gateway reports it
    // gone, FAILED otherwise.
    PortMapStatus Remove(const std::string& protocol, uint16_t externalPort) const;

    const std::string& GetControlAddress() const { return controlAddress; }
    const std::string& GetServiceType() const { return serviceType; }

private:
    friend class PortMapDevice;
    PortMapService(std::string controlAddress, std::string serviceType);

    std::string controlAddress;
    std::string serviceType;
};

}  // namespace Platform
