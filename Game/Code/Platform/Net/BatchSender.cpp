#include "Platform/Net/BatchSender.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

namespace Platform {

namespace {

// The errors by which the kernel turns a segmented call down (no offload on the route, no
// checksum, too many or too large segments) rather than failing the datagrams themselves.
bool IsSegmentationRefusal(int errorCode) {
    return errorCode == EINVAL || errorCode == EIO || errorCode == EOPNOTSUPP || errorCode == ENOPROTOOPT ||
           errorCode == EMSGSIZE;
}

// Where the run that starts at the datagram ends: the datagrams of its size that follow, and at
// most one shorter one to close it, within the limits of one segmented call.
size_t RunEnd(const DatagramBatch& batch, size_t destination, size_t first) {
    const size_t count = batch.GetDatagramCount(destination);
    const size_t size = batch.GetDatagram(destination, first).size();
    size_t total = size;
    size_t end = first + 1;
    while (end < count && end - first < MAX_SEGMENTS) {
        const size_t next = batch.GetDatagram(destination, end).size();
        if (next > size || total + next > MAX_SEGMENTED_BYTES) {
            break;
        }
        total += next;
        ++end;
        if (next < size) {
            break;
        }
    }
    return end;
}

}  // namespace

// The sending threads. Sender 0 is the thread that calls Send; sender k > 0 is workers[k - 1].
// A batch's destination d belongs to sender d % (senders in use), so each destination is sent
// by exactly one thread, in its order.
class BatchSender::Pool {
public:
    Pool(UdpSocket& socket, const Settings& settings)
        : socket(socket), segmentation(settings.segmentation && socket.ProbeSegmentation()) {
        const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
        const unsigned wanted = std::clamp(settings.threads, 1u, cores);
        for (unsigned k = 1; k < wanted; ++k) {
            auto worker = std::make_unique<Worker>();
            try {
                worker->thread = std::thread(&Pool::WorkerLoop, this, worker.get(), static_cast<size_t>(k));
            } catch (const std::system_error&) {
                // Fewer threads send the same datagrams.
                break;
            }
            workers.push_back(std::move(worker));
        }
    }

    ~Pool() {
        stopping.store(true);
        for (const std::unique_ptr<Worker>& worker : workers) {
            worker->round.fetch_add(1);
            worker->round.notify_one();
        }
        for (const std::unique_ptr<Worker>& worker : workers) {
            worker->thread.join();
        }
    }

    // With a source, the batch is filled as it is sent.
    void Send(const DatagramBatch& sent, DatagramBatch* filled, DatagramSource* filler,
              std::vector<SendFailure>& failures) {
        batch = &sent;
        fillable = filled;
        source = filler;
        senders = std::clamp<size_t>(sent.GetDestinationCount(), 1, workers.size() + 1);
        pending.store(static_cast<uint32_t>(senders - 1));
        for (size_t k = 1; k < senders; ++k) {
            workers[k - 1]->round.fetch_add(1);
            workers[k - 1]->round.notify_one();
        }
        SendShare(0, failures);
        for (uint32_t left = pending.load(); left != 0; left = pending.load()) {
            pending.wait(left);
        }
        for (size_t k = 1; k < senders; ++k) {
            const std::vector<SendFailure>& theirs = workers[k - 1]->failures;
            failures.insert(failures.end(), theirs.begin(), theirs.end());
        }
        batch = nullptr;
        fillable = nullptr;
        source = nullptr;
    }

    unsigned GetThreadCount() const { return static_cast<unsigned>(workers.size() + 1); }
    bool UsesSegmentation() const { return segmentation.load(std::memory_order_relaxed); }

private:
    struct Worker {
        std::thread thread;
        // Raised once for every batch this worker takes part in, and once to stop it.
        std::atomic<uint32_t> round{0};
        std::vector<SendFailure> failures;
    };

