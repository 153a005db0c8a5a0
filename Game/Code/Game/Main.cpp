/*
 * Installs the termination handlers before the App exists, then initializes, runs and shuts it
 * down.
 */
#include "Game/App.h"
#include "Platform/Process/Process.h"
#include "Utility/Singleton.h"

int main() {
    Platform::InstallTerminationHandlers();
    App* app = Singleton<App>::Get();
    app->Initialize();
    app->Run();
    app->Shutdown();
    return 0;
}
