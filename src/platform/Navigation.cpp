#include "platform/Navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "platform/Log.h"
#include "platform/SceneObject.h"

// Index
//   Geometry helpers      boxes to triangles, footprints
//   NavSurface
//   NavAgent
//   NavWorld              mesh set-up, baking, tile builds, agents, stepping, queries

namespace engine {

static_assert(sizeof(dtPolyRef) == sizeof(unsigned), "Navigation.h passes polygon refs as unsigned");

namespace {

constexpr unsigned short kWalkFlag = 1;  // the default query filter rejects polygons without flags
constexpr int kMaxTiles = 2048;          // 11 bits of the poly ref: 64 km^2 of 32 m tiles
constexpr int kMaxPolysPerTile = 2048;   // 11 bits; leaves the 10 salt bits Detour needs
constexpr int kQueryNodes = 8192;        // enough for a walk across the whole town
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxCorners = 256;
// The mesh lies on the voxel tops: up to one cell above the real floor, by how the floor falls
// in its cell. Searches start half a cell up; heights handed out are taken from the source
// triangles (GroundHeight), not from the mesh.
constexpr float kLiftCells = 0.5f;
constexpr float kMovedEpsilonSq = 1e-6f;  // someone else moved the agent's object by over 1 mm
constexpr float kFaceSpeed = 0.1f;        // m/s; slower than this keeps the old facing

Vector3 FromDt(const float* v) { return {v[0], v[1], v[2]}; }
void ToDt(const Vector3& v, float* out)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Log lines of Recast's own checks (out of memory, too many vertices) go to our error log.
class RecastLog : public rcContext {
public:
    RecastLog() : rcContext(true) { enableTimer(false); }

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override
    {
        if (category == RC_LOG_ERROR) Log::Error("Navmesh build: " + std::string(msg, static_cast<size_t>(len)));
    }
};

struct HeightfieldFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactFree {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourFree {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshFree {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailFree {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// --- Geometry helpers ---

void BoxCorners(const Transform& t, const NavSurface::Box& box, Vector3 (&out)[8])
{
    const Vector3 h = box.size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        const Vector3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        out[i] = t.TransformPoint(box.center + box.rotation * local);
    }
}

struct TriangleSink {
    std::vector<float>& verts;
    std::vector<unsigned char>& areas;
    float cosSlope;

