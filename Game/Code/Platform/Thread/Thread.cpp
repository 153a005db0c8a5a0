#include "Platform/Thread/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

namespace Platform {

namespace {

// A nice value of -10: the strongest raise that still leaves the system's own threads ahead.
constexpr int RAISED_NICE_VALUE = -10;

// Linux priorities are per thread: lowering the nice value of this thread's id raises it alone.
void RaiseOwnPriority() {
    const auto threadId = static_cast<id_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, threadId, RAISED_NICE_VALUE);
}

}  // namespace

std::unique_ptr<Thread> Thread::Start(ThreadProcedure procedure, void* parameter) {
    std::unique_ptr<Thread> started(new Thread());
    try {
        started->thread = std::thread([procedure, parameter] {
            RaiseOwnPriority();
            procedure(parameter);
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    started->handle = static_cast<ThreadHandle>(started->thread.native_handle());
    return started;
}

Thread::~Thread() {
    Join();
}

void Thread::Join() {
    if (!thread.joinable()) {
        return;
    }
    // A thread cannot wait for itself: one that lets go of its own record just runs out.
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
}

}  // namespace Platform
