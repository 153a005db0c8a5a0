#pragma once

#include <cstdint>

// Worker threads: started detached, never joined, optionally raised in priority.
namespace Platform {

using ThreadProcedure = void (*)(void* parameter);
using ThreadHandle = uint64_t;  // the native thread id; 0 when no thread was started

// Starts a detached thread that runs procedure(parameter) and tries to give it the highest
// priority the process may grant (ordinary users may not raise priorities; the thread then runs
// at normal priority). Returns false, and leaves handle 0, when no thread could be started.
bool StartDetachedThread(ThreadProcedure procedure, void* parameter, ThreadHandle& handle);

}  // namespace Platform
