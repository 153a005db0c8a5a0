/*
 * Counts time for a list of timer entries and calls an entry's callback once its period has run
 * out. TimerManager feeds its list the App's frame time, ServerTimerManager the Server's tick
 * step, and both empty it on Stop and destruction. Removals made during an update are noted in a
 * second list, which Find and Remove consult, and erased after the walk.
 */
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
    // Entries a callback adds during this pass wait for the next update; those it removes stay
    // listed until the pass ends, so the walk never loses its place.
    updating = true;
    const size_t count = timers.size();
    auto entry = timers.begin();
    for (size_t i = 0; i < count; ++i, ++entry) {
        TimerEntry& timer = **entry;
        // A callback earlier in this pass may have removed this entry.
        if (IsRemoved(&timer)) {
            continue;
        }
        timer.elapsed += dt;
        // Fires at most once per update and drops the excess: with period 1.25 and steps of 0.5,
        // it fires at 1.5 and restarts from 0.
        if (timer.elapsed >= timer.period) {
            if (timer.callback != nullptr) {
                timer.callback->Call();
            }
            if (timer.repeat) {
                timer.elapsed = 0.0f;
            } else if (!IsRemoved(&timer)) {
                removals.push_back(&timer);
            }
        }
    }
    updating = false;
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

// An entry removed during the current pass is hidden, though still stored.
TimerEntry* TimerList::Find(const TimerCallback* callback) const {
    if (callback == nullptr) {
        return nullptr;
    }
    for (const std::unique_ptr<TimerEntry>& entry : timers) {
        if (entry->callback == callback && !IsRemoved(entry.get())) {
            return entry.get();
        }
    }
    return nullptr;
}

bool TimerList::Remove(const TimerEntry* entry) {
    const auto found = std::find_if(timers.begin(), timers.end(),
                                    [entry](const std::unique_ptr<TimerEntry>& owned) { return owned.get() == entry; });
    // Entries are compared by address only; a second removal in the same pass returns false.
    if (found == timers.end() || IsRemoved(entry)) {
        return false;
    }
    if (updating) {
        // Erasing now could destroy the entry whose callback is running, which Update still reads
        // afterwards.
        removals.push_back(found->get());
    } else {
        timers.erase(found);
    }
    return true;
}

bool TimerList::IsRemoved(const TimerEntry* entry) const {
    return std::find(removals.begin(), removals.end(), entry) != removals.end();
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
    // A step of 0 leaves elapsed times unchanged.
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
