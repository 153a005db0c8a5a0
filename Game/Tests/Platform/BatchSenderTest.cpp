// The batched send path: many datagrams to many destinations from one socket, with runs in one
// segmented call and a pool of sending threads, received on real loopback sockets.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Net/BatchSender.h"
#include "Platform/Net/DatagramBatch.h"
#include "Platform/Net/Net.h"

using Platform::BatchSender;
using Platform::DatagramBatch;
using Platform::SendFailure;
using Platform::SocketAddress;
using Platform::UdpSocket;

namespace {

using Datagram = std::vector<uint8_t>;

constexpr int RECEIVE_BUFFER = 207200;

// A non-blocking socket on loopback at a port the system picks.
struct LoopbackEnd {
    LoopbackEnd() {
        SocketAddress any;
        EXPECT_TRUE(Platform::ParseSocketAddress("127.0.0.1", 0, any));
        EXPECT_TRUE(socket.Open());
        EXPECT_TRUE(socket.SetNonBlocking(true));
        EXPECT_TRUE(socket.SetReceiveBufferSize(RECEIVE_BUFFER));
        EXPECT_TRUE(socket.Bind(any));
        EXPECT_TRUE(socket.GetLocalAddress(address));
    }

    // Takes the datagrams until the count has arrived or a second has passed, then whatever
    // else is already waiting.
    std::vector<Datagram> Receive(size_t count) {
        std::vector<Datagram> received;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        uint8_t buffer[2048];
        for (;;) {
            SocketAddress from;
            const Platform::ReceiveResult result = socket.ReceiveFrom(buffer, sizeof(buffer), from);
            if (result.status == Platform::ReceiveStatus::DATAGRAM) {
                received.emplace_back(buffer, buffer + result.length);
            } else if (received.size() >= count || std::chrono::steady_clock::now() >= deadline) {
                break;
            }
        }
        return received;
    }

