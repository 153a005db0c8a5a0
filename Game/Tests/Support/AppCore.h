#pragma once

#include <cstdint>

#include "System/Application.h"
#include "Utility/Singleton.h"

// The application's handler, bus and timer for the life of the object, with the given
// active-system mask: what client systems and listeners need, without the rest of start-up.
// The program's App when one was made; otherwise a bare Application, which goes with the object.
class ScopedAppCore {
public:
    explicit ScopedAppCore(uint32_t mask = 0xFFFF) {
        app = Singleton<Application>::Find();
        if (app == nullptr) {
            Singleton<Application>::Create();
            app = Singleton<Application>::Find();
            made = true;
        }
        app->CreateCoreObjects();
        app->SetActiveSystems(mask);
        app->SetRunning(true);
        app->AcknowledgeEscapeRequest();
    }
    ~ScopedAppCore() {
        app->DestroyCoreObjects();
        if (made) {
            Singleton<Application>::Destroy();
        }
    }
    ScopedAppCore(const ScopedAppCore&) = delete;
    ScopedAppCore& operator=(const ScopedAppCore&) = delete;

    Application* operator->() const { return app; }

private:
    Application* app;
    bool made = false;
};
