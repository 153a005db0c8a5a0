/*
 * Carries the state shared with the lower layers and turns a change of the active-system mask into
 * stopping and starting systems. Quit takes the same path with mask 0, so StopAll stops every
 * started system and StartAll then does nothing. The settings calls check their index against one
 * fixed range.
 */
#include "System/Application.h"

#include "System/Event/MessageBus.h"
#include "System/SystemHandler.h"
#include "Utility/Timer.h"

Application::Application() = default;

Application::~Application() = default;

void Application::CreateCoreObjects() {
    systemHandler = std::make_unique<SystemHandler>();
    messageBus = std::make_unique<MessageBus>();
    timer = std::make_unique<Timer>();
}

void Application::DestroyCoreObjects() {
    // Reverse of the creation order; afterwards SetActiveSystems finds no handler and only stores
    // its mask.
    timer.reset();
    messageBus.reset();
    systemHandler.reset();
}

namespace {

// TEXTURE_DETAIL runs at 512 (the first-run file says 256).
constexpr int DEFAULT_SETTINGS[Application::SETTING_COUNT] = {1280, 960, 1024, 768, 1, 1, 1, 1, 1, 1, 512};

}  // namespace

int Application::GetDefaultSetting(int index) {
    return index >= 0 && index < SETTING_COUNT ? DEFAULT_SETTINGS[index] : 0;
}

void Application::UseDefaultSettings() {
    for (int i = 0; i < SETTING_COUNT; ++i) {
        settings[static_cast<size_t>(i)] = DEFAULT_SETTINGS[i];
    }
}

int Application::GetSetting(int index) const {
    return index >= 0 && index < SETTING_COUNT ? settings[index] : 0;
}

void Application::SetSetting(int index, int value) {
    if (index >= 0 && index < SETTING_COUNT) {
        settings[index] = value;
    }
}

void Application::SetActiveSystems(uint32_t mask) {
    // Stored first, because StopAll and StartAll read the mask back through
    // Singleton<Application>.
    activeSystems = mask;
    if (systemHandler) {
        systemHandler->StopAll();
        systemHandler->StartAll();
    }
}

void Application::PressEscape() {
    ++escapeCount;
    if (escapeCount > 1) {
        Quit();
    }
}

void Application::Quit() {
    SetActiveSystems(0);
    SetRunning(false);
}
