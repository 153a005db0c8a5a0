/*
 * Runs procedures on platform threads, each with a record shared between the two sides. The
 * records vector owns every record made, while the threads map points only to the newest one of
 * each name. RunThreadProcedure turns the platform's untyped pointer back into the record.
 */
#include "Utility/ThreadManager.h"

namespace {

void RunThreadProcedure(void* parameter) {
    auto* data = static_cast<ThreadData*>(parameter);
    data->procedure(data);
}

}  // namespace

void ThreadData::Join() {
    if (thread) {
        thread->Join();
    }
}

ThreadManager::~ThreadManager() {
    // Every thread is done with its record before the records go.
    for (const std::unique_ptr<ThreadData>& record : records) {
        // Join waits without clearing the running flag, so a procedure that loops until Stop has
        // to be stopped beforehand or this blocks.
        record->Join();
    }
}

std::unique_ptr<ThreadData> ThreadManager::MakeThreadData(const std::string& name, ThreadProcedure procedure) const {
    if (name == "LoadScreen" || name == "LoadScreenNoComic") {
        return std::make_unique<LoadingScreenData>(procedure);
    }
    if (name == "MapLoader") {
        return std::make_unique<MapLoaderData>(procedure);
    }
    return nullptr;
}

ThreadData* ThreadManager::StartThread(const std::string& name, ThreadProcedure procedure) {
    std::unique_ptr<ThreadData> made = MakeThreadData(name, procedure);
    if (!made) {
        return nullptr;
    }
    ThreadData* data = made.get();
    records.push_back(std::move(made));
    threads[name] = data;
    data->thread = Platform::Thread::Start(RunThreadProcedure, data);
    if (data->thread) {
        data->threadHandle = data->thread->GetHandle();
    } else {
        data->running = false;
    }
    return data;
}

ThreadData* ThreadManager::FindThread(const std::string& name) const {
    const auto found = threads.find(name);
    return found == threads.end() ? nullptr : found->second;
}
