#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Log.h"
#include "platform/NavigationInternal.h"
#include "platform/SceneObject.h"

// Index
//   Geometry helpers      boxes to triangles, footprints
//   Baking                a surface's geometry into world-space triangles and obstacle outlines
//   Baked tiles           tiles built before, found again by what went into them
//   Tile builds           Recast over one tile's share of the baked geometry, into the Detour mesh

namespace engine {

namespace {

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


// --- Baked tiles ---

// A tile is a function of what its build reads: the settings, the tile, the triangles and
// obstacles that reach into it. A level played again, or a plaza two levels share, finds its tiles
// here by those inputs, compared in full, instead of voxelising them again (a plaza's four tiles
// were about 80 M instructions of a level's load). Shared by every scene of the run; the tiles
// used longest ago go first.
class TileStore {
public:
    static TileStore& Shared()
    {
        static TileStore store;
        return store;
    }
    // The tile these inputs made, empty when they made none; nothing when they were never built.
    std::optional<std::vector<unsigned char>> Find(const std::vector<unsigned char>& key)
    {
        const std::uint64_t h = Hash(key);
        std::lock_guard<std::mutex> hold(lock);
        for (Entry& e : entries)
            if (e.hash == h && e.key == key) {
                e.used = ++clock;
                return e.tile;
            }
        return std::nullopt;
    }
    void Keep(std::vector<unsigned char> key, std::vector<unsigned char> tile)
    {
        const std::uint64_t h = Hash(key);
        std::lock_guard<std::mutex> hold(lock);
        if (entries.size() >= kKept)
            entries.erase(std::min_element(entries.begin(), entries.end(),
                                           [](const Entry& a, const Entry& b) { return a.used < b.used; }));
        entries.push_back({h, std::move(key), std::move(tile), ++clock});
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(lock);
        entries.clear();
    }

private:
    static constexpr size_t kKept = 64;  // the town's ten plazas take about forty
    struct Entry {
        std::uint64_t hash;
        std::vector<unsigned char> key, tile;
        std::uint64_t used;
    };
    static std::uint64_t Hash(const std::vector<unsigned char>& bytes)
    {
        std::uint64_t h = 1469598103934665603ull;  // FNV-1a
        for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
        return h;
    }
    std::mutex lock;
    std::vector<Entry> entries;
    std::uint64_t clock = 0;
};

template <class T>
void Append(std::vector<unsigned char>& out, const T* items, size_t count)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T) * count);
    if (count) std::memcpy(out.data() + at, items, sizeof(T) * count);
}

}  // namespace

void NavWorld::ForgetBakedTiles() { TileStore::Shared().Clear(); }

namespace {

}  // namespace

// --- Baking ---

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

    e.walkable.clear();
    for (size_t tri = 0; tri < e.areas.size(); ++tri)
        if (e.areas[tri] == RC_WALKABLE_AREA) e.walkable.push_back(static_cast<unsigned>(tri * 9));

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

    // Everything the build below reads, in the order it reads it.
    std::vector<unsigned char> key;
    const int at[2] = {tx, tz};
    Append(key, at, 2);
    Append(key, &cfg, 1);
    const float agent[3] = {st.agentHeight, st.agentRadius, st.agentMaxClimb};
    Append(key, agent, 3);
    Append(key, scratchVerts.data(), scratchVerts.size());
    Append(key, scratchAreas.data(), scratchAreas.size());
    for (const auto& e : surfaces)
        for (const Obstacle& o : e->obstacles) {
            if (o.maxX < cfg.bmin[0] || o.minX > cfg.bmax[0] || o.maxZ < cfg.bmin[2] || o.minZ > cfg.bmax[2]) continue;
            const float span[2] = {o.yMin, o.yMax};
            Append(key, span, 2);
            Append(key, o.outline.data(), o.outline.size());
        }
    if (std::optional<std::vector<unsigned char>> baked = TileStore::Shared().Find(key)) {
        dropOld();
        ++tilesReusedTotal;
        if (!baked->empty() && AddTileData(tx, tz, baked->data(), static_cast<int>(baked->size()))) ++tilesBuiltTotal;
        return;
    }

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
        TileStore::Shared().Keep(std::move(key), {});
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
    TileStore::Shared().Keep(std::move(key), std::vector<unsigned char>(data, data + size));
    const bool added = AddTileData(tx, tz, data, size);
    dtFree(data);
    if (added) ++tilesBuiltTotal;
}

bool NavWorld::AddTileData(int tx, int tz, const unsigned char* bytes, int size)
{
    // The mesh owns what it is given; it gets its own copy.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<size_t>(size), DT_ALLOC_PERM));
    if (!data) {
        Log::Error("Navmesh build: out of memory for tile " + std::to_string(tx) + "," + std::to_string(tz));
        return false;
    }
    std::memcpy(data, bytes, static_cast<size_t>(size));
    if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
        dtFree(data);
        Log::Error("Navmesh build: tile " + std::to_string(tx) + "," + std::to_string(tz) +
                   " does not fit in the navmesh (" + std::to_string(kMaxTiles) + " tiles at most)");
        return false;
    }
    return true;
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

}  // namespace engine
