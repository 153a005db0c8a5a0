#include "System/SystemHandler.h"

#include "Platform/Clock/Clock.h"
#include "System/Application.h"
#include "System/System.h"
#include "Utility/DebugOutput.h"
#include "Utility/Singleton.h"

namespace {

uint32_t ActiveSystems() {
    const Application* application = Singleton<Application>::Get();
    return application != nullptr ? application->GetActiveSystems() : 0;
}

// A system runs when its group shares a bit with the mask or, failing that, when its group is
// not empty; so every system with a group runs whenever the handler runs at all.
bool IsEligible(const System& system, uint32_t mask) {
    return (system.GetGroupMask() & mask) != 0 || system.GetGroupMask() != 0;
}

}  // namespace

SystemHandler::SystemHandler() {
    Singleton<DebugOutput>::Get()->OpenLog("syshandler", "sysperf.txt");
}

void SystemHandler::Register(System* system) {
    systems.push_back(system);
}

void SystemHandler::StartAll() {
    const uint32_t mask = ActiveSystems();
    if (mask == 0) {
        return;
    }
    for (System* system : systems) {
        if (IsEligible(*system, mask) && !system->IsStarted()) {
            system->Start();
            system->SetStarted(true);
        }
    }
}

void SystemHandler::UpdateAll() {
    const uint32_t mask = ActiveSystems();
    if (mask == 0) {
        return;
    }
    const double frequency = static_cast<double>(Platform::PerformanceFrequency());
    // Indexing rather than iterating: a system may register another during its update.
    for (size_t i = 0; i < systems.size(); ++i) {
        System* system = systems[i];
        if (!IsEligible(*system, mask)) {
            continue;
        }
        const int64_t before = Platform::PerformanceCounter();
        if (!system->IsStarted()) {
            system->Start();
            system->SetStarted(true);
        }
        system->Update();
        const int64_t after = Platform::PerformanceCounter();
        system->SetLastUpdateDuration(static_cast<float>(static_cast<double>(after - before) / frequency * 1000.0));
    }
}

void SystemHandler::StopAll() {
    const uint32_t mask = ActiveSystems();
    for (System* system : systems) {
        if (system->IsStarted() && (system->GetGroupMask() & mask) == 0) {
            system->Stop();
            system->SetStarted(false);
        }
    }
}
