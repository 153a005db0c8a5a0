#pragma once

#include <atomic>
#include <cstdio>

// The lifetime of the program's managers is one run: from start-up to the end of shutdown. A
// test program begins a run for every test, as if each test were a program of its own.
class SingletonRun {
public:
    // Begins a new run: a manager destroyed in an earlier run may be made by a first Get again.
    static void Begin() { ++current; }
    static unsigned GetCurrent() { return current.load(); }

private:
    static inline std::atomic<unsigned> current{0};
};

// One lazily created instance per managed class, with explicit creation and destruction so the
// App can make and tear down its managers in a fixed order.
template <typename T>
class Singleton {
public:
    // The instance, created on first use. After a Destroy in the same run it reports the fault
    // on standard error and returns null: a second manager made behind the creation order would
    // outlive everything it depends on. Callers that may run during shutdown check.
    static T* Get() {
        if (instance == nullptr) {
            if (destroyedInRun == SingletonRun::GetCurrent()) {
                ReportUseAfterDestroy();
                return nullptr;
            }
            Create();
        }
        return instance;
    }

    // Creates the instance unless it already exists; also after a Destroy.
    static void Create() {
        if (instance == nullptr) {
            instance = new T();
            destroyedInRun = NOT_DESTROYED;
            reported = false;
        }
    }

    // Deletes the instance (when there is one) and forgets it; only Create makes one again in
    // this run.
    static void Destroy() {
        if (instance != nullptr) {
            delete instance;
            instance = nullptr;
            destroyedInRun = SingletonRun::GetCurrent();
        }
    }

    // True while an instance exists; lets code reach a manager only when something made it.
    static bool Exists() { return instance != nullptr; }

private:
    static constexpr unsigned NOT_DESTROYED = ~0u;

    static void ReportUseAfterDestroy() {
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "%s: used after its Destroy; no second instance is made\n", __PRETTY_FUNCTION__);
        }
    }

    static inline T* instance = nullptr;
    static inline unsigned destroyedInRun = NOT_DESTROYED;
    static inline bool reported = false;
};
