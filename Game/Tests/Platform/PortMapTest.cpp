// The port-mapping layer's rules for the gateway addresses it reads a description from, named
// or found by a search.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Net/Net.h"
#include "Platform/PortMap/PortMap.h"

namespace {

// A row's address is printed when its expectation fails, since the rows share one assertion and
// its line alone would not tell them apart.
TEST(PortMap, ReadsDescriptionsOnlyFromPlainHttpAddresses) {
    struct Case {
        std::string address;
        bool usable;
    };
    // Scheme, host and slash take 16 characters, so the last two rows are exactly
    // PORT_MAP_TEXT_LIMIT long and one longer: the limit itself still passes. Port 65535 passes
    // while 0 and 65536 do not, and leaving the port out is fine but a colon with no digits is
    // not.
    const Case cases[] = {
        {"http://192.168.1.1:5000/rootDesc.xml", true},
        {"http://router.local/desc", true},
        {"http://10.0.0.1", true},
        {"http://10.0.0.1:65535", true},
        {"", false},
        {"http://", false},
        {"https://10.0.0.1/rootDesc.xml", false},
        {"ftp://10.0.0.1/rootDesc.xml", false},
        {"http://10.0.0.1:0/", false},
        {"http://10.0.0.1:65536/", false},
        {"http://10.0.0.1:/", false},
        {"http://10.0.0.1:123456/", false},
        {"http://[::1]/rootDesc.xml", false},
        {"http://user@10.0.0.1/", false},
        {"http://10.0.0.1/a b", false},
        {"http://10.0.0.1/\r\nHost: elsewhere", false},
        {"http://10.0.0.1/" + std::string(Platform::PORT_MAP_TEXT_LIMIT - 16, 'a'), true},
        {"http://10.0.0.1/" + std::string(Platform::PORT_MAP_TEXT_LIMIT - 16, 'a') + "a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.usable, Platform::IsPortMapDescriptionAddress(c.address)) << c.address;
    }
}

TEST(PortMap, ASearchAnswerIsFollowedOnlyToAHostOnTheMachinesOwnNetworks) {
    struct Case {
        std::string address;
        bool followed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:5000/rootDesc.xml", true},
        // The loopback's network is all of 127/8.
        {"http://127.3.2.1/desc", true},
        // On no network of this machine (a range kept for documentation).
        {"http://203.0.113.9:5000/rootDesc.xml", false},
        {"http://0.0.0.0:5000/rootDesc.xml", false},
        {"http://255.255.255.255/rootDesc.xml", false},
        // A name could resolve to anywhere.
        {"http://localhost:5000/rootDesc.xml", false},
        {"http://router.local/rootDesc.xml", false},
        // What a named address may not be either.
        {"https://127.0.0.1/rootDesc.xml", false},
        {"http://127.0.0.1:0/", false},
        {"http://127.0.0.1/a b", false},
        {"http://[::1]/rootDesc.xml", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.followed, Platform::IsDiscoveredDescriptionAddress(c.address)) << c.address;
    }
    // This machine's own address lies on its own network.
    const std::string own = Platform::ResolveOwnAddress();
    if (!own.empty()) {
        EXPECT_TRUE(Platform::IsDiscoveredDescriptionAddress("http://" + own + ":5000/rootDesc.xml")) << own;
    }
}

TEST(PortMap, OpeningARefusedAddressMakesNoDevice) {
    std::unique_ptr<Platform::PortMapDevice> device;
    // The table above refuses this same address for the space in its path. Open answers FAILED and
    // the caller's pointer stays null.
    EXPECT_EQ(Platform::PortMapStatus::FAILED, Platform::PortMapDevice::Open("http://10.0.0.1/a b", device));
    EXPECT_EQ(nullptr, device);
}

}  // namespace
