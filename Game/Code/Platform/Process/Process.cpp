/*
 * The signal handler sets one flag and does nothing else; the program reads or resets that flag
 * from its normal flow, so no shutdown work runs inside a handler.
 */
#include "Platform/Process/Process.h"

#include <csignal>

namespace Platform {

namespace {

volatile std::sig_atomic_t terminationRequested = 0;

void OnTerminationSignal(int) {
    terminationRequested = 1;
}

}  // namespace

void InstallTerminationHandlers() {
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool TerminationRequested() {
    return terminationRequested != 0;
}

void ClearTerminationRequest() {
    terminationRequested = 0;
}

}  // namespace Platform