    void WorkerLoop(Worker* worker, size_t sender) {
        uint32_t seen = 0;
        for (;;) {
            worker->round.wait(seen);
            seen = worker->round.load();
            if (stopping.load()) {
                return;
            }
            worker->failures.clear();
            SendShare(sender, worker->failures);
            if (pending.fetch_sub(1) == 1) {
                pending.notify_one();
            }
        }
    }

    void SendShare(size_t sender, std::vector<SendFailure>& failures) {
        for (size_t destination = sender; destination < batch->GetDestinationCount(); destination += senders) {
            if (source != nullptr) {
                source->Fill(destination, *fillable);
            }
            SendDestination(destination, failures);
        }
    }

    void SendDestination(size_t destination, std::vector<SendFailure>& failures) {
        const size_t count = batch->GetDatagramCount(destination);
        size_t next = 0;
        while (next < count) {
            const size_t end = UsesSegmentation() ? RunEnd(*batch, destination, next) : next + 1;
            bool refused = false;
            if (end - next > 1 && SendRun(destination, next, end, failures, refused)) {
                next = end;
                continue;
            }
            for (; next < end; ++next) {
                const bool sent = SendOne(destination, next, failures);
                // One datagram alone got through where the run was turned down: the kernel does
                // not take segmented calls here.
                if (refused && sent) {
                    segmentation.store(false, std::memory_order_relaxed);
                }
                refused = false;
            }
        }
    }

    // True when the run was handed over, or given up after would-block failures; false when the
    // call failed otherwise and the datagrams are to go one by one.
    bool SendRun(size_t destination, size_t first, size_t end, std::vector<SendFailure>& failures, bool& refused) {
        const std::span<const uint8_t> bytes = batch->GetDatagrams(destination, first, end);
        const size_t segmentSize = batch->GetDatagram(destination, first).size();
        for (int attempt = 0; attempt < MAX_SEND_ATTEMPTS; ++attempt) {
            const SendResult result =
                socket.SendSegmented(bytes.data(), bytes.size(), segmentSize, batch->GetAddress(destination));
            if (result.sent) {
                return true;
            }
            if (result.errorCode != WouldBlockError()) {
                refused = IsSegmentationRefusal(result.errorCode);
                return false;
            }
            failures.push_back({destination, result.errorCode});
        }
        return true;
    }

    bool SendOne(size_t destination, size_t datagram, std::vector<SendFailure>& failures) {
        const std::span<const uint8_t> bytes = batch->GetDatagram(destination, datagram);
        for (int attempt = 0; attempt < MAX_SEND_ATTEMPTS; ++attempt) {
            const SendResult result = socket.SendTo(bytes.data(), bytes.size(), batch->GetAddress(destination));
            if (result.sent) {
                return true;
            }
            failures.push_back({destination, result.errorCode});
            if (result.errorCode != WouldBlockError()) {
                return false;
            }
        }
        return false;
    }

    UdpSocket& socket;
    std::atomic<bool> segmentation;
    std::vector<std::unique_ptr<Worker>> workers;
    std::atomic<bool> stopping{false};
    // The batch being sent and the senders sharing it; written by Send before the workers are
    // woken, read by them until they report done.
    const DatagramBatch* batch = nullptr;
    DatagramBatch* fillable = nullptr;
    DatagramSource* source = nullptr;
    size_t senders = 1;
    std::atomic<uint32_t> pending{0};
};

BatchSender::BatchSender(UdpSocket& socket, const Settings& settings)
    : pool(std::make_unique<Pool>(socket, settings)) {}

BatchSender::~BatchSender() = default;

void BatchSender::Send(const DatagramBatch& batch, std::vector<SendFailure>& failures) {
    pool->Send(batch, nullptr, nullptr, failures);
}

void BatchSender::FillAndSend(DatagramBatch& batch, DatagramSource& source, std::vector<SendFailure>& failures) {
    pool->Send(batch, &batch, &source, failures);
}

unsigned BatchSender::GetThreadCount() const {
    return pool->GetThreadCount();
}

bool BatchSender::UsesSegmentation() const {
    return pool->UsesSegmentation();
}

}  // namespace Platform
