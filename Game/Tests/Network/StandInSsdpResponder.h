#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The search side of UPnP devices as the tests see them: a UDP socket on the SSDP port that
// joins the SSDP multicast group where this machine routes it, as a device on the network
// would, and answers every M-SEARCH, to its sender only, once for each description address it
// is given, in that order. Not part of the game. It multicasts nothing, but every search sent
// in its network namespace reaches it: only for the suite's namespace, one at a time there.
class StandInSsdpResponder {
public:
    // Each answer carries one of the addresses as its LOCATION; an empty one gives an answer
    // without a LOCATION.
    explicit StandInSsdpResponder(std::vector<std::string> locations);
    ~StandInSsdpResponder();
    StandInSsdpResponder(const StandInSsdpResponder&) = delete;
    StandInSsdpResponder& operator=(const StandInSsdpResponder&) = delete;

    // Whether the socket is bound to the SSDP port and joined to the group.
    bool IsListening() const { return socket >= 0; }
    // The search target (ST) of each M-SEARCH heard, in order.
    std::vector<std::string> GetSearchTargets() const;
    // The multicast time-to-live the first M-SEARCH heard was sent with; 0 before one.
    int GetFirstTimeToLive() const;

private:
    void Serve();

    const std::vector<std::string> locations;
    int socket = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    mutable std::mutex lock;
    std::vector<std::string> searchTargets;
    int firstTimeToLive = 0;
    std::thread server;
};
