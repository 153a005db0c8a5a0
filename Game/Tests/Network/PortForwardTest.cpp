// Port forwarding against a stand-in gateway on 127.0.0.1, named by its description's address or
// found by a search that a stand-in device answers: the mappings it makes and removes, and the
// console line of every way a step fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Network/PortForward.h"
#include "Network/StandInGateway.h"
#include "Network/StandInSsdpResponder.h"
#include "Platform/PortMap/PortMap.h"
#include "Support/AppCore.h"
#include "Support/ConsoleRecorder.h"
#include "Support/TestNamespace.h"
#include "System/Application.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

using Answer = StandInGateway::Answer;
using Description = StandInGateway::Description;

// The tests compare these lines whole, so a change of wording in PortForward has to be made here
// too. In the cases below, a "failed" line of Access means that the step could not be carried out,
// and a "null" line that something answered but did not offer what was needed.
const char ACCESS_INIT_FAILED[] = "PortForward::Access CoInitialize failed";
const char ACCESS_NAT_FAILED[] = "PortForward::Access CoCreateInstance IUPnPNAT failed";
const char ACCESS_NAT_NULL[] = "PortForward::Access CoCreateInstance succeeded, but left Nat null";
const char ACCESS_COLLECTION_FAILED[] = "PortForward::Access Nat->get_StaticPortMappingCollection failed";
const char ACCESS_COLLECTION_NULL[] =
    "PortForward::Access Nat->get_StaticPortMappingCollection succeeded, but left Collection null";
const char ADD_FAILED[] = "PortForward::Add Collection->Add failed";
const char ADD_MAPPING_NULL[] = "PortForward::Add Collection->Add succeeded, but left Mapping null";
const char REMOVE_FAILED[] = "PortForward::Remove Collection->Remove failed";

// The mappings are made for this address but nothing connects to it.
const char CLIENT[] = "192.168.1.20";
// The two ports differ so that swapping them would show. Several tests spell them as the texts
// "27960" and "27961", which must change along with these constants.
constexpr long EXTERNAL_PORT = 27960;
constexpr long INTERNAL_PORT = 27961;

// A loopback port with nothing listening on it: bound, then closed again.
uint16_t ClosedPort() {
    // A TCP socket that never listens or connects leaves nothing behind when closed, so a later
    // connection to the port is refused at once instead of timing out.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, so the system picks a free one, and getsockname then
    // reads which. The number must be read before the close.
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

class PortForwardTest : public ::testing::Test {
protected:
    // Runs after the test body but before the members are destroyed, so the recorder and the app
    // core still exist here.
    void TearDown() override { Singleton<DebugOutput>::Destroy(); }

    // The console lines printed since the mark (a count of lines).
    std::vector<std::string> Lines(size_t mark = 0) const {
        // The lines are taken once, so both iterators belong to the same vector. A mark past the
        // end is cut to the size and gives an empty result: with three lines, mark 2 gives the
        // last one and mark 5 none.
        const std::vector<std::string> lines = console.GetLines();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark, lines.size())), lines.end()};
    }
    // Taken before a step, it lets Lines show what that step alone printed. Loops over several
    // cases in one test need this, because the console is not emptied between them.
    size_t Mark() const { return console.GetCount(); }

    ConsoleRecorder console;

    // A forwarder that has reached the stand-in's collection.
    PortForward& Accessed() {
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(forward.Access());
        return forward;
    }

    // The defaults form a request that the gateway accepts, so a test names just the arguments it
    // is about. It works on the fixture's forwarder, which must have had its Access first.
    bool Add(char protocol = 'u', long externalPort = EXTERNAL_PORT, long internalPort = INTERNAL_PORT,
             const char* client = CLIENT, const char* description = "Quelmarvik") {
        return forward.Add(protocol, externalPort, internalPort, client, description);
    }

    // Lists the control requests alone. Reading the description is not among them, but it does
    // appear in GetRequests with the action "GET".
    std::vector<std::string> SoapActions() const { return gateway.GetActions(); }

    ScopedAppCore app;
    StandInGateway gateway;
    PortForward forward{gateway.DescriptionAddress()};
};

// Reaching the collection takes no more than the description, so the list of control actions stays
// empty.
TEST_F(PortForwardTest, AccessReachesTheGatewaysCollectionQuietly) {
    EXPECT_TRUE(forward.Access());
    EXPECT_TRUE(forward.HasRouter());
    EXPECT_TRUE(forward.HasCollection());
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(SoapActions().empty());
}

