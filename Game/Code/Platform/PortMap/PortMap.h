#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Port mappings on the local network's Internet gateway over UPnP. The gateway is found by an
// SSDP search of the local network, or named by the address of its device description; its
// WAN connection service keeps the mappings. What the network sends is untrusted: a search
// answer is followed only to a description on one of this machine's own networks, the
// gateway's service must be controlled on the host that gave the description, an add counts
// once the gateway reports the mapping back as asked, and a removal once it reports the
// mapping gone.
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

// How long a search listens for answers after sending its requests, in milliseconds; an
// answer that comes just before the end can stretch the wait to twice this.
constexpr int PORT_MAP_SEARCH_WAIT_MS = 2000;
// The most search answers whose descriptions are read: each read may wait seconds for a device
// that trickles, and a network could answer with any number of addresses.
constexpr size_t PORT_MAP_DEVICES_READ = 4;

// True for an address this layer reads a description from: "http://" and a host, optionally
// a port and a path, at most PORT_MAP_TEXT_LIMIT characters, no blanks or control characters.
bool IsPortMapDescriptionAddress(const std::string& address);

// True for a search answer's description address that this layer reads: one that
// IsPortMapDescriptionAddress takes, whose host is a dotted IPv4 address on the network of one
// of this machine's interfaces that are up (the loopback's included). A gateway always lies on
// a network of the machine it serves; an answer naming any other host is not followed.
bool IsDiscoveredDescriptionAddress(const std::string& address);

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
    // Searches the local network for gateways (SSDP M-SEARCH to the UPnP multicast group) and
    // opens the first answering device that describes one, reading the descriptions of at most
    // PORT_MAP_DEVICES_READ answers, in the order they came. FAILED when no answer names a
    // description that IsDiscoveredDescriptionAddress takes and that can be read; EMPTY when
    // those read describe no Internet gateway device.
    static PortMapStatus Discover(std::unique_ptr<PortMapDevice>& device);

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
