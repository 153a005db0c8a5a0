#pragma once

// One lazily created instance per managed class, with explicit creation and destruction so the
// App can make and tear down its managers in a fixed order.
template <typename T>
class Singleton {
public:
    // The instance, created on first use.
    static T* Get() {
        if (instance == nullptr) {
            Create();
        }
        return instance;
    }

    // Creates the instance unless it already exists.
    static void Create() {
        if (instance == nullptr) {
            instance = new T();
        }
    }

    // Deletes the instance (when there is one) and forgets it; a later Get makes a fresh one.
    static void Destroy() {
        if (instance != nullptr) {
            delete instance;
            instance = nullptr;
        }
    }

    // True while an instance exists; lets code reach a manager only when something made it.
    static bool Exists() { return instance != nullptr; }

private:
    static inline T* instance = nullptr;
};
