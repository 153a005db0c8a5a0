// The port-mapping layer's rule for the gateway addresses it reads a description from.

#include <gtest/gtest.h>

#include <string>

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

TEST(PortMap, OpeningARefusedAddressMakesNoDevice) {
    std::unique_ptr<Platform::PortMapDevice> device;
    // The table above refuses this same address for the space in its path. Open answers FAILED and
    // the caller's pointer stays null.
    EXPECT_EQ(Platform::PortMapStatus::FAILED, Platform::PortMapDevice::Open("http://10.0.0.1/a b", device));
    EXPECT_EQ(nullptr, device);
}

}  // namespace
