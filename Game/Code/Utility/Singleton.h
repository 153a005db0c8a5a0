#pragma once

#include <atomic>
#include <cstdio>
#include <type_traits>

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

// The interfaces of lower layers that a managed class stands for, named in the class as
//     using SingletonInterfaces = SingletonInterfaceList<Application>;
template <typename... Interfaces>
struct SingletonInterfaceList {};

// One lazily created instance per managed class, with explicit creation and destruction so the
// App can make and tear down its managers in a fixed order.
//
// A lower layer that needs something of a layer above it owns an interface (an abstract class,
// or a base class the higher one derives from) and reaches it as Singleton<Interface>; the
// lower layer so depends only on the interface. A managed class that implements such
// interfaces names them (SingletonInterfaces): Create provides its instance as each of them and
// Destroy withdraws it, so only the program's instance stands for them, never an object a test
// makes on its own. Objects that no singleton makes provide themselves (Provide, Withdraw).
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

    // The instance when there is one, null otherwise; never makes one. The way to reach a
    // manager that may not exist (a server system, a manager a test did not make, an
    // interface whose implementation is not there).
    static T* Find() { return instance; }

    // Creates the instance unless it already exists; also after a Destroy.
    static void Create() {
        static_assert(!std::is_abstract_v<T>,
                      "an interface has no instance of its own: its implementation provides one");
        if (instance == nullptr) {
            instance = new T();
            owned = true;
            destroyedInRun = NOT_DESTROYED;
            reported = false;
            StandForInterfaces(instance);
        }
    }

    // Deletes the instance (when there is one and this singleton made it) and forgets it; only
    // Create makes one again in this run. A provided instance is left to its owner.
    static void Destroy() {
        if (instance != nullptr) {
            if (owned) {
                StandForInterfaces(nullptr);
            }
            DeleteOwned();
            instance = nullptr;
            owned = false;
            destroyedInRun = SingletonRun::GetCurrent();
        }
    }

    // Makes an object that something else owns the instance, until it withdraws. An instance
    // this singleton made itself (a stand-in made before the implementation existed) gives way
    // and is deleted.
    static void Provide(T* object) {
        if (instance == object) {
            return;
        }
        DeleteOwned();
        instance = object;
        owned = false;
        destroyedInRun = NOT_DESTROYED;
        reported = false;
    }

    // Ends what Provide began, when the object is still the instance.
    static void Withdraw(const T* object) {
        if (instance == object && !owned) {
            instance = nullptr;
        }
    }

private:
    static constexpr unsigned NOT_DESTROYED = ~0u;

    // Provides the object as every interface the class names, or withdraws the instance from
    // them (null).
    static void StandForInterfaces(T* object) {
        if constexpr (requires { typename T::SingletonInterfaces; }) {
            StandFor(object, typename T::SingletonInterfaces{});
        }
    }
    template <typename... Interfaces>
    static void StandFor(T* object, SingletonInterfaceList<Interfaces...>) {
        if (object != nullptr) {
            (Singleton<Interfaces>::Provide(object), ...);
        } else {
            (Singleton<Interfaces>::Withdraw(instance), ...);
        }
    }

    // Only a class that can be made is ever owned; an interface's instance always belongs to
    // its implementation.
    static void DeleteOwned() {
        if constexpr (!std::is_abstract_v<T>) {
            if (owned) {
                delete instance;
            }
        }
    }

    static void ReportUseAfterDestroy() {
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "%s: used after its Destroy; no second instance is made\n", __PRETTY_FUNCTION__);
        }
    }

    static inline T* instance = nullptr;
    // Whether Create made the instance (and Destroy deletes it) or an owner above provided it.
    static inline bool owned = false;
    static inline unsigned destroyedInRun = NOT_DESTROYED;
    static inline bool reported = false;
};
