#include "Platform/Thread/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace Platform {

namespace {

// Linux priorities are per thread: lowering the nice value of this thread's id raises it alone.
void RaiseOwnPriority() {
    const auto threadId = static_cast<id_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, threadId, -10);
}

}  // namespace

bool StartDetachedThread(ThreadProcedure procedure, void* parameter, ThreadHandle& handle) {
    handle = 0;
    try {
        std::thread thread([procedure, parameter] {
            RaiseOwnPriority();
            procedure(parameter);
        });
        handle = static_cast<ThreadHandle>(thread.native_handle());
        thread.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace Platform
