/*
 * Holds walkable and blocking geometry on one side and walker settings and move requests on the
 * other, both joined to the scene's NavWorld by lifecycle hooks. Geometry edits are stored first
 * and then reported, so they also work before a world is attached. A move needs a world and a
 * crowd slot; until the agent has both, the target waits in requested with pendingDestination set.
 */
#include "platform/Navigation.h"

#include <string>

#include "platform/Log.h"
#include "platform/SceneObject.h"

// The components keep their own settings and hand every mesh or crowd matter to their NavWorld.

namespace engine {

// --- NavSurface ---

NavSurface::NavSurface(const NavSurface& other)
    : Component(other), settings(other.settings), boxes(other.boxes), triangleVertices(other.triangleVertices),
      obstacles(other.obstacles)
{
}

// Center, size and rotation are in the object's own space; baking puts them through its transform.
void NavSurface::AddWalkableBox(const Vector3& center, const Vector3& size, const Quaternion& rotation)
{
    boxes.push_back({center, size, rotation});
    Changed();
}

// Vertices are copied out three per triangle, so the caller's arrays are not needed afterwards. A
// bad index drops only its own triangle.
void NavSurface::AddWalkableTriangles(const std::vector<Vector3>& vertices, const std::vector<int>& indices)
{
    const int n = static_cast<int>(vertices.size());
    // One or two leftover indices are ignored: 7 indices give two triangles.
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

// A box counts as 12 triangles, two per face, so 2 boxes and 6 loose vertices give 26.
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

// Clearing moving makes remainingDistance return 0 and the dump show no path.
void NavAgent::OnDisable()
{
    Leave();
    moving = false;
}

void NavAgent::OnDestroy() { Leave(); }

// False can mean postponed, not refused: without a world or a crowd slot the target is kept for
// later.
bool NavAgent::SetDestination(const Vector3& target)
{
    requested = target;
    moving = false;
    pendingDestination = true;  // tried again when the agent is placed on a mesh
    if (!world) return false;
    // Cleared before EnsureBuilt, which may place this agent; left set, the move could be
    // requested there and again below.
    pendingDestination = false;
    world->EnsureBuilt();  // builds edited tiles; may place this agent
    if (crowdIndex < 0) {
        pendingDestination = true;
        return false;
    }
    return world->RequestMove(*this, target);
}

// The pending flag goes too, or a later placement would start the abandoned move.
void NavAgent::ResetPath()
{
    moving = false;
    pendingDestination = false;
    if (world && crowdIndex >= 0) world->StopMove(*this);
}

// A walk under way is turned into a pending request, so it can resume once the agent is placed
// again. The transform moves even when the result is false.
bool NavAgent::Warp(const Vector3& position)
{
    if (moving) {
        pendingDestination = true;
        requested = destination_;
    }
    moving = false;
    if (world && crowdIndex >= 0) world->LeaveCrowd(*this);
    transform().SetPosition(position);
    return world && world->Join(*this);
}

// Zero also means no path or no crowd slot, so it does not prove arrival.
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

}  // namespace engine
