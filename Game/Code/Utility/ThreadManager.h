#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Thread/Thread.h"

struct ThreadData;
using ThreadProcedure = void (*)(ThreadData* data);

// The record a worker thread shares with the thread that started it. The running flag (and the
// progress of a loading screen) are the only values both threads write; each is atomic.
struct ThreadData {
    explicit ThreadData(ThreadProcedure procedure) : procedure(procedure) {}
    virtual ~ThreadData() = default;

    // Clears the running flag: the thread finishes what it is doing and returns.
    void Stop() { running = false; }
    bool IsRunning() const { return running; }
    // Waits until the thread has returned from its procedure (at once when it has, or when none
    // was started). Only the thread that started it may wait for it.
    void Join();

    ThreadProcedure procedure;
    Platform::ThreadHandle threadHandle = 0;
    std::atomic<bool> running{true};
    std::unique_ptr<Platform::Thread> thread;
};

// A loading-screen thread: the loader writes its stage totals into progress, and the drawing
// thread advances it between stages.
struct LoadingScreenData : ThreadData {
    using ThreadData::ThreadData;
    void SetProgress(float value) { progress = value; }
    float GetProgress() const { return progress; }

    std::atomic<float> progress{0.0f};
};

// The record of the "MapLoader" thread, which carries the name of a map.
struct MapLoaderData : ThreadData {
    using ThreadData::ThreadData;
    std::string mapName;
};

// Starts named worker threads and finds their records. Records live as long as the manager: a
// thread may still read its record after a newer thread took its name. Whoever starts a thread
// joins it when it is done (ThreadData::Join); the manager's end joins any left.
class ThreadManager {
public:
    ~ThreadManager();

    // Makes the record for the name, stores it under the name and starts a thread running
    // procedure(record) at high priority. Returns null for a name that has no record
    // kind; a thread that cannot be started leaves its record not running.
    ThreadData* StartThread(const std::string& name, ThreadProcedure procedure);
    // A fresh record: "LoadScreen" and "LoadScreenNoComic" give a LoadingScreenData, "MapLoader"
    // a MapLoaderData, any other name null.
    std::unique_ptr<ThreadData> MakeThreadData(const std::string& name, ThreadProcedure procedure) const;
    // The record last started under the name, or null.
    ThreadData* FindThread(const std::string& name) const;

private:
    std::map<std::string, ThreadData*> threads;
    std::vector<std::unique_ptr<ThreadData>> records;
};
