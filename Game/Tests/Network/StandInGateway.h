#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A UPnP Internet gateway as the tests see it, on 127.0.0.1 only: an HTTP server on a thread
// of its own that hands out a device description and answers the SOAP requests of its WAN IP
// connection service, keeping the port mappings it was asked for like a router. The test picks
// the description and, per action, how the gateway answers. Not part of the game.
class StandInGateway {
public:
    enum class Description {
        GATEWAY,             // interface and connection service, control on this server
        NOT_FOUND,           // an HTTP 404 page
        JUNK,                // a 200 answer that is not XML
        NO_ANSWER,           // the connection closes before any answer
        NOT_A_GATEWAY,       // a device without any WAN service
        NO_CONNECTION,       // a gateway with its interface service only
        NO_CONTROL_ADDRESS,  // the connection service names no control address
        FOREIGN_CONTROL,     // the control address lies on another host
        FOREIGN_BASE,        // the description's base address lies on another port
    };

    enum class Answer {
        NORMAL,       // does what it is asked, or answers UPnP error 714 for a missing entry
        REFUSE,       // a SOAP fault with UPnP error 718
        ERROR_PAGE,   // an HTTP 500 page without a UPnP error
        JUNK,         // a 200 answer that is not XML
        EMPTY,        // a 200 answer with no body
        NO_ANSWER,    // the connection closes before any answer
        PRETEND,      // answers success and does nothing
        OTHER_CLIENT  // makes the mapping for another internal client than asked
    };

    struct Mapping {
        std::string internalClient;
        std::string internalPort;
        std::string description;  // as it arrived, markup entities still written out
    };

    struct Request {
        std::string action;  // the SOAP action's name; "GET" for the description
        std::string body;
    };

    struct SoapReply {
        int status = 0;
        std::string body;
        bool answered = true;  // false: the connection closes without an answer
    };

    StandInGateway();
    ~StandInGateway();
    StandInGateway(const StandInGateway&) = delete;
    StandInGateway& operator=(const StandInGateway&) = delete;

    // "http://127.0.0.1:<port>/rootDesc.xml"
    std::string DescriptionAddress() const;
    uint16_t GetPort() const { return port; }

    void SetDescription(Description value);
    // How the gateway answers one action ("AddPortMapping", "DeletePortMapping",
    // "GetSpecificPortMappingEntry").
    void SetAnswer(const std::string& action, Answer answer);

    // Mappings by protocol and external port.
    std::map<std::pair<std::string, std::string>, Mapping> GetMappings() const;
    void PutMapping(const std::string& protocol, const std::string& externalPort, const Mapping& mapping);
    std::vector<Request> GetRequests() const;
    // The SOAP actions asked for, in order.
    std::vector<std::string> GetActions() const;

private:
    void Serve();
    void HandleConnection(int connection);
    std::string DescriptionText() const;
    SoapReply AnswerSoap(const std::string& action, const std::string& body);

    int listener = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    uint16_t port = 0;
    mutable std::mutex lock;
    Description description = Description::GATEWAY;
    std::map<std::string, Answer> answers;
    std::map<std::pair<std::string, std::string>, Mapping> mappings;
    std::vector<Request> requests;
    std::thread server;
};