// One way for Access to fail, with the line and the state it must leave behind.
struct AccessCase {
    const char* name;
    // A function and not a text, because the gateway's port is known only once the fixture of the
    // running test has started it.
    std::function<std::string(const StandInGateway&)> address;
    Description description;
    const char* line;
    bool router;  // whether the router was obtained before the failure
};

// A case prints as its name, so the names ctest lists stay the same from run to run.
void PrintTo(const AccessCase& c, std::ostream* out) {
    *out << c.name;
}

// Lets a table row name the gateway's true address where the fault lies in the description.
std::string Served(const StandInGateway& gateway) {
    return gateway.DescriptionAddress();
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second Test base
// next to the one the fixture already has.
class AccessFailureTest : public PortForwardTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessFailureTest, AccessFailsInTheWordsOfItsStep) {
    const AccessCase& c = GetParam();
    // The description must be set before Access, which reads it.
    gateway.SetDescription(c.description);
    // A forwarder of its own is used, since the fixture's one is already bound to the correct
    // address.
    PortForward failing(c.address(gateway));
    EXPECT_FALSE(failing.Access());
    // This has to be checked before the Add below, which prints a failure line of its own.
    EXPECT_EQ(std::vector<std::string>{c.line}, Lines());
    EXPECT_EQ(c.router, failing.HasRouter());
    EXPECT_FALSE(failing.HasCollection());
    // Nothing is asked of a gateway that was not reached as one.
    EXPECT_TRUE(SoapActions().empty());
    // After a failed Access there is no collection, so Add must fail on its own side without
    // sending anything.
    EXPECT_FALSE(failing.Add('u', EXTERNAL_PORT, INTERNAL_PORT, CLIENT, "Quelmarvik"));
    EXPECT_TRUE(SoapActions().empty());
}

// Rows follow the order of the steps. The first four addresses are rejected as text, before
// anything is contacted: a wrong scheme, port 70000 above 65535, a blank and a line end. Then come
// a gateway that can't be reached or stays silent, one whose description is missing or not a
// gateway's, and last a gateway without a usable connection. Only in that last group has the
// router been obtained. A control address on another host or port counts as no collection at all.
const AccessCase ACCESS_CASES[] = {
    {"NotHttp", [](const StandInGateway& g) { return "ftp://127.0.0.1:" + std::to_string(g.GetPort()) + "/"; },
     Description::GATEWAY, ACCESS_INIT_FAILED, false},
    {"PortOutOfRange", [](const StandInGateway&) { return std::string("http://127.0.0.1:70000/rootDesc.xml"); },
     Description::GATEWAY, ACCESS_INIT_FAILED, false},
    {"BlankInAddress", [](const StandInGateway& g) { return Served(g) + " x"; }, Description::GATEWAY,
     ACCESS_INIT_FAILED, false},
    {"LineEndInAddress", [](const StandInGateway& g) { return Served(g) + "\r\nHost: elsewhere"; },
     Description::GATEWAY, ACCESS_INIT_FAILED, false},
    {"NothingListening",
     [](const StandInGateway&) { return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/rootDesc.xml"; },
     Description::GATEWAY, ACCESS_NAT_FAILED, false},
    {"DescriptionNeverAnswered", &Served, Description::NO_ANSWER, ACCESS_NAT_FAILED, false},
    {"DescriptionNotFound", &Served, Description::NOT_FOUND, ACCESS_NAT_NULL, false},
    {"DescriptionIsJunk", &Served, Description::JUNK, ACCESS_NAT_NULL, false},
    {"DeviceIsNoGateway", &Served, Description::NOT_A_GATEWAY, ACCESS_NAT_NULL, false},
    {"GatewayWithoutConnection", &Served, Description::NO_CONNECTION, ACCESS_COLLECTION_FAILED, true},
    {"ConnectionWithoutControl", &Served, Description::NO_CONTROL_ADDRESS, ACCESS_COLLECTION_NULL, true},
    {"ControlOnAnotherHost", &Served, Description::FOREIGN_CONTROL, ACCESS_COLLECTION_NULL, true},
    {"BaseOnAnotherPort", &Served, Description::FOREIGN_BASE, ACCESS_COLLECTION_NULL, true},
};

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Steps, AccessFailureTest, ::testing::ValuesIn(ACCESS_CASES),
                         [](const ::testing::TestParamInfo<AccessCase>& info) { return std::string(info.param.name); });

