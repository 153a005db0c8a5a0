#include "Platform/PortMap/PortMap.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

namespace Platform {

namespace {

const char HTTP_SCHEME[] = "http://";
constexpr size_t HTTP_SCHEME_LENGTH = sizeof(HTTP_SCHEME) - 1;
constexpr unsigned DEFAULT_HTTP_PORT = 80;
constexpr unsigned MAX_PORT = 65535;
constexpr size_t MAX_PORT_DIGITS = 5;
// A lease of 0 asks for a mapping that lasts until it is removed.
const char PERMANENT_LEASE[] = "0";
// Room for every answer field the entry query fills (16, 6, 80, 4 and 16 bytes at most), with
// space to spare.
constexpr size_t ENTRY_FIELD_SIZE = 128;

// What a search asks for: a gateway device of either version, or the connection services that
// keep the mappings (some gateways answer only for those).
const char* const SEARCH_TARGETS[] = {
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1", "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1", "urn:schemas-upnp-org:service:WANPPPConnection:1", nullptr};
// UPnP's multicast time-to-live for a search: it stays on the local network.
constexpr unsigned char SEARCH_TIME_TO_LIVE = 2;
// The search asks the network itself, never a device list cached by a daemon on this machine:
// an empty socket path leaves the daemon out.
const char NO_DISCOVERY_DAEMON[] = "";
// All requests go out before the answers are taken, so the wait is one wait, not one per
// target.
constexpr int SEARCH_ALL_TARGETS = 1;
// The layer reads descriptions over IPv4 only (an address with an IPv6 host is refused).
constexpr int SEARCH_OVER_IPV6 = 0;

struct HttpAddress {
    std::string host;  // lower case
    unsigned port = DEFAULT_HTTP_PORT;
};

bool IsHostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
}

bool IsAddressCharacter(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u > ' ' && u < 0x7F;
}

// Splits "http://host[:port][/path]" into host and port; false for anything else.
bool ParseHttpAddress(const std::string& address, HttpAddress& parsed) {
    if (address.size() > PORT_MAP_TEXT_LIMIT || address.compare(0, HTTP_SCHEME_LENGTH, HTTP_SCHEME) != 0) {
        return false;
    }
    for (const char c : address) {
        if (!IsAddressCharacter(c)) {
            return false;
        }
    }
    size_t at = HTTP_SCHEME_LENGTH;
    parsed.host.clear();
    while (at < address.size() && IsHostCharacter(address[at])) {
        parsed.host += static_cast<char>(std::tolower(static_cast<unsigned char>(address[at])));
        ++at;
    }
    if (parsed.host.empty()) {
        return false;
    }
    parsed.port = DEFAULT_HTTP_PORT;
    if (at < address.size() && address[at] == ':') {
        ++at;
        const size_t digitsStart = at;
        unsigned port = 0;
        while (at < address.size() && std::isdigit(static_cast<unsigned char>(address[at])) != 0 &&
               at - digitsStart < MAX_PORT_DIGITS) {
            port = port * 10 + static_cast<unsigned>(address[at] - '0');
            ++at;
        }
        if (at == digitsStart || port == 0 || port > MAX_PORT) {
            return false;
        }
        parsed.port = port;
    }
    return at == address.size() || address[at] == '/';
}

bool IsDottedIpv4(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool IsProtocol(const std::string& protocol) {
    return protocol == "TCP" || protocol == "UDP";
}

// The gateway's SOAP requests carry the texts as they are given: markup characters are
// written as entities, so a description cannot add elements of its own to a request.
std::string EscapeMarkup(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
                break;
        }
    }
    return escaped;
}

std::string PortText(uint16_t port) {
    return std::to_string(port);
}

// A bounded copy of a field the gateway filled.
std::string FieldText(const char (&field)[ENTRY_FIELD_SIZE]) {
    return std::string(field, strnlen(field, ENTRY_FIELD_SIZE));
}

bool ParsePort(const std::string& text, uint16_t& port) {
    if (text.empty() || text.size() > MAX_PORT_DIGITS) {
        return false;
    }
    unsigned value = 0;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > MAX_PORT) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

// What the gateway reports of one mapping, each field as the library fills it.
struct MappingEntry {
    char client[ENTRY_FIELD_SIZE] = {};
    char port[ENTRY_FIELD_SIZE] = {};
    char description[ENTRY_FIELD_SIZE] = {};
    char enabled[ENTRY_FIELD_SIZE] = {};
    char lease[ENTRY_FIELD_SIZE] = {};
};

// Asks the service for its mapping of the protocol and external port; the library's result:
// UPNPCOMMAND_SUCCESS with the entry filled, a positive UPnP error code, or another failure.
int QueryEntry(const std::string& controlAddress, const std::string& serviceType, const std::string& externalPort,
               const std::string& protocol, MappingEntry& entry) {
    return UPNP_GetSpecificPortMappingEntry(controlAddress.c_str(), serviceType.c_str(), externalPort.c_str(),
                                            protocol.c_str(), nullptr, entry.client, entry.port, entry.description,
                                            entry.enabled, entry.lease);
}

// Frees the library's address strings however Open leaves.
struct UrlsOwner {
    UPNPUrls urls{};
    ~UrlsOwner() { FreeUPNPUrls(&urls); }
};

// Frees the list of search answers however Discover leaves.
struct DeviceListOwner {
    UPNPDev* list = nullptr;
    ~DeviceListOwner() { freeUPNPDevlist(list); }
};

// Whether the address (network order) lies on the network of an interface of this machine
// that is up.
bool IsOnOwnNetwork(in_addr_t address) {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return false;
    }
    bool onNetwork = false;
    for (const ifaddrs* entry = interfaces; entry != nullptr && !onNetwork; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        const in_addr_t own = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        const in_addr_t mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        onNetwork = (own & mask) == (address & mask);
    }
    freeifaddrs(interfaces);
    return onNetwork;
}

