// The own address that LAN and Internet games bind and announce, chosen inside network
// namespaces of their own made for each case (a veth pair gives a non-loopback interface there).
// Nothing is sent to any address.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/Net/Net.h"

namespace {

struct Choice {
    std::string own;
    std::string hostName;
};

// Makes a network namespace of its own in a child process, runs the set-up commands there and
// reports the own address and the host name's address the child sees. Empty when no namespace
// can be made here; a failed command fails the test.
std::optional<Choice> ChooseInOwnNamespace(const std::vector<std::string>& commands) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "no pipe";
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string report = "unshare";
        if (unshare(CLONE_NEWNET) == 0) {
            report.clear();
            for (const std::string& command : commands) {
                if (std::system(command.c_str()) != 0) {
                    report = "failed: " + command;
                    break;
                }
            }
            if (report.empty()) {
                report = "ok\n" + Platform::ResolveOwnAddress() + "\n" + Platform::ResolveHostNameAddress();
            }
        }
        const ssize_t written = write(pipeEnds[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;) {
        report.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (report == "unshare") {
        return std::nullopt;
    }
    if (!report.starts_with("ok\n")) {
        ADD_FAILURE() << report;
        return std::nullopt;
    }
    const size_t split = report.find('\n', 3);
    return Choice{report.substr(3, split - 3), split == std::string::npos ? "" : report.substr(split + 1)};
}

struct AddressCase {
    const char* name;
    std::vector<std::string> commands;
    // Empty: the host name's address is the fall back.
    const char* expected;
};

// A case prints as its name, so the names ctest lists stay the same from run to run.
void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string VETH = "ip link add qm0 type veth peer name qm1";
const std::string VETH_ADDRESS = "ip addr add 10.77.0.1/24 dev qm0";
const std::string VETH_UP = "ip link set qm0 up && ip link set qm1 up";
const std::string LOOPBACK_UP = "ip link set lo up";
// An address that lives on the loopback, where some set-ups put the host name's address.
const std::string LOOPBACK_EXTRA = "ip addr add 10.9.9.9/32 dev lo";

const AddressCase ADDRESS_CASES[] = {
    {"AnUpInterfaceGivesItsAddress", {LOOPBACK_UP, VETH, VETH_ADDRESS, VETH_UP}, "10.77.0.1"},
    {"AnInterfaceThatIsDownIsPassedOver", {LOOPBACK_UP, VETH, VETH_ADDRESS}, ""},
    {"LoopbackAloneLeavesTheHostName", {LOOPBACK_UP, LOOPBACK_EXTRA}, ""},
    {"TheLoopbacksAddressesAreNeverChosen", {LOOPBACK_UP, LOOPBACK_EXTRA, VETH, VETH_ADDRESS, VETH_UP}, "10.77.0.1"},
    {"AnUpInterfaceWithoutIpv4IsPassedOver", {LOOPBACK_UP, VETH, VETH_UP}, ""},
};

class OwnAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(OwnAddress, IsTheFirstNonLoopbackAddressOfAnUpInterface) {
    const AddressCase& param = GetParam();
    const std::optional<Choice> choice = ChooseInOwnNamespace(param.commands);
    if (!choice) {
        if (HasFailure()) {
            return;
        }
        GTEST_SKIP() << "no network namespace can be made here";
    }
    const std::string expected = param.expected[0] != '\0' ? param.expected : choice->hostName;
    EXPECT_EQ(expected, choice->own);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, OwnAddress, ::testing::ValuesIn(ADDRESS_CASES),
                         [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

}  // namespace
