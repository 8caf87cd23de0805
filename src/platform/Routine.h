#pragma once
// Timed routines: C++20 coroutines that belong to a scene object.
//
//   Routine Player::GameOver() { co_await WaitSeconds{2.0f}; ... }
//   StartRoutine(GameOver());
//
// A routine runs at once up to its first wait, then the scene resumes it between frames. It ends
// when it returns, when stopped, when the object it runs on is deactivated or destroyed, when the
// object whose member function it is dies, or when its scene unloads. Waits use scaled game time.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/Handle.h"

namespace engine {

class LoadOperation;

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame, Until, Load };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0;           // Seconds: scaled time to resume at
    std::uint64_t frame = 0;    // NextFrame: first frame that may resume
    std::function<bool()> predicate;
    std::shared_ptr<LoadOperation> load;
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        // The object a member-function routine belongs to: when it dies, the routine is dropped at
        // its next wake-up instead of running on a dead `this`.
        std::shared_ptr<LifeToken> subject;

        promise_type() = default;
        // The compiler passes the coroutine's parameters as lvalues, `*this` first for a member.
        template <class First, class... Rest>
        promise_type(First& first, Rest&...)
        {
            using F = std::remove_cvref_t<First>;
            if constexpr (std::is_base_of_v<Object, F>) subject = static_cast<const Object&>(first).Life();
        }

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }  // gameplay code throws nothing
    };
    using CoHandle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(CoHandle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept
    {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine()
    {
        if (handle) handle.destroy();
    }

    CoHandle Release() { return std::exchange(handle, {}); }
    bool Valid() const { return static_cast<bool>(handle); }

private:
    CoHandle handle;
};

// What StartRoutine returns: lets anyone stop that one routine later, or ask if it is still running.
class RoutineHandle {
public:
    struct State {
        bool stopRequested = false;
        bool finished = false;
    };
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<State> s) : state(std::move(s)) {}
    void Stop() const
    {
        if (state) state->stopRequested = true;
    }
    bool Running() const { return state && !state->finished && !state->stopRequested; }
    bool Valid() const { return static_cast<bool>(state); }

private:
    std::shared_ptr<State> state;
};

// --- Awaitables ---

struct WaitSeconds {
    float seconds;  // scaled game time; 0 or less means the next frame
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const;
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> predicate;  // checked once per frame in the resume pass
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::CoHandle h) const;
    void await_resume() const noexcept {}
};

// co_await on a LoadOperation (held by shared_ptr) resumes once the load is done.
struct WaitLoad {
    std::shared_ptr<LoadOperation> op;
    bool await_ready() const noexcept;
    void await_suspend(Routine::CoHandle h) const;
    void await_resume() const noexcept {}
};
WaitLoad operator co_await(std::shared_ptr<LoadOperation> op);

}  // namespace engine