// The description addresses the search answers name, each once, in the order the answers came,
// only those this layer follows, and no more than it reads.
std::vector<std::string> DiscoveredAddresses(const UPNPDev* list) {
    std::vector<std::string> named;
    for (const UPNPDev* entry = list; entry != nullptr; entry = entry->pNext) {
        if (entry->descURL != nullptr) {
            named.emplace_back(entry->descURL, strnlen(entry->descURL, PORT_MAP_TEXT_LIMIT + 1));
        }
    }
    // The library puts each answer in front of those before it.
    std::reverse(named.begin(), named.end());
    std::vector<std::string> addresses;
    for (const std::string& address : named) {
        if (addresses.size() < PORT_MAP_DEVICES_READ && IsDiscoveredDescriptionAddress(address) &&
            std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
            addresses.push_back(address);
        }
    }
    return addresses;
}

}  // namespace

bool IsPortMapDescriptionAddress(const std::string& address) {
    HttpAddress parsed;
    return ParseHttpAddress(address, parsed);
}

bool IsDiscoveredDescriptionAddress(const std::string& address) {
    HttpAddress parsed;
    in_addr host{};
    return ParseHttpAddress(address, parsed) && inet_pton(AF_INET, parsed.host.c_str(), &host) == 1 &&
           IsOnOwnNetwork(host.s_addr);
}

PortMapDevice::~PortMapDevice() = default;

PortMapStatus PortMapDevice::Open(const std::string& descriptionAddress, std::unique_ptr<PortMapDevice>& device) {
    if (!IsPortMapDescriptionAddress(descriptionAddress)) {
        return PortMapStatus::FAILED;
    }
    UrlsOwner owner;
    IGDdatas data{};
    char lanAddress[INET6_ADDRSTRLEN] = {};
    if (UPNP_GetIGDFromUrl(descriptionAddress.c_str(), &owner.urls, &data, lanAddress, sizeof(lanAddress)) != 1) {
        return PortMapStatus::FAILED;
    }
    // The library reports success for any answer, an error page or junk included: only a
    // description naming a gateway's interface or connection service describes a gateway.
    const std::string interfaceType(data.CIF.servicetype, strnlen(data.CIF.servicetype, sizeof(data.CIF.servicetype)));
    const std::string serviceType(data.first.servicetype,
                                  strnlen(data.first.servicetype, sizeof(data.first.servicetype)));
    if (interfaceType.empty() && serviceType.empty()) {
        return PortMapStatus::EMPTY;
    }
    device.reset(new PortMapDevice());
    device->descriptionAddress = descriptionAddress;
    device->serviceType = serviceType;
    // Without a control address of its own the library would send the requests to the
    // description's base: a service that names none is not used.
    const bool namesControl = strnlen(data.first.controlurl, sizeof(data.first.controlurl)) > 0;
    if (!serviceType.empty() && namesControl && owner.urls.controlURL != nullptr) {
        device->controlAddress.assign(owner.urls.controlURL, strnlen(owner.urls.controlURL, PORT_MAP_TEXT_LIMIT + 1));
    }
    return PortMapStatus::DONE;
}