    UdpSocket socket;
    SocketAddress address;
};

// A datagram of the size whose bytes tell the destination and its place in the list.
Datagram Numbered(size_t size, size_t destination, size_t place) {
    Datagram datagram(size);
    for (size_t i = 0; i < size; ++i) {
        datagram[i] = static_cast<uint8_t>(destination * 31 + place * 7 + i);
    }
    return datagram;
}

// The sizes of one destination's datagrams: single ones, runs of equal sizes closed by a shorter
// one, a run longer than one call's segments and one longer than its bytes.
std::vector<size_t> SizesFor(size_t destination) {
    std::vector<size_t> sizes = {40, 66, 66, 66, 20, 18 + destination, 100, 99, 98};
    sizes.insert(sizes.end(), 70, 120);
    sizes.push_back(64);
    sizes.insert(sizes.end(), 64, 1024);
    sizes.push_back(1);
    return sizes;
}

struct SenderCase {
    const char* name;
    unsigned threads;
    bool segmentation;
};

// A case prints as its name, so the names ctest lists stay the same from run to run.
void PrintTo(const SenderCase& c, std::ostream* out) {
    *out << c.name;
}

const SenderCase SENDER_CASES[] = {
    {"OneThreadOneCallADatagram", 1, false},   {"OneThreadSegmented", 1, true},
    {"FourThreadsOneCallADatagram", 4, false}, {"FourThreadsSegmented", 4, true},
    {"NoThreadCountsAsOne", 0, true},
};

class BatchSending : public ::testing::TestWithParam<SenderCase> {};

TEST_P(BatchSending, EveryDestinationReceivesItsDatagramsIntactAndInOrder) {
    const SenderCase& param = GetParam();
    LoopbackEnd source;
    BatchSender sender(source.socket, {param.threads, param.segmentation});
    // No more sending threads than the machine has cores.
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    EXPECT_EQ(std::clamp(param.threads, 1u, cores), sender.GetThreadCount());
    const bool kernelSegments = source.socket.ProbeSegmentation();
    EXPECT_EQ(param.segmentation && kernelSegments, sender.UsesSegmentation());

    constexpr size_t DESTINATIONS = 6;
    std::vector<std::unique_ptr<LoopbackEnd>> receivers;
    std::vector<std::vector<Datagram>> expected(DESTINATIONS);
    DatagramBatch batch;
    // Twice through one batch object: a cleared batch holds nothing of the first round.
    for (int round = 0; round < 2; ++round) {
        batch.Clear();
        receivers.clear();
        for (size_t d = 0; d < DESTINATIONS; ++d) {
            receivers.push_back(std::make_unique<LoopbackEnd>());
            ASSERT_EQ(d, batch.AddDestination(receivers[d]->address));
            expected[d].clear();
            const std::vector<size_t> sizes = SizesFor(d + static_cast<size_t>(round));
            for (size_t place = 0; place < sizes.size(); ++place) {
                expected[d].push_back(Numbered(sizes[place], d, place));
                batch.Append(d, expected[d].back());
            }
        }
        batch.Append(0, {});                         // nothing to send
        batch.Append(DESTINATIONS, expected[0][0]);  // no such destination
        ASSERT_EQ(DESTINATIONS * expected[0].size(), batch.GetTotalDatagramCount());

        std::vector<SendFailure> failures;
        sender.Send(batch, failures);
        EXPECT_TRUE(failures.empty()) << failures.front().errorCode;
        for (size_t d = 0; d < DESTINATIONS; ++d) {
            const std::vector<Datagram> received = receivers[d]->Receive(expected[d].size());
            EXPECT_EQ(expected[d], received) << "destination " << d << " in round " << round;
        }
    }
    EXPECT_EQ(param.segmentation && kernelSegments, sender.UsesSegmentation());
}

INSTANTIATE_TEST_SUITE_P(Settings, BatchSending, ::testing::ValuesIn(SENDER_CASES),
                         [](const ::testing::TestParamInfo<SenderCase>& info) { return info.param.name; });

TEST(BatchSender, ARefusedSegmentedSendFallsBackToOneCallADatagramForGood) {
    LoopbackEnd source;
    // Without checksums the kernel turns every segmented call down.
    ASSERT_TRUE(source.socket.SetChecksumOff(true));
    if (!source.socket.ProbeSegmentation()) {
        GTEST_SKIP() << "this kernel has no segmented sends";
    }
    BatchSender sender(source.socket, {4, true});
    ASSERT_TRUE(sender.UsesSegmentation());
    LoopbackEnd receiver;
    DatagramBatch batch;
    std::vector<Datagram> expected;
    batch.AddDestination(receiver.address);
    for (size_t place = 0; place < 30; ++place) {
        expected.push_back(Numbered(place < 20 ? 50 : 30, 0, place));
        batch.Append(0, expected.back());
    }
    std::vector<SendFailure> failures;
    sender.Send(batch, failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(sender.UsesSegmentation());
    EXPECT_EQ(expected, receiver.Receive(expected.size()));
    sender.Send(batch, failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(expected, receiver.Receive(expected.size()));
}

TEST(BatchSender, EveryFailedCallIsReportedOnceAndTheOthersStillGo) {
    LoopbackEnd source;
    BatchSender sender(source.socket, {4, true});
    const bool segments = sender.UsesSegmentation();
    LoopbackEnd before;
    LoopbackEnd after;
    SocketAddress nowhere;  // port 0 cannot be sent to
    ASSERT_TRUE(Platform::ParseSocketAddress("127.0.0.1", 0, nowhere));
    DatagramBatch batch;
    batch.AddDestination(before.address);
    batch.AddDestination(nowhere);
    batch.AddDestination(after.address);
    std::vector<Datagram> expected;
    for (size_t place = 0; place < 12; ++place) {
        expected.push_back(Numbered(80, 0, place));
        for (size_t d = 0; d < 3; ++d) {
            batch.Append(d, expected.back());
        }
    }
    std::vector<SendFailure> failures;
    sender.Send(batch, failures);
    // A run turned down for a bad destination goes one by one, and each datagram's failure is
    // reported; single calls failing too keep segmentation on.
    ASSERT_EQ(expected.size(), failures.size());
    for (const SendFailure& failure : failures) {
        EXPECT_EQ(1u, failure.destination);
        EXPECT_NE(0, failure.errorCode);
    }
    EXPECT_EQ(segments, sender.UsesSegmentation());
    EXPECT_EQ(expected, before.Receive(expected.size()));
    EXPECT_EQ(expected, after.Receive(expected.size()));
}

TEST(BatchSender, AnEmptyBatchSendsNothing) {
    LoopbackEnd source;
    BatchSender sender(source.socket, {4, true});
    DatagramBatch batch;
    std::vector<SendFailure> failures;
    sender.Send(batch, failures);
    LoopbackEnd receiver;
    batch.AddDestination(receiver.address);
    sender.Send(batch, failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(receiver.Receive(0).empty());
}

}  // namespace
