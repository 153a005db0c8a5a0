/*
 * Runs a small UDP responder on a thread of its own, from construction to destruction. The
 * constructor binds the socket, joins the group and starts Serve, which records each search and
 * then answers it; the destructor wakes that thread through a pipe, joins it and closes the
 * descriptors. The recorded targets and time-to-live are shared with the test's thread and are
 * guarded by one mutex, while the descriptors and the locations are left unchanged as long as the
 * thread runs.
 */
#include "Network/StandInSsdpResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr uint16_t SSDP_PORT = 1900;
const char SSDP_GROUP[] = "239.255.255.250";
constexpr size_t MAX_DATAGRAM_SIZE = 2048;

// A header's value in an HTTP-over-UDP message: the text after "<name>:" on the first line that
// starts with the name (any case), blanks trimmed; empty when there is none.
std::string HeaderValue(const std::string& message, const std::string& name) {
    size_t start = 0;
    while (start < message.size()) {
        size_t end = message.find("\r\n", start);
        if (end == std::string::npos) {
            end = message.size();
        }
        const std::string line = message.substr(start, end - start);
        // The length check comes first so that the colon's index is inside the line. For the name
        // "ST" and the line "ST: ssdp:all", the colon is at 2, the search for text starts at 3,
        // and the value runs from 4 to the end.
        if (line.size() > name.size() && line[name.size()] == ':' &&
            strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            const size_t first = line.find_first_not_of(' ', name.size() + 1);
            const size_t last = line.find_last_not_of(' ');
            return first == std::string::npos ? "" : line.substr(first, last - first + 1);
        }
        // After a last line without a line break this steps past the message's size, which ends
        // the loop.
        start = end + 2;
    }
    return "";
}

std::string Answer(const std::string& target, const std::string& location, size_t device) {
    std::string text = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nEXT:\r\nSERVER: Stand-in/1.0 UPnP/1.1\r\n";
    text += "ST: " + target + "\r\n";
    // The sum has twelve digits, which fills the last group of the UUID, and differs per device:
    // device 1 ends in 100000000001.
    text += "USN: uuid:00000000-0000-0000-0000-" + std::to_string(100000000000 + device) + "::" + target + "\r\n";
    if (!location.empty()) {
        text += "LOCATION: " + location + "\r\n";
    }
    return text + "\r\n";
}

}  // namespace

StandInSsdpResponder::StandInSsdpResponder(std::vector<std::string> locations) : locations(std::move(locations)) {
    socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(socket, 0);
    const int on = 1;
    EXPECT_EQ(0, setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)));
    // Makes the system attach the time-to-live to each datagram as a control message, which Serve
    // looks for.
    EXPECT_EQ(0, setsockopt(socket, IPPROTO_IP, IP_RECVTTL, &on, sizeof(on)));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(SSDP_PORT);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // No interface named: the group is joined where the system routes it, which is where a
    // search that names no interface goes.
    ip_mreq membership{};
    inet_pton(AF_INET, SSDP_GROUP, &membership.imr_multiaddr);
    membership.imr_interface.s_addr = htonl(INADDR_ANY);
    const bool bound = bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    const bool joined =
        bound && setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) == 0;
    EXPECT_TRUE(bound) << std::strerror(errno);
    EXPECT_TRUE(joined) << std::strerror(errno);
    // Without the group there is no thread and no pipe; the socket goes back to -1, which is what
    // IsListening and the destructor test.
    if (!joined) {
        close(socket);
        socket = -1;
        return;
    }
    // Serve polls without a time limit, so a byte in this pipe is what gets it out of an idle
    // wait.
    int wake[2] = {-1, -1};
    EXPECT_EQ(0, pipe(wake));
    wakeRead = wake[0];
    wakeWrite = wake[1];
    // Started last, because Serve reads the socket and the pipe's end without the lock.
    server = std::thread(&StandInSsdpResponder::Serve, this);
}

StandInSsdpResponder::~StandInSsdpResponder() {
    if (server.joinable()) {
        const char stop = 0;
        EXPECT_EQ(1, write(wakeWrite, &stop, 1));
        // The thread has to be over before the descriptors it polls are closed.
        server.join();
    }
    if (socket >= 0) {
        close(socket);
    }
    if (wakeRead >= 0) {
        close(wakeRead);
        close(wakeWrite);
    }
}

std::vector<std::string> StandInSsdpResponder::GetSearchTargets() const {
    const std::lock_guard<std::mutex> guard(lock);
    return searchTargets;
}

int StandInSsdpResponder::GetFirstTimeToLive() const {
    const std::lock_guard<std::mutex> guard(lock);
    return firstTimeToLive;
}

void StandInSsdpResponder::Serve() {
    for (;;) {
        pollfd entries[2] = {{socket, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        // The pipe is looked at before the socket, so a stop wins over a search that is waiting as
        // well.
        if (poll(entries, 2, -1) < 0 || (entries[1].revents & POLLIN) != 0) {
            return;
        }
        char buffer[MAX_DATAGRAM_SIZE];
        // Room for one int, the time-to-live, aligned as the CMSG macros need to read a header in
        // it.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        sockaddr_in sender{};
        iovec part{buffer, sizeof(buffer)};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof(sender);
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t received = recvmsg(socket, &message, 0);
        if (received <= 0) {
            continue;
        }
        const std::string text(buffer, static_cast<size_t>(received));
        // With position 0, rfind matches at the very start only, so other SSDP messages are passed
        // over.
        if (text.rfind("M-SEARCH * HTTP/1.1\r\n", 0) != 0) {
            continue;
        }
        int timeToLive = 0;
        for (cmsghdr* entry = CMSG_FIRSTHDR(&message); entry != nullptr; entry = CMSG_NXTHDR(&message, entry)) {
            if (entry->cmsg_level == IPPROTO_IP && entry->cmsg_type == IP_TTL) {
                // Copied bytewise, since the data in a control message need not be aligned for an
                // int.
                std::memcpy(&timeToLive, CMSG_DATA(entry), sizeof(timeToLive));
            }
        }
        const std::string target = HeaderValue(text, "ST");
        {
            // The search is recorded before it is answered, so a test that has seen an answer
            // finds its target in the list. The lock is let go of before the sending.
            const std::lock_guard<std::mutex> guard(lock);
            searchTargets.push_back(target);
            if (firstTimeToLive == 0) {
                firstTimeToLive = timeToLive;
            }
        }
        for (size_t device = 0; device < locations.size(); ++device) {
            const std::string answer = Answer(target, locations[device], device);
            sendto(socket, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&sender),
                   message.msg_namelen);
        }
    }
}