// 't' gives TCP and 'u' gives UDP; the 'x' row shows that an unknown letter falls to UDP and is
// not refused.
TEST_F(PortForwardTest, AddMapsThePortsOfTheProtocolToTheClient) {
    struct Case {
        char protocol;
        const char* name;
    };
    const Case cases[] = {{'t', "TCP"}, {'u', "UDP"}, {'x', "UDP"}};
    Accessed();
    long port = EXTERNAL_PORT;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        // Every case gets an external port of its own, 27961 to 27963, so the lookup can't find a
        // mapping that an earlier case made.
        ++port;
        ASSERT_TRUE(Add(c.protocol, port, INTERNAL_PORT));
        const auto mappings = gateway.GetMappings();
        // The gateway keys its mappings by protocol and external port as text, so the same port
        // may be mapped once for each protocol.
        const auto made = mappings.find({c.name, std::to_string(port)});
        ASSERT_NE(mappings.end(), made);
        EXPECT_EQ(CLIENT, made->second.internalClient);
        EXPECT_EQ(std::to_string(INTERNAL_PORT), made->second.internalPort);
        EXPECT_EQ("Quelmarvik", made->second.description);
        // The forwarder keeps the mapping it last made, and this must agree with what the gateway
        // stored.
        ASSERT_NE(nullptr, forward.GetMapping());
        EXPECT_EQ(c.name, forward.GetMapping()->protocol);
        EXPECT_EQ(port, forward.GetMapping()->externalPort);
        EXPECT_EQ(INTERNAL_PORT, forward.GetMapping()->internalPort);
        EXPECT_EQ(CLIENT, forward.GetMapping()->internalClient);
        EXPECT_EQ("Quelmarvik", forward.GetMapping()->description);
    }
    // Each add is confirmed by reading the mapping back.
    const std::vector<std::string> expected = {"AddPortMapping", "GetSpecificPortMappingEntry",
                                               "AddPortMapping", "GetSpecificPortMappingEntry",
                                               "AddPortMapping", "GetSpecificPortMappingEntry"};
    // The list covers all three cases in order, so an extra or repeated request would fail the
    // test too.
    EXPECT_EQ(expected, SoapActions());
    EXPECT_TRUE(Lines().empty());
}

// The text tries to close its own element and to name another client. Written as text it stays
// inside the description, and the client remains the one passed in.
TEST_F(PortForwardTest, AddWritesMarkupInTheDescriptionAsText) {
    Accessed();
    ASSERT_TRUE(Add('u', EXTERNAL_PORT, INTERNAL_PORT, CLIENT,
                    "Q&A </NewPortMappingDescription><NewInternalClient>10.9.9.9</NewInternalClient>"));
    const auto mappings = gateway.GetMappings();
    ASSERT_EQ(1u, mappings.size());
    EXPECT_EQ(CLIENT, mappings.begin()->second.internalClient);
    EXPECT_EQ("Q&amp;A &lt;/NewPortMappingDescription&gt;&lt;NewInternalClient&gt;10.9.9.9&lt;/NewInternalClient&gt;",
              mappings.begin()->second.description);
}

// One way for Add to fail, either by what the gateway answers or by an argument that never leaves
// the forwarder.
struct AddCase {
    const char* name;
    Answer addAnswer;
    // Given to the read-back that follows an accepted add, so an add can fail even though the
    // first request went well.
    Answer entryAnswer;
    long externalPort;
    long internalPort;
    const char* client;
    // A length and not a text, so that the over-long row needs no literal of 256 characters.
    size_t descriptionLength;
    const char* line;
    bool asked;  // whether the request reached the gateway
};

// The test library finds this through the argument's namespace, so it must stay in the same one as
// AddCase. Without it the raw bytes of the case, pointers included, would be printed.
void PrintTo(const AddCase& c, std::ostream* out) {
    *out << c.name;
}

class AddFailureTest : public PortForwardTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddFailureTest, AddFailsInItsWordsAndKeepsNoMapping) {
    const AddCase& c = GetParam();
    Accessed();
    // A first add succeeds, so the forwarder holds a mapping. Only then does the null mapping
    // further down show that a failed add drops the earlier one.
    ASSERT_TRUE(Add());
    // Set after that first add, which needs normal answers.
    gateway.SetAnswer("AddPortMapping", c.addAnswer);
    gateway.SetAnswer("GetSpecificPortMappingEntry", c.entryAnswer);
    const std::string description(c.descriptionLength, 'd');
    // The first add has already been logged, so what matters is whether the count grows and not
    // whether it is zero.
    const size_t before = SoapActions().size();
    EXPECT_FALSE(Add('u', c.externalPort, c.internalPort, c.client, description.c_str()));
    EXPECT_EQ(std::vector<std::string>{c.line}, Lines());
    EXPECT_EQ(nullptr, forward.GetMapping());
    EXPECT_EQ(c.asked, SoapActions().size() > before);
}