PortMapStatus PortMapDevice::Discover(std::unique_ptr<PortMapDevice>& device) {
    // The system picks the interface the multicast group is routed through, and the port.
    DeviceListOwner answers;
    answers.list =
        upnpDiscoverDevices(SEARCH_TARGETS, PORT_MAP_SEARCH_WAIT_MS, nullptr, NO_DISCOVERY_DAEMON, UPNP_LOCAL_PORT_ANY,
                            SEARCH_OVER_IPV6, SEARCH_TIME_TO_LIVE, nullptr, SEARCH_ALL_TARGETS);
    PortMapStatus result = PortMapStatus::FAILED;
    for (const std::string& address : DiscoveredAddresses(answers.list)) {
        const PortMapStatus opened = Open(address, device);
        if (opened == PortMapStatus::DONE) {
            return opened;
        }
        if (opened == PortMapStatus::EMPTY) {
            result = opened;
        }
    }
    return result;
}

PortMapStatus PortMapDevice::GetMappingService(std::unique_ptr<PortMapService>& service) const {
    if (serviceType.empty()) {
        return PortMapStatus::FAILED;
    }
    HttpAddress description;
    HttpAddress control;
    // A description could send the requests anywhere: only its own host and port are asked.
    if (!ParseHttpAddress(descriptionAddress, description) || !ParseHttpAddress(controlAddress, control) ||
        control.host != description.host || control.port != description.port) {
        return PortMapStatus::EMPTY;
    }
    service.reset(new PortMapService(controlAddress, serviceType));
    return PortMapStatus::DONE;
}

PortMapService::PortMapService(std::string controlAddress, std::string serviceType)
    : controlAddress(std::move(controlAddress)), serviceType(std::move(serviceType)) {}

PortMapStatus PortMapService::Add(const PortMapping& mapping, PortMapping& made) const {
    if (!IsProtocol(mapping.protocol) || mapping.externalPort == 0 || mapping.internalPort == 0 ||
        mapping.internalClient.size() > PORT_MAP_TEXT_LIMIT || !IsDottedIpv4(mapping.internalClient) ||
        mapping.description.size() > PORT_MAP_TEXT_LIMIT) {
        return PortMapStatus::FAILED;
    }
    const std::string externalPort = PortText(mapping.externalPort);
    const std::string internalPort = PortText(mapping.internalPort);
    const std::string description = EscapeMarkup(mapping.description);
    if (UPNP_AddPortMapping(controlAddress.c_str(), serviceType.c_str(), externalPort.c_str(), internalPort.c_str(),
                            mapping.internalClient.c_str(), description.c_str(), mapping.protocol.c_str(), nullptr,
                            PERMANENT_LEASE) != UPNPCOMMAND_SUCCESS) {
        return PortMapStatus::FAILED;
    }
    // The library takes any answer without an error code for success: the gateway must show
    // the mapping as asked.
    MappingEntry entry;
    if (QueryEntry(controlAddress, serviceType, externalPort, mapping.protocol, entry) != UPNPCOMMAND_SUCCESS) {
        return PortMapStatus::EMPTY;
    }
    uint16_t reportedPort = 0;
    if (FieldText(entry.client) != mapping.internalClient || !ParsePort(FieldText(entry.port), reportedPort) ||
        reportedPort != mapping.internalPort) {
        return PortMapStatus::EMPTY;
    }
    made = mapping;
    return PortMapStatus::DONE;
}

PortMapStatus PortMapService::Remove(const std::string& protocol, uint16_t externalPort) const {
    if (!IsProtocol(protocol) || externalPort == 0) {
        return PortMapStatus::FAILED;
    }
    const std::string port = PortText(externalPort);
    if (UPNP_DeletePortMapping(controlAddress.c_str(), serviceType.c_str(), port.c_str(), protocol.c_str(), nullptr) !=
        UPNPCOMMAND_SUCCESS) {
        return PortMapStatus::FAILED;
    }
    // Gone means the gateway answers the query for it with a UPnP error (no such entry); the
    // entry itself, junk or no answer leave the removal unconfirmed.
    MappingEntry entry;
    return QueryEntry(controlAddress, serviceType, port, protocol, entry) > 0 ? PortMapStatus::DONE
                                                                              : PortMapStatus::FAILED;
}

}  // namespace Platform
