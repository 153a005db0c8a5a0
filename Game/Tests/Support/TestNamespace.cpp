#include "Support/TestNamespace.h"

#include <net/if.h>

#include <string>

namespace {

// As test.sh names them: the loopback, and the two ends of the veth pair.
const char LOOPBACK[] = "lo";
const char* const PAIR_ENDS[] = {"qmlan0", "qmlan1"};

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