    // Winds the triangle so its normal points along outward: Recast only walks on faces whose
    // (v1 - v0) x (v2 - v0) points up, whatever handedness the data came from.
    void Add(Vector3 a, Vector3 b, Vector3 c, const Vector3& outward)
    {
        Vector3 n = Vector3::Cross(b - a, c - a);
        if (n.SqrMagnitude() < 1e-12f) return;
        if (Vector3::Dot(n, outward) < 0) {
            std::swap(b, c);
            n = -n;
        }
        for (const Vector3* v : {&a, &b, &c}) {
            verts.push_back(v->x);
            verts.push_back(v->y);
            verts.push_back(v->z);
        }
        areas.push_back(n.Normalized().y >= cosSlope ? RC_WALKABLE_AREA : RC_NULL_AREA);
    }
};

// Convex hull of the corners seen from above (x, z), counter-clockwise; Recast's mark pass only
// needs a convex outline, and a tilted box projects to up to six corners.
std::vector<float> Footprint(const Vector3 (&corners)[8])
{
    std::vector<std::pair<float, float>> pts;
    for (const Vector3& c : corners) pts.emplace_back(c.x, c.z);
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    auto cross = [](std::pair<float, float> o, std::pair<float, float> a, std::pair<float, float> b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<float, float>> hull(pts.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    if (k > 1) --k;  // the last point repeats the first
    std::vector<float> out;
    for (size_t i = 0; i < k; ++i) {
        out.push_back(hull[i].first);
        out.push_back(0);
        out.push_back(hull[i].second);
    }
    return out;
}

}  // namespace

// --- NavSurface ---

NavSurface::NavSurface(const NavSurface& other)
    : Component(other), settings(other.settings), boxes(other.boxes), triangleVertices(other.triangleVertices),
      obstacles(other.obstacles)
{
}

void NavSurface::AddWalkableBox(const Vector3& center, const Vector3& size, const Quaternion& rotation)
{
    boxes.push_back({center, size, rotation});
    Changed();
}

void NavSurface::AddWalkableTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices)
{
    const int n = static_cast<int>(vertices.size());
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
            Log::Error("NavSurface on " + object().Path() + ": triangle " +
                       std::to_string(i / 3) + " indexes past the " + std::to_string(n) + " vertices; skipped");
            continue;
        }
        triangleVertices.push_back(vertices[static_cast<size_t>(a)]);
        triangleVertices.push_back(vertices[static_cast<size_t>(b)]);
        triangleVertices.push_back(vertices[static_cast<size_t>(c)]);
    }
    Changed();
}

void NavSurface::AddObstacleBox(const Vector3& center, const Vector3& size, const Quaternion& rotation)
{
    obstacles.push_back({center, size, rotation});
    Changed();
}

void NavSurface::ClearGeometry()
{
    boxes.clear();
    triangleVertices.clear();
    obstacles.clear();
    Changed();
}

void NavSurface::Changed()
{
    if (world) world->SurfaceChanged(*this);
}

void NavSurface::Rebuild()
{
    if (!world) return;
    world->SurfaceChanged(*this);
    world->EnsureBuilt();
}

int NavSurface::walkableTriangleCount() const
{
    return static_cast<int>(boxes.size()) * 12 + static_cast<int>(triangleVertices.size() / 3);
}

void NavSurface::OnCreate() { scene().System<NavWorld>().AddSurface(*this); }

void NavSurface::OnDestroy()
{
    if (world) world->RemoveSurface(*this);
}

void NavSurface::Describe(nlohmann::ordered_json& out) const
{
    out["walkableBoxes"] = boxes.size();
    out["walkableTriangles"] = triangleVertices.size() / 3;
    out["obstacles"] = obstacles.size();
    out["built"] = isBuilt();
}

// --- NavAgent ---

NavAgent::NavAgent(const NavAgent& other)
    : Component(other), speed(other.speed), radius(other.radius), height(other.height),
      acceleration(other.acceleration), stoppingDistance(other.stoppingDistance), isStopped(other.isStopped)
{
}

NavAgent::~NavAgent() { Leave(); }

void NavAgent::Leave()
{
    if (world) world->RemoveAgent(*this);
}

void NavAgent::OnEnable() { scene().System<NavWorld>().AddAgent(*this); }

void NavAgent::OnDisable()
{
    Leave();
    moving = false;
}

void NavAgent::OnDestroy() { Leave(); }

bool NavAgent::SetDestination(const Vector3& target)
{
    requested = target;
    moving = false;
    pendingDestination = true;  // tried again when the agent is placed on a mesh
    if (!world) return false;
    pendingDestination = false;
    world->EnsureBuilt();  // builds edited tiles; may place this agent
    if (crowdIndex < 0) {
        pendingDestination = true;
        return false;
    }
    return world->RequestMove(*this, target);
}

void NavAgent::ResetPath()
{
    moving = false;
    pendingDestination = false;
    if (world && crowdIndex >= 0) world->crowd->resetMoveTarget(crowdIndex);
}

bool NavAgent::Warp(const Vector3& position)
{
    if (moving) {
        pendingDestination = true;
        requested = destination_;
    }
    moving = false;
    if (world && crowdIndex >= 0) {
        world->crowd->removeAgent(crowdIndex);
        crowdIndex = -1;
    }
    transform().SetPosition(position);
    return world && world->Join(*this);
}

float NavAgent::remainingDistance() const
{
    if (!moving || !world || crowdIndex < 0) return 0;
    return world->RemainingDistance(*this);
}

void NavAgent::Describe(nlohmann::ordered_json& out) const
{
    out["speed"] = speed;
    out["onNavMesh"] = isOnNavMesh();
    out["hasPath"] = moving;
    if (moving) {
        out["destination"] = {destination_.x, destination_.y, destination_.z};
        out["remainingDistance"] = remainingDistance();
    }
}

// --- NavWorld ---

struct NavWorld::Obstacle {
    std::vector<float> outline;  // x, (unused), z triples, convex
    float yMin, yMax;
    float minX, minZ, maxX, maxZ;
};

struct NavWorld::SurfaceEntry {
    Handle<NavSurface> surface;
    std::vector<float> verts;  // world space, nine floats a triangle
    std::vector<unsigned char> areas;
    std::vector<Obstacle> obstacles;
    bool hasBounds = false;
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    bool stale = true;  // geometry or placement changed since the last bake
};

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
    crowd.reset(dtAllocCrowd());
    if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes)) || !crowd ||
        !crowd->init(kMaxAgents, kMaxAgentRadius, mesh.get())) {
        Log::Error("Navigation: could not set up the path query or the crowd; agents of this scene will not move");
        crowd.reset();
        query.reset();
        mesh.reset();
        return false;
    }
    filter = std::make_unique<dtQueryFilter>();
    filter->setIncludeFlags(kWalkFlag);
    filter->setExcludeFlags(0);
    crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
    crowd->getEditableFilter(0)->setExcludeFlags(0);
    // Fewer velocity samples than Detour's default: passengers walk in small groups on open
    // plazas, and this halves the crowd's cost with no visible difference there.
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 7;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 3;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    scratchPath.resize(kMaxPathPolys);
    scratchCorners.resize(kMaxCorners * 3);
    return true;
}

