#pragma once

// The network namespace that ./test.sh runs the suite in: the loopback and one veth pair whose
// two ends both lie inside it, qmlan0 (with the namespace's own address, the multicast group
// routed through it) and qmlan1. Only loopback there where no veth pair can be made.

// Whether this process has no interface but those, so that nothing it sends, multicast
// included, can reach another machine. Tests that multicast skip themselves everywhere else.
bool InTestNamespace();

// The text a test that multicasts gives when it skips itself outside the suite's namespace.
extern const char OUTSIDE_TEST_NAMESPACE[];
