#include "Network/PortForward.h"

#include <utility>

#include "Platform/PortMap/PortMap.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

// The port a caller names must be a port: 1 to 65535.
constexpr long MAX_PORT = 65535;

void Report(const char* line) {
    if (DebugOutput* output = Singleton<DebugOutput>::Get()) {
        output->ConsolePrint("%s", line);
    }
}

// Whether a step of the layer succeeded; otherwise its line is reported: the one for an answer
// without what was asked for, or the one for a refusal or no answer.
bool StepDone(Platform::PortMapStatus status, const char* emptyLine, const char* failedLine) {
    switch (status) {
        case Platform::PortMapStatus::DONE:
            return true;
        case Platform::PortMapStatus::EMPTY:
            Report(emptyLine);
            return false;
        default:
            Report(failedLine);
            return false;
    }
}

const char* ProtocolName(char protocol) {
    return protocol == 't' ? "TCP" : "UDP";
}

bool IsPort(long port) {
    return port > 0 && port <= MAX_PORT;
}

// A text the caller may leave null; one longer than the router's strings take is refused.
bool ReadText(const char* text, std::string& value) {
    value = text != nullptr ? text : "";
    return value.size() <= Platform::PORT_MAP_TEXT_LIMIT;
}

}  // namespace

PortForward::PortForward(std::string gatewayDescription) : gatewayDescription(std::move(gatewayDescription)) {}

PortForward::~PortForward() = default;

// The layer needs no start-up of its own: the one step before reaching the router is the check
// of a named router's address, which must be one the layer can read a description from.
// Reaching the router, found by the search or named, is the step the NAT object's lines report.
bool PortForward::Access() {
    const bool searched = gatewayDescription.empty();
    if (!searched && !Platform::IsPortMapDescriptionAddress(gatewayDescription)) {
        Report("PortForward::Access CoInitialize failed");
        return false;
    }
    const Platform::PortMapStatus reached =
        searched ? Platform::PortMapDevice::Discover(nat) : Platform::PortMapDevice::Open(gatewayDescription, nat);
    return StepDone(reached, "PortForward::Access CoCreateInstance succeeded, but left Nat null",
                    "PortForward::Access CoCreateInstance IUPnPNAT failed") &&
           StepDone(nat->GetMappingService(collection),
                    "PortForward::Access Nat->get_StaticPortMappingCollection succeeded, but left Collection null",
                    "PortForward::Access Nat->get_StaticPortMappingCollection failed");
}

bool PortForward::Add(char protocol, long externalPort, long internalPort, const char* internalClient,
                      const char* description) {
    Platform::PortMapping wanted;
    wanted.protocol = ProtocolName(protocol);
    const bool usable = ReadText(internalClient, wanted.internalClient) && ReadText(description, wanted.description) &&
                        IsPort(externalPort) && IsPort(internalPort);
    mapping.reset();
    if (!usable || collection == nullptr) {
        Report("PortForward::Add Collection->Add failed");
        return false;
    }
    wanted.externalPort = static_cast<uint16_t>(externalPort);
    wanted.internalPort = static_cast<uint16_t>(internalPort);
    Platform::PortMapping made;
    if (!StepDone(collection->Add(wanted, made), "PortForward::Add Collection->Add succeeded, but left Mapping null",
                  "PortForward::Add Collection->Add failed")) {
        return false;
    }
    mapping = std::make_unique<Platform::PortMapping>(std::move(made));
    return true;
}

bool PortForward::Remove(char protocol, long externalPort) {
    if (collection == nullptr || !IsPort(externalPort) ||
        collection->Remove(ProtocolName(protocol), static_cast<uint16_t>(externalPort)) !=
            Platform::PortMapStatus::DONE) {
        Report("PortForward::Remove Collection->Remove failed");
        return false;
    }
    return true;
}

bool PortForward::Forward(char protocol, long externalPort, long internalPort, const char* internalClient,
                          const char* description) {
    if (!Access()) {
        return false;
    }
    Remove(protocol, externalPort);
    return Add(protocol, externalPort, internalPort, internalClient, description);
}