// --- Surfaces and baking ---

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

void NavWorld::Bake(SurfaceEntry& e)
{
    NavSurface& s = *e.surface.Get();
    const Transform& t = s.transform();
    e.verts.clear();
    e.areas.clear();
    e.obstacles.clear();
    TriangleSink sink{e.verts, e.areas, std::cos(settings_.agentMaxSlopeDeg * kDeg2Rad)};

    for (const NavSurface::Box& box : s.boxes) {
        Vector3 c[8];
        BoxCorners(t, box, c);
        const Vector3 mid = (c[0] + c[7]) * 0.5f;
        // Faces by the corner bit that is constant on them: x (1), y (2), z (4), low or high.
        static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
        for (const auto& f : kFaces) {
            const Vector3 faceMid = (c[f[0]] + c[f[1]] + c[f[2]] + c[f[3]]) * 0.25f;
            Vector3 outward = faceMid - mid;
            if (outward.SqrMagnitude() < 1e-12f) outward = Vector3::Up();  // a flat box: both faces are ground
            sink.Add(c[f[0]], c[f[1]], c[f[2]], outward);
            sink.Add(c[f[0]], c[f[2]], c[f[3]], outward);
        }
    }
    for (size_t i = 0; i + 2 < s.triangleVertices.size(); i += 3)
        sink.Add(t.TransformPoint(s.triangleVertices[i]), t.TransformPoint(s.triangleVertices[i + 1]),
                 t.TransformPoint(s.triangleVertices[i + 2]), Vector3::Up());

    for (const NavSurface::Box& box : s.obstacles) {
        Vector3 c[8];
        BoxCorners(t, box, c);
        Obstacle o;
        o.outline = Footprint(c);
        if (o.outline.size() < 9) continue;  // no footprint: a box seen edge-on from above
        o.yMin = o.yMax = c[0].y;
        for (const Vector3& v : c) {
            o.yMin = std::min(o.yMin, v.y);
            o.yMax = std::max(o.yMax, v.y);
        }
        // Ground less than a walker's height under the box is blocked too: a head would hit it.
        o.yMin -= settings_.agentHeight;
        o.minX = o.maxX = o.outline[0];
        o.minZ = o.maxZ = o.outline[2];
        for (size_t k = 0; k < o.outline.size(); k += 3) {
            o.minX = std::min(o.minX, o.outline[k]);
            o.maxX = std::max(o.maxX, o.outline[k]);
            o.minZ = std::min(o.minZ, o.outline[k + 2]);
            o.maxZ = std::max(o.maxZ, o.outline[k + 2]);
        }
        e.obstacles.push_back(std::move(o));
    }

    e.hasBounds = !e.verts.empty() || !e.obstacles.empty();
    if (!e.hasBounds) return;
    e.minX = e.minZ = std::numeric_limits<float>::max();
    e.maxX = e.maxZ = std::numeric_limits<float>::lowest();
    for (size_t i = 0; i < e.verts.size(); i += 3) {
        e.minX = std::min(e.minX, e.verts[i]);
        e.maxX = std::max(e.maxX, e.verts[i]);
        e.minZ = std::min(e.minZ, e.verts[i + 2]);
        e.maxZ = std::max(e.maxZ, e.verts[i + 2]);
    }
    for (const Obstacle& o : e.obstacles) {
        e.minX = std::min(e.minX, o.minX);
        e.maxX = std::max(e.maxX, o.maxX);
        e.minZ = std::min(e.minZ, o.minZ);
        e.maxZ = std::max(e.maxZ, o.maxZ);
    }
}

