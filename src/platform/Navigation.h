#pragma once
// Walking navigation on Recast/Detour: a tiled navmesh per scene, built from the geometry of its
// NavSurfaces, and a crowd that moves the scene's NavAgents in scaled time.
//
// Index
//   NavBuildSettings  voxel size and the walker size the mesh is carved for
//   NavSurface        walkable boxes/triangles and obstacle boxes of one area
//   NavAgent          one walker: destination, speed, radius; moved by the crowd
//   NavWorld          the scene's system: navmesh tiles, queries, crowd stepping
// Sources: NavComponents.cpp (surface, agent), NavMeshBuild.cpp (baking, tile builds),
// Navigation.cpp (the world's set-up, agents, stepping and queries), NavigationRest.cpp (steps of a
// crowd at rest).
//
// Building. The mesh is cut into square tiles on a fixed world grid and only tiles under some
// walkable geometry are built, so ten plazas spread over a 600 m town cost ten plazas, not the
// town. A surface's OnCreate builds the tiles it touches (with every surface's geometry that
// reaches into them, so touching surfaces join up); a later edit or removal marks its tiles and
// they are rebuilt at the next navigation step or query. A tile shared by two surfaces of one load
// is built once per surface: give one area one surface.
//
// Heights. Recast puts the mesh on the voxel tops, up to a cell above the real ground depending on
// where the ground falls in its cell. Heights handed out (agents' objects, destinations, samples,
// path corners) are taken from the walkable source triangles under the point instead.
#include <array>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Scene.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
class dtQueryFilter;

namespace engine {

class NavWorld;

struct NavBuildSettings {
    float cellSize = 0.25f;       // horizontal voxel, metres
    float cellHeight = 0.2f;      // vertical voxel, metres
    float agentRadius = 0.4f;     // the mesh keeps this far from walls, obstacles and edges
    float agentHeight = 1.8f;     // less headroom than this is not walkable
    float agentMaxClimb = 0.4f;   // higher steps block
    float agentMaxSlopeDeg = 45;  // steeper ground blocks
    float tileSize = 32.0f;       // metres per tile side (rounded to whole cells)
    bool operator==(const NavBuildSettings&) const = default;
};

// --- NavSurface ---

// Geometry is given in the local space of the surface's object and taken into world space with
// the object's transform when the surface is built. The scene's first surface fixes the settings
// of the whole scene's mesh; a later surface whose settings differ is built with the first one's
// (and says so in the log).
class NavSurface : public Component {
public:
    NavSurface() = default;
    NavSurface(const NavSurface& other);  // a clone has the same geometry, not the same registration

    NavBuildSettings settings;

    // A box whose top face is walkable; its sides and bottom block like any solid.
    void AddWalkableBox(const Vector3& center, const Vector3& size, const Quaternion& rotation = Quaternion::Identity());
    // Ground triangles (three indices each). Each is turned to face up, since a walkable triangle
    // wound the other way would count as a ceiling; steep ones still block by slope.
    void AddWalkableTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices);
    // A solid box that cuts its footprint, widened by the agent radius, out of any walkable ground
    // below its top and less than an agent height below its bottom.
    void AddObstacleBox(const Vector3& center, const Vector3& size, const Quaternion& rotation = Quaternion::Identity());
    void ClearGeometry();
    // Takes the geometry and the object's placement again and rebuilds the tiles it covered and covers.
    void Rebuild();

    bool isBuilt() const { return world != nullptr; }
    int walkableTriangleCount() const;
    int obstacleCount() const { return static_cast<int>(obstacles.size()); }

    void OnCreate() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

    struct Box {
        Vector3 center, size;
        Quaternion rotation;
    };

private:
    friend class NavWorld;
    void Changed();

    std::vector<Box> boxes;
    std::vector<Vector3> triangleVertices;  // three per triangle
    std::vector<Box> obstacles;
    NavWorld* world = nullptr;  // set while its geometry is part of the scene's mesh
};

// --- NavAgent ---

class NavAgent : public Component {
public:
    NavAgent() = default;
    NavAgent(const NavAgent& other);  // settings only: a clone walks on its own
    ~NavAgent() override;

