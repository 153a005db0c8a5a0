#pragma once

#include <cstddef>
#include <cstdint>

struct lua_State;
struct lua_Debug;

// What keeps a runaway script from taking the game with it: a budget of Lua instructions for
// each run the host makes, and a cap on the memory the scripts hold (the Lua state's and the
// values handed back to the program). A run that passes either ends with a Lua error, and the
// game goes on. Only the script host's own files use this.
class ScriptLimits {
public:
    // Far above what the shipped scripts take: the start-up script runs about 1,500 instructions
    // and the largest menu event (opening the controls menu) under 4,000, in a state that holds
    // under 200 KB. A loop with nothing in it spends the budget in about two hundredths of a
    // second.
    static constexpr int64_t INSTRUCTION_BUDGET = 10'000'000;
    static constexpr size_t MEMORY_CAP = size_t{256} << 20;
    // The host's own work (loading a chunk, setting a global, a binding's arguments and results)
    // may go this far past the cap, so that it does not fail, or raise a Lua error through C++
    // frames, because a script filled the state; nothing ever holds more than both together.
    static constexpr size_t HOST_RESERVE = size_t{32} << 20;
    // How often the instruction count is brought up to date: counting costs nothing measurable,
    // and a thread (a coroutine) that ends before its first step is counted little enough that
    // starting coroutines without end is still stopped at once.
    static constexpr int COUNT_STEP = 100;

    ScriptLimits() = default;
    ScriptLimits(const ScriptLimits&) = delete;
    ScriptLimits& operator=(const ScriptLimits&) = delete;

    // A new Lua state whose memory goes through these limits and whose instructions are counted;
    // null when it cannot be made. The limits must outlive the state.
    lua_State* OpenState();
    // The limits of a state made by OpenState; null for any other state.
    static ScriptLimits* Of(lua_State* state);

    // A whole budget again, from the next instruction of the state's main thread on.
    void RestartBudget(lua_State* state);
    // Whether the budget ran out since the last restart.
    bool IsBudgetSpent() const { return budgetSpent; }

    // How many requests for memory the cap has refused so far.
    uint64_t GetRefusals() const { return refusals; }
    // The bytes the Lua state holds, and those held for the scripts outside it.
    size_t GetMemoryInUse() const { return inUse; }
    size_t GetHeldOutside() const { return heldOutside; }
    // Counts bytes held for the scripts outside the state; false, counted as a refusal, when they
    // would pass the cap.
    bool Hold(size_t bytes);
    // Gives back bytes counted by Hold, or all of them.
    void Release(size_t bytes);
    void ReleaseAll() { heldOutside = 0; }

    // Closes every HostWork window: a memory error past the reserve inside a binding leaves its
    // frame without running destructors, and must not leave the reserve open for the scripts.
    void CloseHostWork() { hostWork = 0; }

    // While one exists, the state's allocations may use the host's reserve above the cap. Made on
    // a state that these limits do not govern, it does nothing.
    class HostWork {
    public:
        explicit HostWork(lua_State* state);
        ~HostWork();
        HostWork(const HostWork&) = delete;
        HostWork& operator=(const HostWork&) = delete;

    private:
        ScriptLimits* limits;
    };

private:
    static void* Allocate(void* userData, void* block, size_t oldSize, size_t newSize);
    static int Panic(lua_State* state);
    static void CountInstructions(lua_State* state, lua_Debug* debug);

    size_t Ceiling() const { return hostWork > 0 ? MEMORY_CAP + HOST_RESERVE : MEMORY_CAP; }

    size_t inUse = 0;
    size_t heldOutside = 0;
    uint64_t refusals = 0;
    int hostWork = 0;
    int64_t executed = 0;
    bool budgetSpent = false;
};
