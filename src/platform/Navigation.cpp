#include "platform/Navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/Log.h"
#include "platform/NavigationInternal.h"
#include "platform/SceneObject.h"

// Index
//   Set-up      the mesh, its query and the crowd, from the first surface's settings
//   Surfaces    registration; rebuilding what went out of date (baked in NavMeshBuild.cpp)
//   Agents      joining the crowd, parameters, move requests, ground heights
//   Stepping    the crowd's update and what it writes back
//   Queries
// NavSurface and NavAgent are in NavComponents.cpp.

namespace engine {

static_assert(sizeof(dtPolyRef) == sizeof(unsigned), "Navigation.h passes polygon refs as unsigned");

namespace {

constexpr int kQueryNodes = 8192;        // enough for a walk across the whole town
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxCorners = 256;
// The mesh lies on the voxel tops: up to one cell above the real floor, by how the floor falls
// in its cell. Searches start half a cell up; heights handed out are taken from the source
// triangles (GroundHeight), not from the mesh.
constexpr float kLiftCells = 0.5f;
constexpr float kMovedEpsilonSq = 1e-6f;  // someone else moved the agent's object by over 1 mm
constexpr float kFaceSpeed = 0.1f;        // m/s; slower than this keeps the old facing
// Of two walkers' radii summed: passing closer than this counts as in the way. The slack is for
// the other changing course as it avoids someone else.
constexpr float kAvoidReach = 1.5f;

Vector3 FromDt(const float* v) { return {v[0], v[1], v[2]}; }
void ToDt(const Vector3& v, float* out)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

// --- Set-up ---

void NavWorld::MeshDeleter::operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
void NavWorld::QueryDeleter::operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
void NavWorld::CrowdDeleter::operator()(dtCrowd* p) const { dtFreeCrowd(p); }

NavWorld::NavWorld(Scene& owner) : scene(&owner) {}

NavWorld::~NavWorld()
{
    // A kept object's agent outlives this scene; it must not reach back into a freed crowd.
    for (auto& h : agents)
        if (NavAgent* a = h.Get()) {
            a->world = nullptr;
            a->crowdIndex = -1;
            a->moving = false;
        }
    for (auto& e : surfaces)
        if (NavSurface* s = e->surface.Get()) s->world = nullptr;
    crowd.reset();  // before the mesh it points into
    query.reset();
}

bool NavWorld::InitMesh(const NavBuildSettings& first)
{
    settings_ = first;
    haveSettings = true;
    tileCells = std::max(16, static_cast<int>(std::lround(settings_.tileSize / settings_.cellSize)));
    tileWorld = static_cast<float>(tileCells) * settings_.cellSize;

    mesh.reset(dtAllocNavMesh());
    dtNavMeshParams params{};
    params.orig[0] = params.orig[1] = params.orig[2] = 0;
    params.tileWidth = params.tileHeight = tileWorld;
    params.maxTiles = kMaxTiles;
    params.maxPolys = kMaxPolysPerTile;
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        Log::Error("Navigation: could not set up the navmesh; agents of this scene will not move");
        mesh.reset();
        return false;
    }
    query.reset(dtAllocNavMeshQuery());
    if (query && dtStatusSucceed(query->init(mesh.get(), kQueryNodes))) crowd = MakeCrowd(kFirstAgentSlots);
    if (!crowd) {
        Log::Error("Navigation: could not set up the path query or the crowd; agents of this scene will not move");
        query.reset();
        mesh.reset();
        return false;
    }
    slots = kFirstAgentSlots;
    filter = std::make_unique<dtQueryFilter>();
    filter->setIncludeFlags(kWalkFlag);
    filter->setExcludeFlags(0);
    scratchPath.resize(kMaxPathPolys);
    scratchCorners.resize(kMaxCorners * 3);
    return true;
}

std::unique_ptr<dtCrowd, NavWorld::CrowdDeleter> NavWorld::MakeCrowd(int agentSlots) const
{
    std::unique_ptr<dtCrowd, CrowdDeleter> made(dtAllocCrowd());
    if (!made || !made->init(agentSlots, kMaxAgentRadius, mesh.get())) return nullptr;
    made->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
    made->getEditableFilter(0)->setExcludeFlags(0);
    // Fewer velocity samples than Detour's default (two refinements of 15, not three): walkers
    // on a plaza pass each other the same, with no more overlap and a steadier heading, at two
    // thirds of the sampling (bench/crowd_bench.cpp reports both).
    dtObstacleAvoidanceParams avoid = *made->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 7;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    made->setObstacleAvoidanceParams(0, &avoid);
    return made;
}

bool NavWorld::GrowCrowd()
{
    if (slots >= kMaxAgents) return false;
    const int bigger = std::min(kMaxAgents, slots * 2);
    auto next = MakeCrowd(bigger);
    if (!next) return false;
    // Every walker goes on where it was, as it was, in the slot it had: the slot order is the
    // order the crowd steps and resolves them in. Free slots are filled and emptied again so the
    // ones after them keep their numbers. Only a path search under way is started again.
    for (int i = 0; i < slots; ++i) {
        const dtCrowdAgent& was = *crowd->getAgent(i);
        const int k = next->addAgent(was.npos, &was.params);
        if (k != i) return false;  // cannot happen with a fresh crowd; keep the old one whole
        if (!was.active) continue;
        dtCrowdAgent& ag = *next->getEditableAgent(i);
        if (was.corridor.getPathCount() > 0) {
            ag.corridor.reset(was.corridor.getFirstPoly(), was.corridor.getPos());
            ag.corridor.setCorridor(was.corridor.getTarget(), was.corridor.getPath(), was.corridor.getPathCount());
        }
        // The wall segments it steers by, as gathered round where it was: gathered afresh round
        // where it is now they differ, and so would its next steps. Detour's boundary forbids
        // copying but is plain arrays of numbers.
        std::memcpy(static_cast<void*>(&ag.boundary), &was.boundary, sizeof ag.boundary);
        ag.state = was.state;
        ag.partial = was.partial;
        ag.topologyOptTime = was.topologyOptTime;
        std::copy(std::begin(was.neis), std::end(was.neis), std::begin(ag.neis));
        ag.nneis = was.nneis;
        ag.desiredSpeed = was.desiredSpeed;
        dtVcopy(ag.npos, was.npos);
        dtVcopy(ag.disp, was.disp);
        dtVcopy(ag.dvel, was.dvel);
        dtVcopy(ag.nvel, was.nvel);
        dtVcopy(ag.vel, was.vel);
        std::copy(std::begin(was.cornerVerts), std::end(was.cornerVerts), std::begin(ag.cornerVerts));
        std::copy(std::begin(was.cornerFlags), std::end(was.cornerFlags), std::begin(ag.cornerFlags));
        std::copy(std::begin(was.cornerPolys), std::end(was.cornerPolys), std::begin(ag.cornerPolys));
        ag.ncorners = was.ncorners;
        ag.targetState = was.targetState;
        ag.targetRef = was.targetRef;
        dtVcopy(ag.targetPos, was.targetPos);
        ag.targetReplan = was.targetReplan;
        ag.targetReplanTime = was.targetReplanTime;
        // The old crowd's path queue goes with it: a walker waiting on it asks the new one.
        ag.targetPathqRef = DT_PATHQ_INVALID;
        if (ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) ag.targetState = DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE;
    }
    for (int i = 0; i < slots; ++i)
        if (!crowd->getAgent(i)->active) next->removeAgent(i);
    crowd = std::move(next);
    slots = bigger;
    pathSearches.clear();
    resting = false;
    return true;
}

// --- Surfaces ---

void NavWorld::AddSurface(NavSurface& surface)
{
    if (!haveSettings) {
        InitMesh(surface.settings);
    } else if (!(surface.settings == settings_)) {
        Log::Error("NavSurface on " + surface.object().Path() +
                   " has other build settings than the scene's first surface; it is built with the first one's");
    }
    if (!mesh) return;
    auto entry = std::make_unique<SurfaceEntry>();
    entry->surface = &surface;
    surfaces.push_back(std::move(entry));
    surface.world = this;
    EnsureBuilt();  // the load is when a plaza's tiles get built, not its first frame
}

void NavWorld::RemoveSurface(NavSurface& surface)
{
    for (size_t i = 0; i < surfaces.size(); ++i) {
        SurfaceEntry& e = *surfaces[i];
        if (e.surface.Get() != &surface) continue;
        if (e.hasBounds) MarkTiles(e.minX, e.minZ, e.maxX, e.maxZ);
        surfaces.erase(surfaces.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    surface.world = nullptr;
    // Rebuilt at the next step or query: during a scene unload that never comes.
}

void NavWorld::SurfaceChanged(NavSurface& surface)
{
    for (auto& e : surfaces)
        if (e->surface.Get() == &surface) e->stale = true;
}

void NavWorld::EnsureBuilt()
{
    if (!mesh) return;
    for (size_t i = 0; i < surfaces.size(); ++i) {
        SurfaceEntry& e = *surfaces[i];
        if (!e.stale) continue;
        if (!e.surface) {  // freed without OnDestroy (cannot happen through the scene; be safe)
            if (e.hasBounds) MarkTiles(e.minX, e.minZ, e.maxX, e.maxZ);
            surfaces.erase(surfaces.begin() + static_cast<std::ptrdiff_t>(i--));
            continue;
        }
        if (e.hasBounds) MarkTiles(e.minX, e.minZ, e.maxX, e.maxZ);
        Bake(e);
        if (e.hasBounds) MarkTiles(e.minX, e.minZ, e.maxX, e.maxZ);
        e.stale = false;
    }
    if (!dirty.empty()) BuildDirtyTiles();
    for (size_t i = 0; i < agents.size(); ++i) {
        NavAgent* a = agents[i].Get();
        if (!a || a->crowdIndex >= 0) continue;
        const bool moved = (a->transform().position() - a->triedAt).SqrMagnitude() > kMovedEpsilonSq;
        if (a->triedRevision != meshRevision || moved) Join(*a);
    }
}

// --- Agents ---

float NavWorld::GroundHeight(float x, float meshY, float z) const
{
    // The highest walkable source triangle under the point, from a little above the mesh down to
    // a step and a cell below it: the floor the mesh was voxelised from.
    const float top = meshY + 0.5f * settings_.cellHeight;
    const float bottom = meshY - settings_.cellHeight * 2 - settings_.agentMaxClimb;
    float best = std::numeric_limits<float>::lowest();
    const float p[3] = {x, 0, z};
    for (const auto& e : surfaces) {
        if (!e->hasBounds || x < e->minX || x > e->maxX || z < e->minZ || z > e->maxZ) continue;
        const std::vector<float>& v = e->verts;
        for (const unsigned t : e->walkable) {
            float h = 0;
            if (!dtClosestHeightPointTriangle(p, &v[t], &v[t + 3], &v[t + 6], h)) continue;
            if (h <= top && h >= bottom && h > best) best = h;
        }
    }
    return best > std::numeric_limits<float>::lowest() ? best : meshY - kLiftCells * settings_.cellHeight;
}

bool NavWorld::Snap(const Vector3& point, const float* halfExtents, unsigned& ref, Vector3& onMesh)
{
    if (!query) return false;
    // Search from where the mesh would be above this ground point, so "nearest" is not skewed by the lift.
    float p[3] = {point.x, point.y + kLiftCells * settings_.cellHeight, point.z};
    float nearest[3];
    dtPolyRef found = 0;
    if (dtStatusFailed(query->findNearestPoly(p, halfExtents, filter.get(), &found, nearest)) || !found) return false;
    ref = found;
    onMesh = FromDt(nearest);
    return true;
}

namespace {
// An agent placed on its plaza by hand is rarely more than a stride off the mesh's eroded edge.
constexpr float kPlaceExtents[3] = {2.0f, 4.0f, 2.0f};

dtCrowdAgentParams MakeParams(const NavAgent& a, bool hold, bool avoid, bool shortcut)
{
    dtCrowdAgentParams p{};
    p.radius = Mathf::Clamp(a.radius, 0.05f, NavWorld::kMaxAgentRadius);
    p.height = std::max(0.1f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    p.maxSpeed = hold ? 0.0f : std::max(0.0f, a.speed);
    // Neighbours and walls are looked for this far: eight radii (2.8 m for a passenger) is over a
    // second of two walkers closing, and the crowd keeps only the nearest six anyway.
    p.collisionQueryRange = p.radius * 8.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    // No separation steering: Detour's pushes walkers apart out to the whole collision query range,
    // so passengers heading for one door stalled metres short of it. Avoidance and the crowd's
    // own overlap resolution still keep them from walking through each other.
    p.separationWeight = 0;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO;
    if (shortcut) p.updateFlags |= DT_CROWD_OPTIMIZE_VIS;
    // Avoidance samples velocities up to maxSpeed round the one wanted: the crowd's dearest work,
    // and for an agent that stands (held, or with nowhere to go) or that nobody is in the way of,
    // work for nothing. Walkers still see a standing one as a neighbour to go round, and overlaps
    // are still pushed apart.
    if (avoid) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}
}  // namespace

bool NavWorld::Avoids(const NavAgent& a) { return !a.isStopped && a.speed > 0 && a.hasPath() && a.crowded; }
bool NavWorld::Shortcuts(const NavAgent& a) { return !a.straight; }

void NavWorld::AddAgent(NavAgent& agent)
{
    if (agent.world == this) return;
    if (agent.world) agent.world->RemoveAgent(agent);
    agent.world = this;
    agent.crowdIndex = -1;
    agent.triedRevision = -1;
    agents.emplace_back(&agent);
    EnsureBuilt();  // places the agent when a mesh is under it
}

void NavWorld::RemoveAgent(NavAgent& agent)
{
    if (agent.crowdIndex >= 0 && crowd) crowd->removeAgent(agent.crowdIndex);
    agent.crowdIndex = -1;
    agent.world = nullptr;
    agent.moving = false;
    agent.velocity_ = Vector3::Zero();
    std::erase_if(agents, [&](const Handle<NavAgent>& h) { return h.Get() == &agent || !h; });
}

bool NavWorld::Join(NavAgent& agent)
{
    agent.triedRevision = meshRevision;
    agent.triedAt = agent.transform().position();
    if (!crowd) return false;
    unsigned ref = 0;
    Vector3 onMesh;
    if (!Snap(agent.triedAt, kPlaceExtents, ref, onMesh)) return false;
    const bool hold = agent.isStopped || agent.speed <= 0;
    agent.crowded = true;  // until a step has seen its neighbours
    agent.straight = false;
    const dtCrowdAgentParams params = MakeParams(agent, hold, Avoids(agent), true);
    float pos[3];
    ToDt(onMesh, pos);
    int index = crowd->addAgent(pos, &params);
    if (index < 0 && GrowCrowd()) index = crowd->addAgent(pos, &params);
    if (index < 0) {
        Log::Error("Navigation: more than " + std::to_string(slots) + " agents in scene " + scene->name() +
                   "; " + agent.object().Path() + " stays where it is");
        return false;
    }
    agent.crowdIndex = index;
    agent.applied = {agent.speed, agent.radius, agent.height, agent.acceleration, agent.isStopped, Avoids(agent), true};
    agent.holding = hold;
    agent.held = FromDt(crowd->getAgent(index)->npos);
    WriteTransform(agent, agent.held, Vector3::Zero());
    if (agent.pendingDestination) {
        agent.pendingDestination = false;
        RequestMove(agent, agent.requested);
    }
    return true;
}

void NavWorld::ApplyParams(NavAgent& agent, bool force)
{
    const NavAgent::Applied now{agent.speed,        agent.radius,    agent.height,  agent.acceleration,
                                agent.isStopped,    Avoids(agent),   Shortcuts(agent)};
    if (!force && now == agent.applied) return;
    const bool hold = agent.isStopped || agent.speed <= 0;
    const dtCrowdAgentParams params = MakeParams(agent, hold, now.avoiding, now.shortcutting);
    crowd->updateAgentParameters(agent.crowdIndex, &params);
    if (hold && !agent.holding) agent.held = FromDt(crowd->getAgent(agent.crowdIndex)->npos);
    agent.holding = hold;
    agent.applied = now;
}

bool NavWorld::RequestMove(NavAgent& agent, const Vector3& target)
{
    agent.moving = false;
    crowd->resetMoveTarget(agent.crowdIndex);
    unsigned targetRef = 0;
    Vector3 targetPos;
    if (!Snap(target, kPlaceExtents, targetRef, targetPos)) return false;
    const dtCrowdAgent* ca = crowd->getAgent(agent.crowdIndex);
    const dtPolyRef startRef = ca->corridor.getFirstPoly();
    if (!startRef) return false;
    float end[3];
    ToDt(targetPos, end);
    int count = 0;
    const dtStatus status = query->findPath(startRef, targetRef, ca->npos, end, filter.get(), scratchPath.data(),
                                            &count, kMaxPathPolys);
    // The crowd would walk a partial path to its closest point; "no way there" must stay "no".
    if (dtStatusFailed(status) || count == 0 || scratchPath[static_cast<size_t>(count - 1)] != targetRef) return false;
    if (!crowd->requestMoveTarget(agent.crowdIndex, targetRef, end)) return false;
    agent.destination_ = {targetPos.x, GroundHeight(targetPos.x, targetPos.y, targetPos.z), targetPos.z};
    agent.moving = true;
    agent.crowded = true;  // until a step has seen who is about
    agent.straight = false;  // nor the new way
    return true;
}

float NavWorld::RemainingDistance(const NavAgent& agent)
{
    // Planned afresh: the crowd plans its corridor over the next updates, and a corridor still
    // being planned would give the straight line, not the way round.
    const dtCrowdAgent* ca = crowd->getAgent(agent.crowdIndex);
    const Vector3 here = FromDt(ca->npos);
    const Vector3 goal{agent.destination_.x, agent.destination_.y + kLiftCells * settings_.cellHeight,
                       agent.destination_.z};
    const dtPolyRef startRef = ca->corridor.getFirstPoly();
    if (!startRef || !ca->targetRef) return Vector3::Distance(here, goal);
    float end[3];
    ToDt(goal, end);
    int count = 0;
    if (dtStatusFailed(query->findPath(startRef, ca->targetRef, ca->npos, end, filter.get(), scratchPath.data(), &count,
                                       kMaxPathPolys)) ||
        count == 0)
        return Vector3::Distance(here, goal);
    int n = 0;
    if (dtStatusFailed(query->findStraightPath(ca->npos, end, scratchPath.data(), count, scratchCorners.data(), nullptr,
                                               nullptr, &n, kMaxCorners)) ||
        n == 0)
        return Vector3::Distance(here, goal);
    float total = 0;
    Vector3 prev = here;
    for (int i = 0; i < n; ++i) {
        const Vector3 c = FromDt(&scratchCorners[static_cast<size_t>(i) * 3]);
        total += Vector3::Distance(prev, c);
        prev = c;
    }
    return total + Vector3::Distance(prev, goal);
}

void NavWorld::StopMove(NavAgent& agent) { crowd->resetMoveTarget(agent.crowdIndex); }

void NavWorld::LeaveCrowd(NavAgent& agent)
{
    crowd->removeAgent(agent.crowdIndex);
    agent.crowdIndex = -1;
}

void NavWorld::WriteTransform(NavAgent& agent, const Vector3& meshPos, const Vector3& velocity)
{
    Transform& t = agent.transform();
    t.SetPosition({meshPos.x, GroundHeight(meshPos.x, meshPos.y, meshPos.z), meshPos.z});
    const Vector3 flat{velocity.x, 0, velocity.z};
    if (flat.SqrMagnitude() > kFaceSpeed * kFaceSpeed) t.SetRotation(Quaternion::LookRotation(flat));
    agent.written = t.position();  // read back: a parent's placement may round it
    agent.velocity_ = velocity;
}

// --- Stepping ---

void NavWorld::Update(float scaledDelta)
{
    if (scaledDelta <= 0 || !crowd) return;  // paused: nobody walks, nothing is written
    EnsureBuilt();

    // Objects moved by someone else take their agents with them.
    for (size_t i = 0; i < agents.size(); ++i) {
        NavAgent* a = agents[i].Get();
        if (!a || a->crowdIndex < 0) continue;
        if ((a->transform().position() - a->written).SqrMagnitude() > kMovedEpsilonSq) a->Warp(a->transform().position());
        if (a->crowdIndex >= 0) ApplyParams(*a, false);
    }

    const float dt = std::min(scaledDelta, kMaxStep);
    if (Rest(dt)) return;
    crowd->update(dt, nullptr);
    TrackPathSearches();

    for (size_t i = 0; i < agents.size(); ++i) {
        NavAgent* a = agents[i].Get();
        if (!a || a->crowdIndex < 0) continue;
        dtCrowdAgent* ca = crowd->getEditableAgent(a->crowdIndex);
        if (ca->state == DT_CROWDAGENT_STATE_INVALID) {
            // Its ground was rebuilt away; it waits, like a new agent, for a mesh under it.
            crowd->removeAgent(a->crowdIndex);
            a->crowdIndex = -1;
            a->moving = false;
            a->velocity_ = Vector3::Zero();
            a->triedRevision = meshRevision;
            a->triedAt = a->transform().position();
            continue;
        }
        // A holder nobody shoved still stands where its object was put: nothing to write.
        bool write = true;
        if (a->holding) {
            // maxSpeed 0 stops the agent's own steering, but the crowd still shoves it out of a
            // walker's way; a held agent is a post the others go round.
            float held[3];
            ToDt(a->held, held);
            write = a->velocity_ != Vector3::Zero();
            if (dtVdist2DSqr(ca->npos, held) > 1e-8f) {
                write = true;
                ca->corridor.movePosition(held, query.get(), filter.get());
                dtVcopy(ca->npos, ca->corridor.getPos());
            }
            dtVset(ca->vel, 0, 0, 0);
            dtVset(ca->nvel, 0, 0, 0);
            dtVset(ca->dvel, 0, 0, 0);
        }
        if (a->moving) {
            if (ca->targetState == DT_CROWDAGENT_TARGET_FAILED) {
                a->moving = false;
            } else {
                const float goalY = a->destination_.y + kLiftCells * settings_.cellHeight;
                const float dx = ca->npos[0] - a->destination_.x, dz = ca->npos[2] - a->destination_.z;
                const float reach = std::max(a->stoppingDistance, NavAgent::kArriveDistance);
                // Crowd agents creep towards the goal forever and never report arrival themselves.
                if (dx * dx + dz * dz <= reach * reach && std::abs(ca->npos[1] - goalY) < a->height) {
                    // Stopped dead where it arrived: left with its speed, it would coast on past.
                    a->moving = false;
                    crowd->resetMoveTarget(a->crowdIndex);
                    dtVset(ca->vel, 0, 0, 0);
                    dtVset(ca->nvel, 0, 0, 0);
                    dtVset(ca->dvel, 0, 0, 0);
                }
            }
        }
        if (write) WriteTransform(*a, FromDt(ca->npos), a->holding ? Vector3::Zero() : FromDt(ca->vel));
    }

    // After the holders were put back, so they count as the posts they are.
    for (size_t i = 0; i < agents.size(); ++i) {
        NavAgent* a = agents[i].Get();
        if (!a || a->crowdIndex < 0) continue;
        const dtCrowdAgent* ca = crowd->getAgent(a->crowdIndex);
        a->straight = a->moving && ca->targetState == DT_CROWDAGENT_TARGET_VALID && ca->ncorners == 1 &&
                      (ca->cornerFlags[0] & DT_STRAIGHTPATH_END) != 0;
        if (!a->moving || a->holding) continue;
        a->crowded = SomeoneInTheWay(a->crowdIndex);
    }
    NoteRest(dt);
}

bool NavWorld::SomeoneInTheWay(int crowdIndex) const
{
    // A neighbour is in the way when, were this agent to walk on as it wants and the neighbour as
    // it goes, they would come within a margin of touching inside the avoidance's horizon. Judged
    // on the wanted velocity, not the avoiding one, so an agent that has stepped aside keeps
    // avoiding until the other is passed instead of flickering between the two.
    const dtCrowdAgent* ag = crowd->getAgent(crowdIndex);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) return true;
    const float horizon = crowd->getObstacleAvoidanceParams(0)->horizTime;
    for (int j = 0; j < ag->nneis; ++j) {
        const dtCrowdAgent* other = crowd->getAgent(ag->neis[j].idx);
        const float reach = kAvoidReach * (ag->params.radius + other->params.radius);
        const float dx = other->npos[0] - ag->npos[0], dz = other->npos[2] - ag->npos[2];
        if (dx * dx + dz * dz < reach * reach) return true;
        const float wx = ag->dvel[0] - other->vel[0], wz = ag->dvel[2] - other->vel[2];
        const float closing = dx * wx + dz * wz;
        if (closing <= 0) continue;  // drawing apart
        const float t = std::min(closing / (wx * wx + wz * wz), horizon);
        const float cx = dx - wx * t, cz = dz - wz * t;
        if (cx * cx + cz * cz < reach * reach) return true;
    }
    return false;
}

// --- Queries ---

bool NavWorld::HasMesh()
{
    EnsureBuilt();
    return tileCount() > 0;
}

bool NavWorld::SamplePosition(const Vector3& point, float maxDistance, Vector3& hit)
{
    EnsureBuilt();
    if (!query || maxDistance <= 0) return false;
    const float ext[3] = {maxDistance, maxDistance + kLiftCells * settings_.cellHeight, maxDistance};
    unsigned ref = 0;
    Vector3 onMesh;
    if (!Snap(point, ext, ref, onMesh)) return false;
    const Vector3 ground{onMesh.x, GroundHeight(onMesh.x, onMesh.y, onMesh.z), onMesh.z};
    if (Vector3::Distance(ground, point) > maxDistance) return false;
    hit = ground;
    return true;
}

bool NavWorld::CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners)
{
    corners.clear();
    EnsureBuilt();
    if (!query) return false;
    unsigned startRef = 0, endRef = 0;
    Vector3 a, b;
    if (!Snap(from, kPlaceExtents, startRef, a) || !Snap(to, kPlaceExtents, endRef, b)) return false;
    float pa[3], pb[3];
    ToDt(a, pa);
    ToDt(b, pb);
    int count = 0;
    if (dtStatusFailed(query->findPath(startRef, endRef, pa, pb, filter.get(), scratchPath.data(), &count,
                                       kMaxPathPolys)) ||
        count == 0)
        return false;
    const bool complete = scratchPath[static_cast<size_t>(count - 1)] == endRef;
    if (!complete) {  // walk to the closest reachable point of the last polygon instead
        float closest[3];
        if (dtStatusSucceed(query->closestPointOnPoly(scratchPath[static_cast<size_t>(count - 1)], pb, closest, nullptr)))
            dtVcopy(pb, closest);
    }
    int n = 0;
    if (dtStatusFailed(query->findStraightPath(pa, pb, scratchPath.data(), count, scratchCorners.data(), nullptr,
                                               nullptr, &n, kMaxCorners)))
        return false;
    for (int i = 0; i < n; ++i) {
        const float* c = &scratchCorners[static_cast<size_t>(i) * 3];
        corners.push_back({c[0], GroundHeight(c[0], c[1], c[2]), c[2]});
    }
    return complete;
}

}  // namespace engine
