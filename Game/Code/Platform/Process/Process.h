#pragma once

// Process-level events: a request from outside (SIGINT from a terminal's Ctrl-C, SIGTERM from
// the system) to end the program. The frame loop polls it and shuts down in order.
namespace Platform {

// Installs the handlers; call once at program entry.
void InstallTerminationHandlers();

// True once SIGINT or SIGTERM has arrived.
bool TerminationRequested();

// Forgets an earlier request (for tests that run several loops in one process).
void ClearTerminationRequest();

}  // namespace Platform
