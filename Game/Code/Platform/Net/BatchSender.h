#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Platform/Net/DatagramBatch.h"
#include "Platform/Net/Net.h"

namespace Platform {

// A send call that failed: the destination it was for and the system's error code.
struct SendFailure {
    size_t destination = 0;
    int errorCode = 0;
};

// Fills a batch's destinations while it is being sent: called from the sending threads, each
// destination by the thread that sends it, so an implementation only reads what they share.
class DatagramSource {
public:
    virtual ~DatagramSource() = default;
    // Appends the destination's datagrams to the batch, in the order they are to leave.
    virtual void Fill(size_t destination, DatagramBatch& batch) = 0;
};

// The send path for many datagrams to many destinations from one socket. Per destination, a run
// of equal-size datagrams (the last of a run may be shorter) goes in one segmented call while the
// kernel takes such calls, anything else one call per datagram. A small pool of sending threads
// shares the work, each owning a fixed share of a batch's destinations (the calling thread is one
// of them), so every destination's datagrams leave in their order.
class BatchSender {
public:
    // The calling thread and seven workers: sixteen clients make two destinations each. A
    // machine with fewer cores gets one sending thread per core.
    static constexpr unsigned DEFAULT_THREADS = 8;
    // A call that would block is tried again, but not for ever.
    static constexpr int MAX_SEND_ATTEMPTS = 16;

    struct Settings {
        // Sending threads, the calling one included (0 counts as 1, and no more than the
        // machine's cores are started).
        unsigned threads = DEFAULT_THREADS;
        // Runs in one segmented call where the kernel takes them.
        bool segmentation = true;

        bool operator==(const Settings&) const = default;
    };

    // Probes the socket for segmented sends once and starts the workers. The socket must outlive
    // the sender.
    BatchSender(UdpSocket& socket, const Settings& settings);
    // Stops and joins the workers.
    ~BatchSender();
    BatchSender(const BatchSender&) = delete;
    BatchSender& operator=(const BatchSender&) = delete;

    // Hands every datagram of the batch to the kernel and returns once each has been handed over
    // or has failed. Every failed call is appended to the failures once (destinations in no
    // particular order); a call that would block is tried again, up to MAX_SEND_ATTEMPTS times.
    // A segmented call the kernel refuses is made again one datagram per call, and a refusal
    // that single calls then get past turns segmentation off for good.
    void Send(const DatagramBatch& batch, std::vector<SendFailure>& failures);
    // The same for a batch whose destinations are open but empty: each sending thread first
    // fills a destination of its share from the source, then sends it.
    void FillAndSend(DatagramBatch& batch, DatagramSource& source, std::vector<SendFailure>& failures);

    // The threads that send, the calling one included.
    unsigned GetThreadCount() const;
    // Whether runs still go in one call.
    bool UsesSegmentation() const;

private:
    class Pool;
    std::unique_ptr<Pool> pool;
};

}  // namespace Platform
