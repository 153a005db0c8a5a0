#pragma once

#include <cstdint>
#include <memory>
#include <thread>

// Worker threads, raised in priority where the process may, and joined by whoever started them.
namespace Platform {

using ThreadProcedure = void (*)(void* parameter);
using ThreadHandle = uint64_t;  // the native thread id; 0 when no thread was started

// A running worker. Destroying it waits for the procedure to return, so nothing the procedure
// reads can go away under it.
class Thread {
public:
    // Starts procedure(parameter) and tries to give it the highest priority the process may
    // grant (ordinary users may not raise priorities; the thread then runs at normal priority).
    // Null when no thread could be started.
    static std::unique_ptr<Thread> Start(ThreadProcedure procedure, void* parameter);

    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits until the procedure has returned; later calls return at once.
    void Join();
    bool IsJoined() const { return !thread.joinable(); }
    ThreadHandle GetHandle() const { return handle; }

private:
    Thread() = default;

    std::thread thread;
    ThreadHandle handle = 0;
};

}  // namespace Platform