// The rows that reach the gateway use external port 27961, because 27960 is mapped by the first
// add and a read-back there could find that older entry. A refusal, silence or an empty answer
// counts as a failed add; an error page, junk, or an entry that is absent, unreadable or another
// client's counts as a null mapping. The remaining rows must be stopped before sending. 65536 +
// 27960 is 93496, which cut to 16 bits would be 27960 again, so the range must be checked on the
// full number.
const AddCase ADD_CASES[] = {
    {"Refused", Answer::REFUSE, Answer::NORMAL, EXTERNAL_PORT + 1, INTERNAL_PORT, CLIENT, 4, ADD_FAILED, true},
    {"NoAnswer", Answer::NO_ANSWER, Answer::NORMAL, EXTERNAL_PORT + 1, INTERNAL_PORT, CLIENT, 4, ADD_FAILED, true},
    {"ErrorPage", Answer::ERROR_PAGE, Answer::NORMAL, EXTERNAL_PORT + 1, INTERNAL_PORT, CLIENT, 4, ADD_MAPPING_NULL,
     true},
    {"JunkAnswer", Answer::JUNK, Answer::NORMAL, EXTERNAL_PORT + 1, INTERNAL_PORT, CLIENT, 4, ADD_MAPPING_NULL, true},
    {"EmptyAnswer", Answer::EMPTY, Answer::NORMAL, EXTERNAL_PORT + 1, INTERNAL_PORT, CLIENT, 4, ADD_FAILED, true},
    {"PretendedSuccess", Answer::PRETEND, Answer::NORMAL, EXTERNAL_PORT + 1, INTERNAL_PORT, CLIENT, 4, ADD_MAPPING_NULL,
     true},
    {"MappedForAnotherClient", Answer::OTHER_CLIENT, Answer::NORMAL, EXTERNAL_PORT + 1, INTERNAL_PORT, CLIENT, 4,
     ADD_MAPPING_NULL, true},
    {"EntryUnreadable", Answer::NORMAL, Answer::JUNK, EXTERNAL_PORT + 1, INTERNAL_PORT, CLIENT, 4, ADD_MAPPING_NULL,
     true},
    {"ExternalPortZero", Answer::NORMAL, Answer::NORMAL, 0, INTERNAL_PORT, CLIENT, 4, ADD_FAILED, false},
    {"ExternalPortNegative", Answer::NORMAL, Answer::NORMAL, -1, INTERNAL_PORT, CLIENT, 4, ADD_FAILED, false},
    {"ExternalPortTooHigh", Answer::NORMAL, Answer::NORMAL, 65536 + EXTERNAL_PORT, INTERNAL_PORT, CLIENT, 4, ADD_FAILED,
     false},
    {"InternalPortTooHigh", Answer::NORMAL, Answer::NORMAL, EXTERNAL_PORT, 65536, CLIENT, 4, ADD_FAILED, false},
    {"ClientNotAnAddress", Answer::NORMAL, Answer::NORMAL, EXTERNAL_PORT, INTERNAL_PORT, "host.example", 4, ADD_FAILED,
     false},
    {"ClientMissing", Answer::NORMAL, Answer::NORMAL, EXTERNAL_PORT, INTERNAL_PORT, nullptr, 4, ADD_FAILED, false},
    {"DescriptionTooLong", Answer::NORMAL, Answer::NORMAL, EXTERNAL_PORT, INTERNAL_PORT, CLIENT, 256, ADD_FAILED,
     false},
};

