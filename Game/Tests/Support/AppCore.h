#pragma once

#include <cstdint>

#include "Game/App.h"
#include "Utility/Singleton.h"

// The App's handler, bus and timer for the life of the object, with the given active-system
// mask: what client systems and listeners need, without the rest of start-up.
class ScopedAppCore {
public:
    explicit ScopedAppCore(uint32_t mask = 0xFFFF) {
        app = Singleton<App>::Get();
        app->CreateCoreObjects();
        app->SetActiveSystems(mask);
        app->SetRunning(true);
        app->AcknowledgeEscapeRequest();
    }
    ~ScopedAppCore() { app->DestroyCoreObjects(); }
    ScopedAppCore(const ScopedAppCore&) = delete;
    ScopedAppCore& operator=(const ScopedAppCore&) = delete;

    App* operator->() const { return app; }

private:
    App* app;
};
