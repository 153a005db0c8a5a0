#pragma once

// The network namespace that ./test.sh runs the suite in: the loopback and one veth pair whose
// two ends both lie inside it, qmlan0 (with the namespace's own address, the multicast group
// routed through it) and qmlan1. Only loopback there where no veth pair can be made.

// Whether this process has no interface but those, so that nothing it sends, multicast
// included, can reach another machine. Tests that multicast skip themselves everywhere else.
bool InTestNamespace();

// The text a test that multicasts gives when it skips itself outside the suite's namespace.
extern const char OUTSIDE_TEST_NAMESPACE[];

// Holds a lock that is the same for every process in this network namespace, from its
// construction to its destruction: tests that share something the namespace has only one of
// (a fixed port every member of a multicast group hears) hold it to run one at a time, whether
// ctest runs them side by side or several programs run at once. The lock is an abstract Unix
// socket name, which belongs to the network namespace and goes with the process.
class NamespaceLock {
public:
    // name: what the lock guards. Waits for the lock up to WAIT_SECONDS.
    explicit NamespaceLock(const char* name);
    ~NamespaceLock();
    NamespaceLock(const NamespaceLock&) = delete;
    NamespaceLock& operator=(const NamespaceLock&) = delete;

    static constexpr int WAIT_SECONDS = 100;

    bool IsHeld() const { return descriptor >= 0; }

private:
    int descriptor = -1;
};
