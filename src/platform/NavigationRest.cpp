#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <algorithm>
#include <bit>
#include <cassert>

#include "platform/NavigationInternal.h"
#include "platform/SceneObject.h"

// A crowd at rest. Passengers stand at their stop for most of a drive, and Detour's update of a
// crowd where nobody goes anywhere still does its whole round of work per walker (path checks,
// neighbour search, boundary checks, a move along the surface) to leave every walker as it was,
// ticking only its replan and topology timers. Such a step is taken here as those ticks.
//
// At rest is judged on what the update did, not on a reading of its inner workings: a full step
// after which every slot, timers aside, is as the one before left it, with everyone in the crowd
// standing with nowhere to go and no path search left in the crowd's queue. It holds for as long
// as nobody changes a slot (a new destination, a parameter, a push, a rebuilt tile): the slots are
// compared before every step taken as rest.

namespace engine {

namespace {

constexpr int kQueueKeepsDone = 3;  // updates a finished search stays in Detour's path queue unread
constexpr unsigned char kReplanTicks = 1, kTopologyTicks = 2;

Vector3 FromDt(const float* v) { return {v[0], v[1], v[2]}; }

}  // namespace

NavWorld::RestRecord::RestRecord(const dtCrowdAgent& ag)
{
    if (!ag.active) return;
    size_t n = 0;
    auto put = [&](std::uint32_t w) { words[n++] = w; };
    auto putFloats = [&](const float* v, int count) {
        for (int i = 0; i < count; ++i) put(std::bit_cast<std::uint32_t>(v[i]));
    };
    put(1u | static_cast<std::uint32_t>(ag.state) << 8 | static_cast<std::uint32_t>(ag.targetState) << 16 |
        static_cast<std::uint32_t>(ag.targetReplan) << 24);
    put(ag.corridor.getFirstPoly());
    put(static_cast<std::uint32_t>(ag.corridor.getPathCount()));
    put(ag.targetRef);
    put(ag.targetPathqRef);
    putFloats(ag.npos, 3);
    putFloats(ag.vel, 3);
    putFloats(ag.nvel, 3);
    putFloats(ag.dvel, 3);
    putFloats(ag.corridor.getPos(), 3);
    putFloats(ag.boundary.getCenter(), 3);
    putFloats(ag.targetPos, 3);
    putFloats(&ag.desiredSpeed, 1);
    const dtCrowdAgentParams& p = ag.params;
    const float params[] = {p.radius, p.height, p.maxAcceleration, p.maxSpeed, p.collisionQueryRange,
                            p.pathOptimizationRange, p.separationWeight};
    putFloats(params, 7);
    put(static_cast<std::uint32_t>(p.updateFlags) | static_cast<std::uint32_t>(p.obstacleAvoidanceType) << 8 |
        static_cast<std::uint32_t>(p.queryFilterType) << 16);
    assert(n == words.size());
}

bool NavWorld::Rest(float dt)
{
    if (!resting || !skipRestingSteps || !pathSearches.empty() || restRevision != meshRevision ||
        static_cast<int>(restRecords.size()) != slots)
        return false;
    for (int i = 0; i < slots; ++i) {
        const dtCrowdAgent& ag = *crowd->getAgent(i);
        const RestRecord& then = restRecords[static_cast<size_t>(i)];
        if (ag.active != then.active() || (ag.active && !(RestRecord(ag) == then))) {
            resting = false;
            return false;
        }
    }
    for (int i = 0; i < slots; ++i) {
        dtCrowdAgent& ag = *crowd->getEditableAgent(i);
        const unsigned char ticks = restTicks[static_cast<size_t>(i)];
        if (ticks & kReplanTicks) ag.targetReplanTime += dt;
        if (ticks & kTopologyTicks) ag.topologyOptTime += dt;
    }
    // Everyone stands where the crowd has them; an object nudged by less than the move that
    // takes its agent along is put back, as a full step would.
    for (auto& h : agents)
        if (NavAgent* a = h.Get(); a && a->crowdIndex >= 0 && a->transform().position() != a->written)
            WriteTransform(*a, FromDt(crowd->getAgent(a->crowdIndex)->npos), Vector3::Zero());
    ++restingStepsTotal;
    return true;
}

void NavWorld::NoteRest(float dt)
{
    // Only a crowd where nobody has anywhere to go can be at rest; anything else is a full step
    // every frame, and the records are not even taken.
    bool still = true;
    for (auto& h : agents)
        if (NavAgent* a = h.Get(); a && a->crowdIndex >= 0 && a->moving) still = false;
    for (int i = 0; i < slots && still; ++i) {
        const dtCrowdAgent& ag = *crowd->getAgent(i);
        if (ag.active && (ag.state != DT_CROWDAGENT_STATE_WALKING || ag.targetState != DT_CROWDAGENT_TARGET_NONE))
            still = false;
    }
    if (!still) {
        resting = false;
        restRecords.clear();
        return;
    }
    bool same = static_cast<int>(restRecords.size()) == slots && restRevision == meshRevision;
    restRecords.resize(static_cast<size_t>(slots));
    restTimers.resize(static_cast<size_t>(slots));
    restTicks.assign(static_cast<size_t>(slots), 0);
    for (int i = 0; i < slots; ++i) {
        const dtCrowdAgent& ag = *crowd->getAgent(i);
        const RestRecord now(ag);
        const std::array<float, 2> timers{ag.targetReplanTime, ag.topologyOptTime};
        const auto k = static_cast<size_t>(i);
        if (same && now.active()) {
            // Each timer stood or went on by the step, and goes on the same way while at rest.
            same = now == restRecords[k];
            for (int t = 0; t < 2 && same; ++t) {
                if (timers[static_cast<size_t>(t)] == restTimers[k][static_cast<size_t>(t)] + dt)
                    restTicks[k] |= t == 0 ? kReplanTicks : kTopologyTicks;
                else same = timers[static_cast<size_t>(t)] == restTimers[k][static_cast<size_t>(t)];
            }
        } else if (same) {
            same = now == restRecords[k];
        }
        restRecords[k] = now;
        restTimers[k] = timers;
    }
    restRevision = meshRevision;
    resting = same;
}

void NavWorld::TrackPathSearches()
{
    const dtPathQueue& queue = *crowd->getPathQueue();
    for (PathSearch& s : pathSearches) {
        const dtStatus status = queue.getRequestStatus(s.ref);
        if (s.updatesSinceDone >= 0) ++s.updatesSinceDone;
        else if (dtStatusSucceed(status) || dtStatusFailed(status)) s.updatesSinceDone = 0;
    }
    std::erase_if(pathSearches, [](const PathSearch& s) { return s.updatesSinceDone >= kQueueKeepsDone; });
    for (int i = 0; i < slots; ++i) {
        const dtCrowdAgent& ag = *crowd->getAgent(i);
        if (!ag.active || ag.targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH || ag.targetPathqRef == DT_PATHQ_INVALID)
            continue;
        if (std::none_of(pathSearches.begin(), pathSearches.end(), [&](const PathSearch& s) { return s.ref == ag.targetPathqRef; }))
            pathSearches.push_back({ag.targetPathqRef});
    }
}

}  // namespace engine
