#include "System/TimerManager.h"

#include <algorithm>

#include "System/Application.h"
#include "System/ServerHost.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

void TimerList::Add(std::unique_ptr<TimerEntry> entry) {
    timers.push_back(std::move(entry));
}

void TimerList::Update(float dt) {
    // Entries a callback adds during this pass wait for the next update.
    const size_t count = timers.size();
    auto entry = timers.begin();
    for (size_t i = 0; i < count; ++i, ++entry) {
        TimerEntry& timer = **entry;
        timer.elapsed += dt;
        if (timer.elapsed >= timer.period) {
            if (timer.callback != nullptr) {
                timer.callback->Call();
            }
            if (timer.repeat) {
                timer.elapsed = 0.0f;
            } else {
                removals.push_back(&timer);
            }
        }
    }
    for (TimerEntry* removal : removals) {
        const auto found =
            std::find_if(timers.begin(), timers.end(),
                         [removal](const std::unique_ptr<TimerEntry>& owned) { return owned.get() == removal; });
        if (found != timers.end()) {
            timers.erase(found);
        }
    }
    removals.clear();
}

void TimerList::Clear() {
    timers.clear();
    removals.clear();
}

TimerManager::~TimerManager() {
    Stop();
}

void TimerManager::Update() {
    const Application* application = Singleton<Application>::Get();
    const Timer* timer = application != nullptr ? application->GetTimer() : nullptr;
    timers.Update(timer != nullptr ? static_cast<float>(timer->GetFrameTime()) : 0.0f);
}

void TimerManager::Stop() {
    timers.Clear();
}

ServerTimerManager::~ServerTimerManager() {
    Stop();
}

void ServerTimerManager::Add(std::unique_ptr<TimerEntry> entry) {
    timers.Add(std::move(entry));
}

void ServerTimerManager::Update() {
    const ServerHost* server = Singleton<ServerHost>::Find();
    timers.Update(server != nullptr ? server->GetTickStep() : 0.0f);
}

void ServerTimerManager::Stop() {
    timers.Clear();
}
