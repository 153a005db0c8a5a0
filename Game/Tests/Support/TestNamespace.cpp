#include "Support/TestNamespace.h"

#include <net/if.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>

namespace {

// As test.sh names them: the loopback, and the two ends of the veth pair.
const char LOOPBACK[] = "lo";
const char* const PAIR_ENDS[] = {"qmlan0", "qmlan1"};
// How often a waiting lock tries again.
constexpr int RETRY_MS = 10;

}  // namespace

const char OUTSIDE_TEST_NAMESPACE[] =
    "this test multicasts: it runs only in the network namespace of ./test.sh, where nothing reaches another machine";

bool InTestNamespace() {
    struct if_nameindex* interfaces = if_nameindex();
    if (interfaces == nullptr) {
        return false;
    }
    bool onlyKnown = true;
    size_t pairEnds = 0;
    for (const struct if_nameindex* entry = interfaces; entry->if_index != 0; ++entry) {
        const std::string name = entry->if_name != nullptr ? entry->if_name : "";
        const bool pairEnd = name == PAIR_ENDS[0] || name == PAIR_ENDS[1];
        pairEnds += pairEnd ? 1 : 0;
        onlyKnown = onlyKnown && (pairEnd || name == LOOPBACK);
    }
    if_freenameindex(interfaces);
    // One end alone could be joined to a peer in another namespace: both, or neither.
    return onlyKnown && (pairEnds == 0 || pairEnds == 2);
}

NamespaceLock::NamespaceLock(const char* name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A leading zero byte makes the name abstract: no file, and one name per network namespace.
    const std::string text = std::string("quelmarvik-test-lock-") + name;
    const size_t length = std::min(text.size(), sizeof(address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, text.data(), length);
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(WAIT_SECONDS);
    while (descriptor < 0 && std::chrono::steady_clock::now() < giveUp) {
        const int candidate = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (candidate < 0) {
            return;
        }
        if (bind(candidate, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
            descriptor = candidate;
            return;
        }
        const int error = errno;
        close(candidate);
        if (error != EADDRINUSE) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(RETRY_MS));
    }
}

NamespaceLock::~NamespaceLock() {
    if (descriptor >= 0) {
        close(descriptor);
    }
}
