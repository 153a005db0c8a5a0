/*
 * Runs a small HTTP server on the loopback interface that plays a router's UPnP port mapping
 * service for tests. A server thread takes one connection at a time, reads a whole request, then
 * sends a device description for a GET or treats anything else as a SOAP call. The test thread
 * picks the canned behaviour and reads back the recorded requests and mappings, and a mutex guards
 * the state both threads use. A request is recorded before its answer goes out, so a client that
 * has its answer can already find the request in the record. Destruction wakes the thread through
 * a pipe and joins it before the descriptors are closed.
 */
#include "Network/StandInGateway.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A stuck client is given up after this long, so a test fails instead of hanging.
constexpr int READ_TIMEOUT_MS = 5000;
// Checked only while a request is still incomplete, so one that the last read completes is
// accepted even if it ends slightly above this size.
constexpr size_t MAX_REQUEST_SIZE = 64 * 1024;

// Used both in the device description and as the namespace of the SOAP responses, so the two
// agree.
const char SERVICE_TYPE[] = "urn:schemas-upnp-org:service:WANIPConnection:1";
const char OTHER_CLIENT_ADDRESS[] = "192.168.1.99";

const char ENVELOPE_START[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>";
const char ENVELOPE_END[] = "</s:Body></s:Envelope>\r\n";

constexpr int HTTP_OK = 200;
constexpr int HTTP_ERROR = 500;
constexpr int HTTP_NOT_FOUND = 404;
// UPnP error codes: a mapping that conflicts with another, an entry that does not exist, an
// action the service does not have.
constexpr int UPNP_CONFLICT_IN_MAPPING_ENTRY = 718;
constexpr int UPNP_NO_SUCH_ENTRY = 714;
constexpr int UPNP_INVALID_ACTION = 401;

std::string FaultText(int code) {
    return std::string(ENVELOPE_START) +
           "<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
           "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
           std::to_string(code) + "</errorCode><errorDescription>Error</errorDescription></UPnPError></detail>" +
           "</s:Fault>" + ENVELOPE_END;
}

std::string ResponseText(const std::string& action, const std::string& fields) {
    return std::string(ENVELOPE_START) + "<u:" + action + "Response xmlns:u=\"" + SERVICE_TYPE + "\">" + fields +
           "</u:" + action + "Response>" + ENVELOPE_END;
}

// Goes out with HTTP status 500, as SOAP 1.1 over HTTP requires for faults; the UPnP code is found
// only in the body.
StandInGateway::SoapReply Fault(int code) {
    return {HTTP_ERROR, FaultText(code)};
}

StandInGateway::SoapReply Response(const std::string& action, const std::string& fields) {
    return {HTTP_OK, ResponseText(action, fields)};
}

// The value is inserted without escaping, so it must already be valid XML text.
std::string Element(const std::string& name, const std::string& value) {
    return "<" + name + ">" + value + "</" + name + ">";
}

// The text of the first element of the name; empty when there is none.
std::string ElementText(const std::string& xml, const std::string& name) {
    // Matches only a bare tag, without attributes or a namespace prefix. For "<A>xy</A>" and the
    // name "A", start is 0, end is 5 and the tag takes 3 characters, so 5 - 0 - 3 = 2 characters
    // are returned.
    const std::string open = "<" + name + ">";
    const size_t start = xml.find(open);
    if (start == std::string::npos) {
        return "";
    }
    const size_t end = xml.find("</" + name + ">", start);
    return end == std::string::npos ? "" : xml.substr(start + open.size(), end - start - open.size());
}

std::string Service(const std::string& type, const std::string& control) {
    // The search starts three characters from the end to step over the colon before a one-digit
    // version. A type ending in ":service:WANIPConnection:1" therefore yields "WANIPConnection:1",
    // not just "1".
    return "<service><serviceType>" + type +
           "</serviceType><serviceId>urn:upnp-org:serviceId:" + type.substr(type.rfind(':', type.size() - 3) + 1) +
           "</serviceId>" + control + "<eventSubURL>/evt</eventSubURL><SCPDURL>/scpd.xml</SCPDURL></service>";
}

std::string Device(const std::string& type, const std::string& services, const std::string& children) {
    return "<device><deviceType>urn:schemas-upnp-org:device:" + type + "</deviceType><friendlyName>Stand-in " + type +
           "</friendlyName><serviceList>" + services + "</serviceList>" +
           (children.empty() ? "" : "<deviceList>" + children + "</deviceList>") + "</device>";
}

bool WaitReadable(int descriptor) {
    pollfd entry{descriptor, POLLIN, 0};
    // A closed or failed connection also counts as readable; the recv that follows then returns 0
    // or less and ends the read.
    return poll(&entry, 1, READ_TIMEOUT_MS) == 1;
}

// The request line, headers and body of one HTTP request; false when it never came whole.
bool ReadRequest(int connection, std::string& head, std::string& body) {
    // TCP may split a request anywhere, so the bytes pile up here and are tested again after each
    // read.
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    size_t contentLength = 0;
    for (;;) {
        // The head is parsed once, when its closing blank line has arrived; until then
        // contentLength has no meaning and is not used.
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                head = data.substr(0, headEnd);
                // Header names ignore case, so the search runs on a lowered copy. Lowering keeps
                // every offset, which lets the number be read from the original head.
                std::string lower = head;
                for (char& c : lower) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                const size_t field = lower.find("content-length:");
                // 15 is the length of "content-length:"; strtoul skips the blanks after it and
                // stops at the line end. Without the header the body is taken as empty.
                contentLength = field != std::string::npos ? std::strtoul(head.c_str() + field + 15, nullptr, 10) : 0;
            }
        }
        // The 4 is the length of the blank-line separator. Bytes beyond the announced length are
        // left out of the body.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + contentLength) {
            body = data.substr(headEnd + 4, contentLength);
            return true;
        }
        // The time limit starts afresh for each wait, so it bounds the silence between reads and
        // not the whole request.
        if (data.size() > MAX_REQUEST_SIZE || !WaitReadable(connection)) {
            return false;
        }
        const ssize_t received = recv(connection, buffer, sizeof(buffer), 0);
        if (received <= 0) {
            return false;
        }
        data.append(buffer, static_cast<size_t>(received));
    }
}