void NavWorld::MarkTiles(float minX, float minZ, float maxX, float maxZ)
{
    // A tile sees geometry up to its border, so geometry near an edge changes the neighbour too.
    const float border = static_cast<float>(static_cast<int>(std::ceil(settings_.agentRadius / settings_.cellSize)) + 3) *
                         settings_.cellSize;
    const int x0 = static_cast<int>(std::floor((minX - border) / tileWorld));
    const int x1 = static_cast<int>(std::floor((maxX + border) / tileWorld));
    const int z0 = static_cast<int>(std::floor((minZ - border) / tileWorld));
    const int z1 = static_cast<int>(std::floor((maxZ + border) / tileWorld));
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) dirty.emplace(x, z);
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

// --- Tile builds ---

void NavWorld::BuildDirtyTiles()
{
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& [x, z] : dirty) BuildTile(x, z);
    dirty.clear();
    ++meshRevision;
    lastBuildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void NavWorld::BuildTile(int tx, int tz)
{
    const NavBuildSettings& st = settings_;
    const float cs = st.cellSize, ch = st.cellHeight;
    const int walkableRadius = static_cast<int>(std::ceil(st.agentRadius / cs));
    const int border = walkableRadius + 3;

    rcConfig cfg{};
    cfg.cs = cs;
    cfg.ch = ch;
    cfg.walkableSlopeAngle = st.agentMaxSlopeDeg;
    cfg.walkableHeight = static_cast<int>(std::ceil(st.agentHeight / ch));
    cfg.walkableClimb = static_cast<int>(std::floor(st.agentMaxClimb / ch));
    cfg.walkableRadius = walkableRadius;
    cfg.maxEdgeLen = static_cast<int>(12.0f / cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.maxVertsPerPoly = 6;
    cfg.tileSize = tileCells;
    cfg.borderSize = border;
    cfg.detailSampleDist = cs * 6;
    cfg.detailSampleMaxError = ch;
    const float tileX0 = static_cast<float>(tx) * tileWorld, tileZ0 = static_cast<float>(tz) * tileWorld;
    const float reach = static_cast<float>(border) * cs;

    // Gather what reaches into the tile and its border.
    scratchVerts.clear();
    scratchAreas.clear();
    float minY = std::numeric_limits<float>::max(), maxY = std::numeric_limits<float>::lowest();
    float gx0 = minY, gz0 = minY, gx1 = maxY, gz1 = maxY;
    bool anyWalkable = false;
    for (const auto& e : surfaces) {
        const std::vector<float>& v = e->verts;
        for (size_t t = 0, tri = 0; t < v.size(); t += 9, ++tri) {
            const float x0 = std::min({v[t], v[t + 3], v[t + 6]}), x1 = std::max({v[t], v[t + 3], v[t + 6]});
            const float z0 = std::min({v[t + 2], v[t + 5], v[t + 8]}), z1 = std::max({v[t + 2], v[t + 5], v[t + 8]});
            if (x1 < tileX0 - reach || x0 > tileX0 + tileWorld + reach || z1 < tileZ0 - reach ||
                z0 > tileZ0 + tileWorld + reach)
                continue;
            scratchVerts.insert(scratchVerts.end(), v.begin() + static_cast<std::ptrdiff_t>(t),
                                v.begin() + static_cast<std::ptrdiff_t>(t + 9));
            scratchAreas.push_back(e->areas[tri]);
            anyWalkable |= e->areas[tri] == RC_WALKABLE_AREA;
            minY = std::min({minY, v[t + 1], v[t + 4], v[t + 7]});
            maxY = std::max({maxY, v[t + 1], v[t + 4], v[t + 7]});
            gx0 = std::min(gx0, x0);
            gx1 = std::max(gx1, x1);
            gz0 = std::min(gz0, z0);
            gz1 = std::max(gz1, z1);
        }
    }
    const dtTileRef old = mesh->getTileRefAt(tx, tz, 0);
    auto dropOld = [&] {
        if (old) mesh->removeTile(old, nullptr, nullptr);
    };
    // Voxelise only the part of the tile the geometry covers, on the tile's own cell lattice so
    // neighbours still meet vertex to vertex: a plaza's edge tiles are mostly empty, and empty
    // cells cost Recast nearly as much as full ones. The walkable area never reaches such a cut
    // side (it ends at the geometry, eroded), so no false portal appears there.
    auto cellLo = [&](float g, float origin) {
        return std::clamp(static_cast<int>(std::floor((g - origin) / cs)), 0, tileCells);
    };
    auto cellHi = [&](float g, float origin) {
        return std::clamp(static_cast<int>(std::ceil((g - origin) / cs)), 0, tileCells);
    };
    const int cx0 = cellLo(gx0, tileX0), cx1 = cellHi(gx1, tileX0);
    const int cz0 = cellLo(gz0, tileZ0), cz1 = cellHi(gz1, tileZ0);
    if (!anyWalkable || cx1 <= cx0 || cz1 <= cz0) {
        dropOld();
        return;
    }
    cfg.width = cx1 - cx0 + border * 2;
    cfg.height = cz1 - cz0 + border * 2;
    cfg.bmin[0] = tileX0 + static_cast<float>(cx0 - border) * cs;
    cfg.bmin[2] = tileZ0 + static_cast<float>(cz0 - border) * cs;
    cfg.bmax[0] = tileX0 + static_cast<float>(cx1 + border) * cs;
    cfg.bmax[2] = tileZ0 + static_cast<float>(cz1 + border) * cs;
    // Floors at whole multiples of ch land mid-cell, so float noise never moves them a cell.
    cfg.bmin[1] = (std::floor(minY / ch) - 1.0f) * ch - 0.5f * ch;
    cfg.bmax[1] = maxY + st.agentHeight + ch;

    RecastLog ctx;
    std::unique_ptr<rcHeightfield, HeightfieldFree> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cs, ch)) {
        Log::Error("Navmesh build: out of memory for tile " + std::to_string(tx) + "," + std::to_string(tz));
        dropOld();
        return;
    }
    const int triCount = static_cast<int>(scratchAreas.size());
    if (!rcRasterizeTriangles(&ctx, scratchVerts.data(), scratchAreas.data(), triCount, *solid, cfg.walkableClimb)) {
        dropOld();
        return;
    }
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        dropOld();
        return;
    }
    solid.reset();
    // Obstacles are cut before the erosion, so the walkers' radius is kept from them as from walls.
    for (const auto& e : surfaces)
        for (const Obstacle& o : e->obstacles) {
            if (o.maxX < cfg.bmin[0] || o.minX > cfg.bmax[0] || o.maxZ < cfg.bmin[2] || o.minZ > cfg.bmax[2]) continue;
            rcMarkConvexPolyArea(&ctx, o.outline.data(), static_cast<int>(o.outline.size() / 3), o.yMin, o.yMax,
                                 RC_NULL_AREA, *chf);
        }
    // Layer partitioning, not watershed: the watershed's cost grows with the distance to the
    // nearest edge, which on an open plaza is large, and it took two thirds of a town load
    // (about 160 ms against 70 ms for the town's ten plazas, measured with bench_physics_bench).
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) ||
        !rcBuildLayerRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea)) {
        dropOld();
        return;
    }
    std::unique_ptr<rcContourSet, ContourFree> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        dropOld();
        return;
    }
    std::unique_ptr<rcPolyMesh, PolyMeshFree> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        dropOld();
        return;
    }
    std::unique_ptr<rcPolyMeshDetail, DetailFree> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
        dropOld();
        return;
    }
    if (pmesh->npolys == 0) {  // all of it eroded or cut away
        dropOld();
        return;
    }
    if (pmesh->npolys > kMaxPolysPerTile) {
        Log::Error("Navmesh build: tile " + std::to_string(tx) + "," + std::to_string(tz) + " needs " +
                   std::to_string(pmesh->npolys) + " polygons, over the " + std::to_string(kMaxPolysPerTile) +
                   " a tile can hold; it is left out (use a smaller tileSize)");
        dropOld();
        return;
    }
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = st.agentHeight;
    params.walkableRadius = st.agentRadius;
    params.walkableClimb = st.agentMaxClimb;
    params.tileX = tx;
    params.tileY = tz;
    params.tileLayer = 0;
    dtVcopy(params.bmin, pmesh->bmin);
    dtVcopy(params.bmax, pmesh->bmax);
    params.cs = cs;
    params.ch = ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        Log::Error("Navmesh build: tile " + std::to_string(tx) + "," + std::to_string(tz) + " could not be packed");
        dropOld();
        return;
    }
    dropOld();
    if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(data);
        Log::Error("Navmesh build: tile " + std::to_string(tx) + "," + std::to_string(tz) +
                   " does not fit in the navmesh (" + std::to_string(kMaxTiles) + " tiles at most)");
        return;
    }
    ++tilesBuiltTotal;
}