    float speed = 3.5f;           // m/s; 0 holds the agent where it stands
    float radius = 0.4f;          // metres; at most NavWorld::kMaxAgentRadius
    float height = 1.8f;
    float acceleration = 8.0f;    // m/s^2
    float stoppingDistance = 0;   // arrival is within this, or kArriveDistance when smaller
    bool isStopped = false;       // holds the agent like speed 0 but keeps its destination

    static constexpr float kArriveDistance = 0.05f;

    // Snaps target to the nearest point of the mesh and heads there. False (and no move) when
    // no full path leads there: off the mesh, on an island, or the agent itself is not on a mesh.
    // Given before the agent stands on a mesh, the target is tried again once it does.
    bool SetDestination(const Vector3& target);
    void ResetPath();  // forget the destination and stop
    // Moves the agent at once to the mesh point nearest to position, keeping its destination.
    bool Warp(const Vector3& position);

    Vector3 destination() const { return destination_; }  // the snapped target
    bool hasPath() const { return moving; }                // heading somewhere and not yet there
    bool isOnNavMesh() const { return crowdIndex >= 0; }
    // Along the path to the destination; 0 without a path.
    float remainingDistance() const;
    Vector3 velocity() const { return velocity_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    friend class NavWorld;
    void Leave();

    NavWorld* world = nullptr;  // registered with this world (joined or waiting for a mesh)
    int crowdIndex = -1;
    Vector3 destination_ = Vector3::Zero();
    Vector3 requested = Vector3::Zero();  // as asked, before snapping
    bool moving = false;
    bool pendingDestination = false;  // asked before the agent was on a mesh
    Vector3 velocity_ = Vector3::Zero();
    Vector3 written = Vector3::Zero();  // the position we last gave the transform
    Vector3 held = Vector3::Zero();     // where a held agent (speed 0, stopped) stays
    bool holding = false;
    int triedRevision = -1;  // mesh revision of the last failed join
    Vector3 triedAt = Vector3::Zero();
    // Someone was on or near its way at the last step. Only a walker heading somewhere with
    // someone in its way takes part in obstacle avoidance; the rest walk straight to their corners.
    bool crowded = true;
    // At the last step it headed straight for its destination, no corner left between: Detour's
    // look for a shortcut past the next corner (a ray cast a step) has nothing to find then.
    bool straight = false;
    struct Applied {
        float speed, radius, height, acceleration;
        bool stopped;
        bool avoiding;
        bool shortcutting;
        bool operator==(const Applied&) const = default;
    } applied{};
};

// --- NavWorld ---

class NavWorld : public SceneSystem {
public:
    explicit NavWorld(Scene& scene);
    ~NavWorld() override;
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    static constexpr float kMaxStep = 0.1f;  // a long frame moves agents this far at most
    // The crowd starts with room for a few walkers and doubles, up to kMaxAgents, when more join:
    // its update walks every slot, taken or not, so a level's handful of passengers does not pay
    // for the 200 a busy plaza needs.
    static constexpr int kFirstAgentSlots = 16;
    static constexpr int kMaxAgents = 256;
    static constexpr float kMaxAgentRadius = 1.0f;

    // Steps the crowd in scaled time (nothing at time scale 0) and writes the agents' objects.
    void Update(float scaledDelta) override;

    // --- Queries, world space; each first rebuilds tiles that are out of date ---
    bool HasMesh();
    // Nearest mesh point within maxDistance of point (height corrected like an agent's).
    bool SamplePosition(const Vector3& point, float maxDistance, Vector3& hit);
    // Corners of the walk from from to to, both snapped; false when no full path exists (corners
    // then end where the walk would get stuck).
    bool CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners);

    int tileCount() const;
    int agentCount() const { return static_cast<int>(agents.size()); }
    int agentSlots() const { return slots; }  // the crowd's room, kFirstAgentSlots..kMaxAgents
    const NavBuildSettings& settings() const { return settings_; }
    double lastBuildMilliseconds() const { return lastBuildMs; }
    int tilesBuilt() const { return tilesBuiltTotal; }  // since the scene loaded, rebuilds included
    // Of the tile builds since the scene loaded, those that found the same inputs baked before (by
    // any scene of the run) and took that tile. ForgetBakedTiles empties that store.
    int tilesReused() const { return tilesReusedTotal; }
    static void ForgetBakedTiles();