void SendAll(int connection, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole test process. send may also take only part of the text,
        // hence the loop.
        const ssize_t n = send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

void Reply(int connection, int status, const std::string& reason, const std::string& body) {
    SendAll(connection, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                            "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace

StandInGateway::StandInGateway() {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(listener, 0);
    // Zeroing leaves the port at 0, which lets the system pick a free one, so several gateways can
    // run side by side. getsockname below finds out which port it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    EXPECT_EQ(0, listen(listener, 8));
    socklen_t length = sizeof(address);
    EXPECT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
    port = ntohs(address.sin_port);
    int wake[2] = {-1, -1};
    EXPECT_EQ(0, pipe(wake));
    wakeRead = wake[0];
    wakeWrite = wake[1];
    // Started last, because Serve uses the listener and the pipe at once. The socket already
    // listens by then, so a client may connect as soon as the constructor returns.
    server = std::thread(&StandInGateway::Serve, this);
}

StandInGateway::~StandInGateway() {
    const char stop = 0;
    EXPECT_EQ(1, write(wakeWrite, &stop, 1));
    // The thread may still be in a connection and sees the wake byte only after finishing it. The
    // descriptors must stay open until then.
    server.join();
    close(listener);
    close(wakeRead);
    close(wakeWrite);
}

std::string StandInGateway::DescriptionAddress() const {
    return "http://127.0.0.1:" + std::to_string(port) + "/rootDesc.xml";
}

void StandInGateway::SetDescription(Description value) {
    const std::lock_guard<std::mutex> guard(lock);
    description = value;
}

void StandInGateway::SetAnswer(const std::string& action, Answer answer) {
    // The choice holds for every later call of this action until it is set again.
    const std::lock_guard<std::mutex> guard(lock);
    answers[action] = answer;
}

std::map<std::pair<std::string, std::string>, StandInGateway::Mapping> StandInGateway::GetMappings() const {
    const std::lock_guard<std::mutex> guard(lock);
    // Returns a copy made under the lock, so the caller can examine it while the server goes on
    // changing the original.
    return mappings;
}

void StandInGateway::PutMapping(const std::string& protocol, const std::string& externalPort, const Mapping& mapping) {
    const std::lock_guard<std::mutex> guard(lock);
    mappings[{protocol, externalPort}] = mapping;
}

std::vector<StandInGateway::Request> StandInGateway::GetRequests() const {
    const std::lock_guard<std::mutex> guard(lock);
    return requests;
}

std::vector<std::string> StandInGateway::GetActions() const {
    std::vector<std::string> actions;
    // GetRequests takes the lock itself; holding it here as well would deadlock, since std::mutex
    // is not recursive.
    for (const Request& request : GetRequests()) {
        if (request.action != "GET") {
            actions.push_back(request.action);
        }
    }
    return actions;
}

void StandInGateway::Serve() {
    for (;;) {
        pollfd entries[2] = {{listener, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        // Waits without a time limit. The wake byte is looked at before the listener, so a
        // connection still pending at shutdown is not served.
        if (poll(entries, 2, -1) < 0 || (entries[1].revents & POLLIN) != 0) {
            return;
        }
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            HandleConnection(connection);
            close(connection);
        }
    }
}

void StandInGateway::HandleConnection(int connection) {
    std::string head;
    std::string body;
    if (!ReadRequest(connection, head, body)) {
        // An incomplete request is neither recorded nor answered; Serve just closes the
        // connection.
        return;
    }
    // With position 0, rfind tests only the start of the text. The path is not looked at, so any
    // GET receives the description.
    if (head.rfind("GET ", 0) == 0) {
        Description current;
        {
            // The lock ends with this block, so a slow client does not block the test's setters
            // and getters while the reply is sent.
            const std::lock_guard<std::mutex> guard(lock);
            requests.push_back({"GET", ""});
            current = description;
        }
        switch (current) {
            case Description::NOT_FOUND:
                Reply(connection, HTTP_NOT_FOUND, "Not Found", "<html><body>404 Not Found</body></html>");
                return;
            case Description::JUNK:
                Reply(connection, HTTP_OK, "OK", "this is not a device description");
                return;
            case Description::NO_ANSWER:
                return;
            // The remaining choices are all well-formed descriptions; DescriptionText works out
            // how they differ.
            default:
                Reply(connection, HTTP_OK, "OK", DescriptionText());
                return;
        }
    }
    // The action is the SOAPAction header's text after '#', without its quotes.
    std::string action;
    const size_t hash = head.find('#');
    if (hash != std::string::npos) {
        // Stops at the closing quote, or at the line end if the value is unquoted. Without a '#'
        // the action stays empty, which normally ends in the invalid action fault.
        const size_t end = head.find_first_of("\"\r\n", hash);
        action = head.substr(hash + 1, end == std::string::npos ? std::string::npos : end - hash - 1);
    }
    const SoapReply reply = AnswerSoap(action, body);
    if (reply.answered) {
        Reply(connection, reply.status, reply.status == HTTP_OK ? "OK" : "Internal Server Error", reply.body);
    }
}

StandInGateway::SoapReply StandInGateway::AnswerSoap(const std::string& action, const std::string& body) {
    const std::lock_guard<std::mutex> guard(lock);
    requests.push_back({action, body});
    const auto chosen = answers.find(action);
    const Answer answer = chosen != answers.end() ? chosen->second : Answer::NORMAL;
    // An element missing from the body gives an empty string in the key.
    const std::pair<std::string, std::string> key{ElementText(body, "NewProtocol"),
                                                  ElementText(body, "NewExternalPort")};
    switch (answer) {
        case Answer::REFUSE:
            return Fault(UPNP_CONFLICT_IN_MAPPING_ENTRY);
        case Answer::ERROR_PAGE:
            return {HTTP_ERROR, "<html><body>500 Internal Server Error</body></html>"};
        case Answer::JUNK:
            return {HTTP_OK, "this is not a SOAP answer"};
        case Answer::EMPTY:
            return {HTTP_OK, ""};
        case Answer::NO_ANSWER:
            // The third value clears answered, so HandleConnection sends nothing and the status is
            // ignored.
            return {HTTP_OK, "", false};
        case Answer::PRETEND:
            return Response(action, "");
        // NORMAL and OTHER_CLIENT go on to the real handling below; the other choices have
        // returned by now without touching the mappings.
        default:
            break;
    }
    if (action == "AddPortMapping") {
        Mapping made{ElementText(body, "NewInternalClient"), ElementText(body, "NewInternalPort"),
                     ElementText(body, "NewPortMappingDescription")};
        // Matters only when adding: for the other actions OTHER_CLIENT behaves like NORMAL.
        if (answer == Answer::OTHER_CLIENT) {
            made.internalClient = OTHER_CLIENT_ADDRESS;
        }
        // Replaces an existing mapping with the same protocol and external port. The conflict
        // fault comes only from REFUSE.
        mappings[key] = made;
        return Response(action, "");
    }
    const auto found = mappings.find(key);
    if (action == "DeletePortMapping") {
        if (found == mappings.end()) {
            return Fault(UPNP_NO_SUCH_ENTRY);
        }
        mappings.erase(found);
        return Response(action, "");
    }
    if (action == "GetSpecificPortMappingEntry") {
        if (found == mappings.end()) {
            return Fault(UPNP_NO_SUCH_ENTRY);
        }
        // The stored texts go back exactly as they arrived, with entities still escaped, so the
        // XML stays well-formed. The enabled flag and the lease duration are fixed and do not
        // reflect what was asked for.
        return Response(action, Element("NewInternalPort", found->second.internalPort) +
                                    Element("NewInternalClient", found->second.internalClient) +
                                    Element("NewEnabled", "1") +
                                    Element("NewPortMappingDescription", found->second.description) +
                                    Element("NewLeaseDuration", "0"));
    }
    return Fault(UPNP_INVALID_ACTION);
}

std::string StandInGateway::DescriptionText() const {
    // A relative address, which the client has to resolve against the description's own address or
    // against URLBase if there is one.
    std::string control = "<controlURL>/ctl/IPConn</controlURL>";
    std::string base;
    switch (description) {
        case Description::NO_CONTROL_ADDRESS:
            control = "<controlURL></controlURL>";
            break;
        case Description::FOREIGN_CONTROL:
            // Same port but a different loopback host, so only a comparison of hosts can tell it
            // from this server.
            control = "<controlURL>http://127.0.0.2:" + std::to_string(port) + "/ctl/IPConn</controlURL>";
            break;
        case Description::FOREIGN_BASE:
            // The control address stays relative, so it is this base that leads it away: with the
            // server on port 40000 it resolves to port 40001.
            base = "<URLBase>http://127.0.0.1:" + std::to_string(port + 1) + "/</URLBase>";
            break;
        default:
            break;
    }
    std::string root;
    if (description == Description::NOT_A_GATEWAY) {
        root =
            Device("MediaRenderer:1",
                   Service("urn:schemas-upnp-org:service:RenderingControl:1", "<controlURL>/ctl/RC</controlURL>"), "");
    } else {
        // The tree is built from the inside out: the connection device goes into the WAN device,
        // and that into the gateway root. For NO_CONNECTION the empty string makes Device leave
        // out the inner list.
        const std::string connection = description == Description::NO_CONNECTION
                                           ? ""
                                           : Device("WANConnectionDevice:1", Service(SERVICE_TYPE, control), "");
        const std::string wan = Device("WANDevice:1",
                                       Service("urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1",
                                               "<controlURL>/ctl/CmnIfCfg</controlURL>"),
                                       connection);
        root = Device("InternetGatewayDevice:1", "", wan);
    }
    return "<?xml version=\"1.0\"?>\r\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
           "<minor>0</minor></specVersion>" +
           base + root + "</root>\r\n";
}
