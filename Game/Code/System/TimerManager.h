#pragma once

#include <list>
#include <memory>
#include <vector>

#include "System/Event/MessageHandler.h"
#include "System/System.h"

// A timed callback's operation: runs when its entry's period has elapsed.
class TimerCallback : public Functor {
public:
    virtual void Call() = 0;
};

// One timed callback. The callback is not owned: its owner keeps it alive while the entry lives.
struct TimerEntry {
    float elapsed = 0.0f;
    float period = 0.0f;
    TimerCallback* callback = nullptr;
    bool repeat = false;
};

// The entries of one manager and the rule that fires them: each update adds the step to every
// entry, fires those that reached their period (a repeating entry restarts from 0, so it fires at
// most once per update), and then deletes the one-shot entries that fired.
class TimerList {
public:
    void Add(std::unique_ptr<TimerEntry> entry);
    void Update(float dt);
    // The first entry of the callback; null for none (and for a null callback).
    TimerEntry* Find(const TimerCallback* callback) const;
    // Deletes the entry; one that a callback removes during an update fires no more and goes at
    // the end of that update. False when it is not listed.
    bool Remove(const TimerEntry* entry);
    void Clear();
    size_t GetCount() const { return timers.size(); }

private:
    bool IsRemoved(const TimerEntry* entry) const;

    std::list<std::unique_ptr<TimerEntry>> timers;
    // The entries that go at the end of the running update.
    std::vector<TimerEntry*> removals;
    bool updating = false;
};

// Timed callbacks of the client side, stepped by the App's frame time. Nothing adds to it.
class TimerManager : public ClientSystem {
public:
    ~TimerManager() override;
    void Start() override {}
    void Update() override;
    void Stop() override;

private:
    TimerList timers;
};

// Timed callbacks of the server, stepped by the time between server ticks; exists while a
// server runs (the server's start makes it, its stop deletes it with its entries).
class ServerTimerManager : public ServerSystem {
public:
    ~ServerTimerManager() override;
    // Takes ownership of an entry whose four fields the caller has filled.
    void Add(std::unique_ptr<TimerEntry> entry);
    // The entry of the callback, null for none; its callback may be changed in place.
    TimerEntry* Find(const TimerCallback* callback) const { return timers.Find(callback); }
    // Stops and deletes the entry; false when it is not one of this manager's.
    bool Remove(const TimerEntry* entry) { return timers.Remove(entry); }
    void Start() override {}
    void Update() override;
    void Stop() override;
    size_t GetCount() const { return timers.GetCount(); }

private:
    TimerList timers;
};