int NavWorld::tileCount() const
{
    if (!mesh) return 0;
    const dtNavMesh& m = *mesh;
    int n = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* t = m.getTile(i); t && t->header) ++n;
    return n;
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
        for (size_t t = 0, tri = 0; t < v.size(); t += 9, ++tri) {
            if (e->areas[tri] != RC_WALKABLE_AREA) continue;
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

dtCrowdAgentParams MakeParams(const NavAgent& a, bool hold)
{
    dtCrowdAgentParams p{};
    p.radius = Mathf::Clamp(a.radius, 0.05f, NavWorld::kMaxAgentRadius);
    p.height = std::max(0.1f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    p.maxSpeed = hold ? 0.0f : std::max(0.0f, a.speed);
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    // No separation steering: Detour's pushes walkers apart out to the whole collision query range,
    // so passengers heading for one door stalled metres short of it. Avoidance and the crowd's
    // own overlap resolution still keep them from walking through each other.
    p.separationWeight = 0;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    // Avoidance samples velocities up to maxSpeed round the one wanted: for an agent that stands
    // (held, or with nowhere to go) it is the crowd's dearest work for nothing. Walkers still
    // see it as a neighbour to go round, and overlaps are still pushed apart.
    if (!hold && a.hasPath()) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}
}  // namespace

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
    const dtCrowdAgentParams params = MakeParams(agent, hold);
    float pos[3];
    ToDt(onMesh, pos);
    const int index = crowd->addAgent(pos, &params);
    if (index < 0) {
        Log::Error("Navigation: more than " + std::to_string(kMaxAgents) + " agents in scene " + scene->name() +
                   "; " + agent.object().Path() + " stays where it is");
        return false;
    }
    agent.crowdIndex = index;
    agent.applied = {agent.speed, agent.radius, agent.height, agent.acceleration, agent.isStopped, agent.moving};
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
    const NavAgent::Applied now{agent.speed,       agent.radius,    agent.height,
                                agent.acceleration, agent.isStopped, agent.moving};
    if (!force && now == agent.applied) return;
    const bool hold = agent.isStopped || agent.speed <= 0;
    const dtCrowdAgentParams params = MakeParams(agent, hold);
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

    crowd->update(std::min(scaledDelta, kMaxStep), nullptr);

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
        if (a->holding) {
            // maxSpeed 0 stops the agent's own steering, but the crowd still shoves it out of a
            // walker's way; a held agent is a post the others go round.
            float held[3];
            ToDt(a->held, held);
            if (dtVdist2DSqr(ca->npos, held) > 1e-8f) {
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
        WriteTransform(*a, FromDt(ca->npos), a->holding ? Vector3::Zero() : FromDt(ca->vel));
    }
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