INSTANTIATE_TEST_SUITE_P(Answers, AddFailureTest, ::testing::ValuesIn(ADD_CASES),
                         [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

// Neither call reaches for the gateway by itself: the request list is empty, without even a read
// of the description.
TEST_F(PortForwardTest, AddAndRemoveBeforeAccessFail) {
    EXPECT_FALSE(Add());
    EXPECT_FALSE(forward.Remove('u', EXTERNAL_PORT));
    const std::vector<std::string> expected = {ADD_FAILED, REMOVE_FAILED};
    EXPECT_EQ(expected, Lines());
    EXPECT_TRUE(gateway.GetRequests().empty());
}

// Both mappings have the same external port, so only the protocol tells them apart. Removing by
// port alone would take away the TCP one as well.
TEST_F(PortForwardTest, RemoveTakesAwayOnlyTheNamedMapping) {
    gateway.PutMapping("UDP", "27960", {CLIENT, "27961", "game"});
    gateway.PutMapping("TCP", "27960", {CLIENT, "27961", "other"});
    Accessed();
    EXPECT_TRUE(forward.Remove('u', EXTERNAL_PORT));
    const auto mappings = gateway.GetMappings();
    // A fatal check, because the next line reads the first element and the map must not be empty.
    ASSERT_EQ(1u, mappings.size());
    EXPECT_EQ("TCP", mappings.begin()->first.first);
    // The removal is confirmed by asking for the mapping again.
    const std::vector<std::string> expected = {"DeletePortMapping", "GetSpecificPortMappingEntry"};
    EXPECT_EQ(expected, SoapActions());
    EXPECT_TRUE(Lines().empty());
}

// A normal answer to the delete request is not enough: the entry is asked for again, and Remove
// succeeds only if the gateway then says that there is none. "PretendedSuccess" still finds the
// entry, and "EntryUnreadable" gets an answer that proves nothing either way.
TEST_F(PortForwardTest, RemoveFailsUnlessTheGatewayShowsTheMappingGone) {
    struct Case {
        const char* name;
        // Whether the mapping is put in place before the call, so that the failure can't come from
        // its absence.
        bool mapped;
        Answer deleteAnswer;
        Answer entryAnswer;
        long port;
    };
    // "NoSuchMapping" has to come first. The cases share one gateway, and a mapping left by a
    // refused removal would let that row succeed. The last port is 93496, which must not be cut
    // down to the mapped 27960.
    const Case cases[] = {
        {"NoSuchMapping", false, Answer::NORMAL, Answer::NORMAL, EXTERNAL_PORT},
        {"Refused", true, Answer::REFUSE, Answer::NORMAL, EXTERNAL_PORT},
        {"NoAnswer", true, Answer::NO_ANSWER, Answer::NORMAL, EXTERNAL_PORT},
        {"JunkAnswerMappingStays", true, Answer::JUNK, Answer::NORMAL, EXTERNAL_PORT},
        {"PretendedSuccess", true, Answer::PRETEND, Answer::NORMAL, EXTERNAL_PORT},
        {"EntryUnreadable", true, Answer::NORMAL, Answer::JUNK, EXTERNAL_PORT},
        {"PortTooHigh", true, Answer::NORMAL, Answer::NORMAL, 65536 + EXTERNAL_PORT},
    };
    Accessed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t mark = Mark();
        // Both answers are set anew in each round, since the ones from the previous case would
        // otherwise stay in force.
        gateway.SetAnswer("DeletePortMapping", c.deleteAnswer);
        gateway.SetAnswer("GetSpecificPortMappingEntry", c.entryAnswer);
        if (c.mapped) {
            gateway.PutMapping("UDP", "27960", {CLIENT, "27961", "game"});
        }
        EXPECT_FALSE(forward.Remove('u', c.port));
        EXPECT_EQ(std::vector<std::string>{REMOVE_FAILED}, Lines(mark));
    }
}

TEST_F(PortForwardTest, ForwardReplacesTheMappingOfThePort) {
    gateway.PutMapping("UDP", "27960", {"192.168.1.5", "5000", "old"});
    EXPECT_TRUE(forward.Forward('u', EXTERNAL_PORT, INTERNAL_PORT, CLIENT, "Quelmarvik"));
    const auto mappings = gateway.GetMappings();
    ASSERT_EQ(1u, mappings.size());
    EXPECT_EQ(CLIENT, mappings.begin()->second.internalClient);
    EXPECT_EQ("27961", mappings.begin()->second.internalPort);
    const std::vector<std::string> expected = {"DeletePortMapping", "GetSpecificPortMappingEntry", "AddPortMapping",
                                               "GetSpecificPortMappingEntry"};
    EXPECT_EQ(expected, SoapActions());
    EXPECT_TRUE(Lines().empty());
}

// With no earlier mapping the removal fails and prints its line, yet Forward goes on and returns
// true. That line is therefore normal for a port mapped for the first time and does not mean that
// Forward failed.
TEST_F(PortForwardTest, ForwardGoesOnWhenThereWasNothingToRemove) {
    EXPECT_TRUE(forward.Forward('t', EXTERNAL_PORT, INTERNAL_PORT, CLIENT, "Quelmarvik"));
    EXPECT_EQ(1u, gateway.GetMappings().count({"TCP", "27960"}));
    EXPECT_EQ(std::vector<std::string>{REMOVE_FAILED}, Lines());
}

// One line only: neither the removal nor the add is tried without a collection, or their own
// failure lines would follow.
TEST_F(PortForwardTest, ForwardStopsWhenAccessFails) {
    gateway.SetDescription(Description::NO_CONNECTION);
    EXPECT_FALSE(forward.Forward('u', EXTERNAL_PORT, INTERNAL_PORT, CLIENT, "Quelmarvik"));
    EXPECT_EQ(std::vector<std::string>{ACCESS_COLLECTION_FAILED}, Lines());
    EXPECT_TRUE(SoapActions().empty());
}

// The result is that of the add. The removal's line comes first because there was no mapping to
// remove.
TEST_F(PortForwardTest, ForwardReportsAnAddThatFails) {
    gateway.SetAnswer("AddPortMapping", Answer::REFUSE);
    EXPECT_FALSE(forward.Forward('u', EXTERNAL_PORT, INTERNAL_PORT, CLIENT, "Quelmarvik"));
    const std::vector<std::string> expected = {REMOVE_FAILED, ADD_FAILED};
    EXPECT_EQ(expected, Lines());
}

// With no router named, Access searches the local network for one. A stand-in device answers
// the search on this machine. A search multicasts: these tests run only in the suite's network
// namespace, and one at a time there, since every device of the namespace hears every search.
class PortForwardSearchTest : public PortForwardTest {
protected:
    // A search listens this long at least, and an answer near its end can double that; a little
    // more is allowed for a busy machine.
    static constexpr double SEARCH_SECONDS = Platform::PORT_MAP_SEARCH_WAIT_MS / 1000.0;
    // The sum of both listening periods, the first and the one that a late answer can add, plus
    // one second of slack.
    static constexpr double LONGEST_SEARCH_SECONDS = 2 * SEARCH_SECONDS + 1.0;

    // A skip or a fatal failure in SetUp keeps the test body from running, so a body can rely on
    // the namespace and the lock.
    void SetUp() override {
        if (!InTestNamespace()) {
            GTEST_SKIP() << OUTSIDE_TEST_NAMESPACE;
        }
        // Taken before any device starts or any search is sent, and held until the fixture is
        // destroyed. Another test's device could otherwise answer this one's search.
        searchLock.emplace("ssdp");
        ASSERT_TRUE(searchLock->IsHeld());
    }

    // Starts the stand-in device, which answers every search once for each address.
    StandInSsdpResponder& Answering(std::vector<std::string> locations) {
        // The addresses are answered in the order given, which the tests on limits and on passing
        // over devices depend on.
        responder.emplace(std::move(locations));
        // Checked before the caller searches, so that a missing answer is not blamed on the search
        // itself.
        EXPECT_TRUE(responder->IsListening());
        return *responder;
    }

    // Access by a search, timed.
    bool SearchAndAccess() {
        // A steady clock, because a change of the system time during the search would distort the
        // measured duration.
        const auto start = std::chrono::steady_clock::now();
        const bool reached = searching.Access();
        searchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return reached;
    }

    // How many times the gateway was asked for its description.
    static size_t DescriptionReads(const StandInGateway& device) {
        // Kept in a local so that both iterators come from the same list.
        const auto requests = device.GetRequests();
        return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                                 [](const StandInGateway::Request& r) { return r.action == "GET"; }));
    }

    // Declared first so that it is released last, once nothing of the test can hear a search.
    std::optional<NamespaceLock> searchLock;
    // Left empty in the tests where no device should answer.
    std::optional<StandInSsdpResponder> responder;
    // Built without an address, which is what makes its Access search. The inherited forwarder
    // names the gateway and does not.
    PortForward searching;
    double searchSeconds = 0.0;
};

