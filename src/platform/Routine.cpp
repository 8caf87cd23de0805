/*
 * Each co_await here stores its resume condition as a WaitState on the suspended coroutine's
 * promise, where Scene::Ready reads it on later passes.
 */
#include "platform/Routine.h"

#include "platform/SceneManager.h"
#include "platform/Time.h"

namespace engine {

void WaitSeconds::await_suspend(Routine::CoHandle h) const
{
    WaitState& w = h.promise().wait;
    if (seconds <= 0) {
        w.kind = WaitKind::NextFrame;
        // The frame number keeps a zero wait from resuming twice in one frame: set in frame 10, it
        // is ready from 11.
        w.frame = Time::frame + 1;
    } else {
        w.kind = WaitKind::Seconds;
        w.until = Time::now + static_cast<double>(seconds);
    }
}

void NextFrame::await_suspend(Routine::CoHandle h) const
{
    WaitState& w = h.promise().wait;
    w.kind = WaitKind::NextFrame;
    w.frame = Time::frame + 1;
}

void EndOfFrame::await_suspend(Routine::CoHandle h) const { h.promise().wait.kind = WaitKind::EndOfFrame; }

void WaitUntil::await_suspend(Routine::CoHandle h) const
{
    WaitState& w = h.promise().wait;
    w.kind = WaitKind::Until;
    w.predicate = predicate;
}

// A null or finished load skips suspension, so the routine carries straight on.
bool WaitLoad::await_ready() const noexcept { return !op || op->isDone; }

void WaitLoad::await_suspend(Routine::CoHandle h) const
{
    WaitState& w = h.promise().wait;
    w.kind = WaitKind::Load;
    w.load = op;
}

WaitLoad operator co_await(std::shared_ptr<LoadOperation> op) { return WaitLoad{std::move(op)}; }

}  // namespace engine