    // A crowd at rest (nobody heading anywhere, moving or being pushed, no path search under way)
    // is left as it is by a step but for two timers, so its steps only tick those; how many were,
    // since the scene loaded. Off, every step is a full one: a check that resting changes nothing.
    int restingSteps() const { return restingStepsTotal; }
    bool skipRestingSteps = true;

private:
    friend class NavSurface;
    friend class NavAgent;
    struct SurfaceEntry;
    struct Obstacle;
    struct RestRecord;
    struct PathSearch {
        unsigned ref;
        int updatesSinceDone = -1;
    };

    void AddSurface(NavSurface& surface);
    void RemoveSurface(NavSurface& surface);
    void SurfaceChanged(NavSurface& surface);  // rebuilt lazily
    void AddAgent(NavAgent& agent);
    void RemoveAgent(NavAgent& agent);

    bool InitMesh(const NavBuildSettings& first);
    bool GrowCrowd();
    void Bake(SurfaceEntry& entry);
    void MarkTiles(float minX, float minZ, float maxX, float maxZ);
    void BuildDirtyTiles();
    void BuildTile(int tx, int tz);
    bool AddTileData(int tx, int tz, const unsigned char* bytes, int size);
    void EnsureBuilt();

    bool Join(NavAgent& agent);
    void ApplyParams(NavAgent& agent, bool force);
    bool RequestMove(NavAgent& agent, const Vector3& target);
    void StopMove(NavAgent& agent);    // the agent must be in the crowd
    void LeaveCrowd(NavAgent& agent);  // the agent must be in the crowd
    float RemainingDistance(const NavAgent& agent);
    bool Snap(const Vector3& point, const float* halfExtents, unsigned& ref, Vector3& onMesh);
    float GroundHeight(float x, float meshY, float z) const;
    void WriteTransform(NavAgent& agent, const Vector3& meshPos, const Vector3& velocity);
    bool SomeoneInTheWay(int crowdIndex) const;
    bool Rest(float dt);        // true: the step was taken as timers only
    void NoteRest(float dt);    // after a full step: whether it left the crowd as it was
    void TrackPathSearches();   // after a full step
    static bool Avoids(const NavAgent& agent);
    static bool Shortcuts(const NavAgent& agent);

    Scene* scene;
    NavBuildSettings settings_;
    bool haveSettings = false;
    int tileCells = 0;
    float tileWorld = 0;
    struct MeshDeleter {
        void operator()(dtNavMesh* p) const;
    };
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* p) const;
    };
    struct CrowdDeleter {
        void operator()(dtCrowd* p) const;
    };
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    std::unique_ptr<dtCrowd, CrowdDeleter> MakeCrowd(int agentSlots) const;  // empty when it cannot
    std::unique_ptr<dtQueryFilter> filter;
    int slots = 0;

    std::vector<std::unique_ptr<SurfaceEntry>> surfaces;
    std::set<std::pair<int, int>> dirty;    // tiles to rebuild, in a fixed order
    std::vector<Handle<NavAgent>> agents;    // registered, joined or waiting
    int meshRevision = 0;  // bumps whenever tiles change; waiting agents try again then
    std::vector<float> scratchVerts;  // per tile build, kept to spare allocations
    std::vector<unsigned char> scratchAreas;
    std::vector<unsigned> scratchPath;
    std::vector<float> scratchCorners;
    double lastBuildMs = 0;
    int tilesBuiltTotal = 0;
    int tilesReusedTotal = 0;
    // The crowd as the last full step left it, when everyone in it stood with nowhere to go.
    std::vector<RestRecord> restRecords;
    std::vector<std::array<float, 2>> restTimers;  // per slot: replan and topology timers then
    std::vector<unsigned char> restTicks;  // per slot: which of them that step advanced
    int restRevision = -1;                 // meshRevision the records were taken at
    bool resting = false;
    std::vector<PathSearch> pathSearches;  // asked of the crowd's path queue, maybe still in it
    int restingStepsTotal = 0;
};

}  // namespace engine