// The single device answers four search targets with the same address, so the single read of the
// description shows that equal addresses are merged.
TEST_F(PortForwardSearchTest, AccessReachesTheRouterThatAnswersTheSearch) {
    Answering({gateway.DescriptionAddress()});
    ASSERT_TRUE(SearchAndAccess());
    EXPECT_TRUE(searching.HasRouter());
    EXPECT_TRUE(searching.HasCollection());
    EXPECT_TRUE(Lines().empty());
    // One search for the gateway in both versions and for its connection services, kept to the
    // local network; the device answers each, and its description is read once.
    const std::vector<std::string> targets = {
        "urn:schemas-upnp-org:device:InternetGatewayDevice:1", "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
        "urn:schemas-upnp-org:service:WANIPConnection:1", "urn:schemas-upnp-org:service:WANPPPConnection:1"};
    EXPECT_EQ(targets, responder->GetSearchTargets());
    EXPECT_EQ(2, responder->GetFirstTimeToLive());
    EXPECT_EQ(1u, DescriptionReads(gateway));
    // The search listens for its whole period even when an answer comes early, so that later
    // devices get their chance. A tenth is allowed for differences in timing.
    EXPECT_GE(searchSeconds, SEARCH_SECONDS * 0.9);
    EXPECT_LE(searchSeconds, LONGEST_SEARCH_SECONDS);
    // The router found keeps the mappings as a named one does.
    EXPECT_TRUE(searching.Add('u', EXTERNAL_PORT, INTERNAL_PORT, CLIENT, "Quelmarvik"));
    EXPECT_EQ(1u, gateway.GetMappings().count({"UDP", "27960"}));
}

// The mapping did not exist, so the removal prints its line here just as it does with a named
// router.
TEST_F(PortForwardSearchTest, ForwardSearchesForTheRouterAndMapsThePort) {
    Answering({gateway.DescriptionAddress()});
    EXPECT_TRUE(searching.Forward('t', EXTERNAL_PORT, INTERNAL_PORT, CLIENT, "Quelmarvik"));
    EXPECT_EQ(1u, gateway.GetMappings().count({"TCP", "27960"}));
    EXPECT_EQ(std::vector<std::string>{REMOVE_FAILED}, Lines());
}

// A second gateway is ready to answer a search, so a needless search would show up twice: in the
// targets the device heard and in a read of the other description.
TEST_F(PortForwardSearchTest, ANamedRouterIsReachedWithoutASearch) {
    StandInGateway other;
    Answering({other.DescriptionAddress()});
    EXPECT_TRUE(forward.Access());
    EXPECT_TRUE(responder->GetSearchTargets().empty());
    EXPECT_EQ(0u, DescriptionReads(other));
    EXPECT_EQ(1u, DescriptionReads(gateway));
}

TEST_F(PortForwardSearchTest, DevicesThatAreNoGatewaysArePassedOverForOneThatIs) {
    // A real HTTP server whose description is no gateway's, so it is read and then rejected,
    // unlike the address that can't be reached.
    StandInGateway mediaPlayer;
    mediaPlayer.SetDescription(Description::NOT_A_GATEWAY);
    // Answers in this order: an address where nothing listens, named by as many answers as are
    // read (it counts once), a device that is no gateway, then the gateway.
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/rootDesc.xml";
    // Fills the whole limit with one repeated address. If each copy counted, the two devices that
    // follow would never be read.
    std::vector<std::string> locations(Platform::PORT_MAP_DEVICES_READ, unreachable);
    locations.push_back(mediaPlayer.DescriptionAddress());
    locations.push_back(gateway.DescriptionAddress());
    Answering(locations);
    ASSERT_TRUE(SearchAndAccess());
    EXPECT_TRUE(searching.HasCollection());
    // Passing over a device prints nothing as long as a gateway is found in the end.
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(1u, DescriptionReads(mediaPlayer));
    EXPECT_EQ(1u, DescriptionReads(gateway));
    EXPECT_TRUE(searching.Add('u', EXTERNAL_PORT, INTERNAL_PORT, CLIENT, "Quelmarvik"));
    EXPECT_EQ(1u, gateway.GetMappings().size());
    // The rejected device has its description read but must never be sent a control request.
    EXPECT_TRUE(mediaPlayer.GetActions().empty());
}

TEST_F(PortForwardSearchTest, NoMoreThanAFewAnswersAreRead) {
    // As many answers as are read name addresses where nothing listens; the gateway comes after.
    std::vector<std::string> locations;
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    // Each path differs, "device0.xml", "device1.xml" and so on, so these count as separate
    // devices and use up the limit, unlike the repeated address in the test before.
    for (size_t i = 0; i < Platform::PORT_MAP_DEVICES_READ; ++i) {
        locations.push_back(unreachable + "device" + std::to_string(i) + ".xml");
    }
    locations.push_back(gateway.DescriptionAddress());
    Answering(locations);
    EXPECT_FALSE(SearchAndAccess());
    EXPECT_EQ(std::vector<std::string>{ACCESS_NAT_FAILED}, Lines());
    // The gateway answered too, but one place past the limit, so its description is never asked
    // for and Access fails as if there were none.
    EXPECT_EQ(0u, DescriptionReads(gateway));
    EXPECT_LE(searchSeconds, LONGEST_SEARCH_SECONDS);
}

// One way for a search to fail. Unlike AccessCase, it also says whether anyone answers and whether
// the address given was followed.
struct SearchCase {
    const char* name;
    bool answered;  // whether a device answers the search at all
    std::function<std::string(const StandInGateway&)> location;
    Description description;
    const char* line;
    // Tells an address that was turned down from one that was fetched and then found wanting,
    // which the console line alone does not show.
    bool read;    // whether the gateway's description was asked for
    bool router;  // whether the router was obtained before the failure
};

void PrintTo(const SearchCase& c, std::ostream* out) {
    *out << c.name;
}

// The gateway's description address with another host, kept on the gateway's port and path.
std::string ServedOn(const StandInGateway& gateway, const std::string& host) {
    return "http://" + host + ":" + std::to_string(gateway.GetPort()) + "/rootDesc.xml";
}

// Inherits the namespace check and the lock from the search fixture, so every row is skipped
// outside the test namespace.
class SearchFailureTest : public PortForwardSearchTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchFailureTest, ASearchFailsInTheWordsOfItsStep) {
    const SearchCase& c = GetParam();
    gateway.SetDescription(c.description);
    // Without an answer no device is started at all, so the search runs its time and ends with
    // nothing.
    if (c.answered) {
        Answering({c.location(gateway)});
    }
    EXPECT_FALSE(SearchAndAccess());
    EXPECT_EQ(std::vector<std::string>{c.line}, Lines());
    EXPECT_EQ(c.router, searching.HasRouter());
    EXPECT_FALSE(searching.HasCollection());
    // Exactly one read where the address was followed, and none where it was turned down or led
    // elsewhere.
    EXPECT_EQ(c.read ? 1u : 0u, DescriptionReads(gateway));
    EXPECT_TRUE(SoapActions().empty());
    EXPECT_LE(searchSeconds, LONGEST_SEARCH_SECONDS);
}

const SearchCase SEARCH_CASES[] = {
    {"NothingAnswers", false, &Served, Description::GATEWAY, ACCESS_NAT_FAILED, false, false},
    {"AnswerWithoutDescription", true, [](const StandInGateway&) { return std::string(); }, Description::GATEWAY,
     ACCESS_NAT_FAILED, false, false},
    {"DescriptionByHostName", true, [](const StandInGateway& g) { return ServedOn(g, "localhost"); },
     Description::GATEWAY, ACCESS_NAT_FAILED, false, false},
    // Connecting to the any address reaches this machine's own listeners, the gateway's among
    // them; but it lies on none of the machine's networks.
    {"DescriptionOnTheAnyAddress", true, [](const StandInGateway& g) { return ServedOn(g, "0.0.0.0"); },
     Description::GATEWAY, ACCESS_NAT_FAILED, false, false},
    {"DescriptionNotHttp", true,
     [](const StandInGateway& g) { return "https://127.0.0.1:" + std::to_string(g.GetPort()) + "/rootDesc.xml"; },
     Description::GATEWAY, ACCESS_NAT_FAILED, false, false},
    {"NothingListeningThere", true,
     [](const StandInGateway&) { return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/rootDesc.xml"; },
     Description::GATEWAY, ACCESS_NAT_FAILED, false, false},
    {"DescriptionNotFound", true, &Served, Description::NOT_FOUND, ACCESS_NAT_NULL, true, false},
    {"DeviceIsNoGateway", true, &Served, Description::NOT_A_GATEWAY, ACCESS_NAT_NULL, true, false},
    {"GatewayWithoutConnection", true, &Served, Description::NO_CONNECTION, ACCESS_COLLECTION_FAILED, true, true},
    {"ControlOnAnotherHost", true, &Served, Description::FOREIGN_CONTROL, ACCESS_COLLECTION_NULL, true, true},
};

// The prefix "Steps" is used for AccessFailureTest as well, which is allowed because the full test
// names also contain the fixture's name.
INSTANTIATE_TEST_SUITE_P(Steps, SearchFailureTest, ::testing::ValuesIn(SEARCH_CASES),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

}  // namespace
