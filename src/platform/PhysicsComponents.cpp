// The physics components: registration with the scene's world, shapes, world-space bounds and the
// rigid body's velocity and force calls.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/PhysicsInternal.h"
#include "platform/SceneObject.h"

namespace engine {

namespace {
// Bullet keeps a margin around convex shapes; thin boxes need a smaller one or they grow.
constexpr float kConvexMargin = 0.04f;

bool Finite(float v) { return std::isfinite(v); }

std::string Describe3(const Vector3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// The box around a local box of half-size `half` centred at `center`, turned by `rotation`.
Bounds RotatedBox(const Vector3& center, const Quaternion& rotation, const Vector3& half)
{
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation.glm()));
    Vector3 e;
    for (int row = 0; row < 3; ++row) {
        const float v = std::abs(m[0][row]) * half.x + std::abs(m[1][row]) * half.y + std::abs(m[2][row]) * half.z;
        (row == 0 ? e.x : row == 1 ? e.y : e.z) = v;
    }
    return {center - e, center + e};
}

Vector3 AbsScaleOf(const Transform& t)
{
    const Vector3 s = t.lossyScale();
    return {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
}

float MaxOf(const Vector3& v) { return std::max({v.x, v.y, v.z}); }

// Wide meshes are cut into square cells of this size on their local X and Z, or into this many a
// side where that gives larger cells. A wheel ray or a walker then reaches one or two cells; more,
// smaller cells cost more in Bullet's passes over every object of the world than they save.
constexpr float kMeshCell = 128.0f;
constexpr int kMostMeshCellsASide = 16;

// A triangle mesh shape and the arrays it reads.
struct TriangleMesh {
    std::vector<float> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    MeshLookup lookup;  // the shape's user pointer
};

// The meshes built lately, most recent last. A scene built again (the gameplay scene at every
// level) brings the same town meshes, and their trees are most of a mesh collider's set-up; the
// triangles are compared in full, so only an identical mesh is shared.
class TriangleMeshCache {
public:
    std::shared_ptr<TriangleMesh> Get(std::vector<float> vertices, std::vector<int> indices)
    {
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            const TriangleMesh& m = **it;
            if (m.vertices.size() == vertices.size() && m.indices == indices &&
                std::memcmp(m.vertices.data(), vertices.data(), vertices.size() * sizeof(float)) == 0) {
                std::shared_ptr<TriangleMesh> hit = *it;
                kept_.erase(it);
                kept_.push_back(hit);
                return hit;
            }
        }
        auto m = std::make_shared<TriangleMesh>();
        m->vertices = std::move(vertices);
        m->indices = std::move(indices);
        m->arrays = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(m->indices.size() / 3), m->indices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(m->vertices.size() / 3), m->vertices.data(), static_cast<int>(3 * sizeof(float)));
        m->shape = std::make_unique<btBvhTriangleMeshShape>(m->arrays.get(), true);
        m->lookup.footprint.Build(m->vertices, m->indices);
        m->lookup.rays.Build(*m->shape, m->vertices.data(), m->indices.data(), static_cast<int>(m->indices.size() / 3));
        m->shape->setUserPointer(&m->lookup);
        kept_.push_back(m);
        keptTriangles_ += m->indices.size() / 3;
        // Bounded: a run that builds many different meshes keeps only the latest.
        while (keptTriangles_ > kKeptTriangles && kept_.size() > 1) {
            keptTriangles_ -= kept_.front()->indices.size() / 3;
            kept_.erase(kept_.begin());
        }
        return m;
    }

private:
    static constexpr size_t kKeptTriangles = 200000;
    std::vector<std::shared_ptr<TriangleMesh>> kept_;
    size_t keptTriangles_ = 0;
};

// Vertices as x, y, z runs; indices three a triangle, all in range.
std::unique_ptr<PhysicsShape> TriangleShape(std::vector<float> vertices, std::vector<int> indices)
{
    static TriangleMeshCache cache;
    std::shared_ptr<TriangleMesh> mesh = cache.Get(std::move(vertices), std::move(indices));
    btCollisionShape* shape = mesh->shape.get();
    auto out = std::make_unique<PhysicsShape>();
    out->shape = std::shared_ptr<btCollisionShape>(std::move(mesh), shape);
    return out;
}

// Checked triangles (three indices each, all in range) over scaled local vertices (x, y, z runs).
// Each triangle goes to the cell of its centre, keeping its vertices to the bit, so a ray meets
// the same triangle at the same point whichever cell holds it.
std::unique_ptr<PhysicsShape> MeshShape(std::vector<float> vertices, const std::vector<int>& indices)
{
    float lo[2] = {vertices[0], vertices[2]}, hi[2] = {lo[0], lo[1]};
    for (size_t i = 0; i < vertices.size(); i += 3)
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::min(lo[a], vertices[i + 2 * static_cast<size_t>(a)]);
            hi[a] = std::max(hi[a], vertices[i + 2 * static_cast<size_t>(a)]);
        }
    const float cell = std::max(kMeshCell, std::max(hi[0] - lo[0], hi[1] - lo[1]) / kMostMeshCellsASide);
    const int columns = static_cast<int>(std::ceil((hi[0] - lo[0]) / cell));
    const int rows = static_cast<int>(std::ceil((hi[1] - lo[1]) / cell));
    if (columns <= 2 && rows <= 2) return TriangleShape(std::move(vertices), indices);
    auto out = std::make_unique<PhysicsShape>();
    std::vector<std::vector<int>> byCell(static_cast<size_t>(columns * rows));
    for (size_t t = 0; t < indices.size(); t += 3) {
        float c[2] = {0, 0};
        for (size_t k = 0; k < 3; ++k)
            for (int a = 0; a < 2; ++a) c[a] += vertices[static_cast<size_t>(indices[t + k]) * 3 + 2 * static_cast<size_t>(a)] / 3;
        const int col = std::clamp(static_cast<int>((c[0] - lo[0]) / cell), 0, columns - 1);
        const int row = std::clamp(static_cast<int>((c[1] - lo[1]) / cell), 0, rows - 1);
        byCell[static_cast<size_t>(row * columns + col)].push_back(static_cast<int>(t));
    }
    std::vector<int> local(vertices.size() / 3, -1);
    for (const std::vector<int>& triangles : byCell) {
        if (triangles.empty()) continue;
        std::vector<float> cellVertices;
        std::vector<int> cellIndices;
        for (int t : triangles)
            for (int k = 0; k < 3; ++k) {
                const auto v = static_cast<size_t>(indices[static_cast<size_t>(t + k)]);
                if (local[v] < 0) {
                    local[v] = static_cast<int>(cellVertices.size() / 3);
                    cellVertices.insert(cellVertices.end(), vertices.begin() + static_cast<long>(v * 3),
                                        vertices.begin() + static_cast<long>(v * 3 + 3));
                }
                cellIndices.push_back(local[v]);
            }
        for (int t : triangles)
            for (int k = 0; k < 3; ++k) local[static_cast<size_t>(indices[static_cast<size_t>(t + k)])] = -1;
        out->cells.push_back(TriangleShape(std::move(cellVertices), std::move(cellIndices)));
    }
    return out;
}
}  // namespace

// --- Mesh footprints ---

namespace {
// Squares of at least a metre, at most this many a side.
constexpr int kMostFootprintSquares = 256;
// Triangles whose boxes add up to this share of the mesh's area or more leave few squares empty.
constexpr float kFootprintWorthBelow = 0.5f;
}  // namespace

void MeshFootprint::Build(const std::vector<float>& v, const std::vector<int>& indices)
{
    if (v.empty()) return;
    float hi[2] = {v[0], v[2]};
    x0 = v[0], z0 = v[2];
    for (size_t i = 0; i < v.size(); i += 3) {
        x0 = std::min(x0, v[i]), hi[0] = std::max(hi[0], v[i]);
        z0 = std::min(z0, v[i + 2]), hi[1] = std::max(hi[1], v[i + 2]);
    }
    // Boxes of the triangles on the plane; a mesh they cover (a ground) has every ray over it.
    std::vector<float> boxes;
    boxes.reserve(indices.size() / 3 * 4);
    float covered = 0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        float lo[2] = {1e30f, 1e30f}, up[2] = {-1e30f, -1e30f};
        for (size_t k = 0; k < 3; ++k) {
            const size_t at = static_cast<size_t>(indices[t + k]) * 3;
            lo[0] = std::min(lo[0], v[at]), up[0] = std::max(up[0], v[at]);
            lo[1] = std::min(lo[1], v[at + 2]), up[1] = std::max(up[1], v[at + 2]);
        }
        boxes.insert(boxes.end(), {lo[0], lo[1], up[0], up[1]});
        covered += (up[0] - lo[0]) * (up[1] - lo[1]);
    }
    if (covered >= (hi[0] - x0) * (hi[1] - z0) * kFootprintWorthBelow) return;
    square = std::max(1.0f, std::max(hi[0] - x0, hi[1] - z0) / kMostFootprintSquares);
    columns = static_cast<int>((hi[0] - x0) / square) + 1;
    rows = static_cast<int>((hi[1] - z0) / square) + 1;
    marks.assign(static_cast<size_t>(columns * rows), 0);
    for (size_t b = 0; b < boxes.size(); b += 4) {
        const float lo[2] = {boxes[b], boxes[b + 1]}, up[2] = {boxes[b + 2], boxes[b + 3]};
        const int c0 = std::clamp(static_cast<int>((lo[0] - x0) / square), 0, columns - 1);
        const int c1 = std::clamp(static_cast<int>((up[0] - x0) / square), 0, columns - 1);
        const int r0 = std::clamp(static_cast<int>((lo[1] - z0) / square), 0, rows - 1);
        const int r1 = std::clamp(static_cast<int>((up[1] - z0) / square), 0, rows - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) marks[static_cast<size_t>(r * columns + c)] = 1;
    }
}

bool MeshFootprint::MayHold(const btVector3& lo, const btVector3& hi) const
{
    if (marks.empty()) return true;
    // A millimetre of slack: a box touching a triangle's edge still counts as meeting it.
    constexpr float kSlack = 1e-3f;
    const float c0 = std::floor((lo.x() - kSlack - x0) / square), c1 = std::floor((hi.x() + kSlack - x0) / square);
    const float r0 = std::floor((lo.z() - kSlack - z0) / square), r1 = std::floor((hi.z() + kSlack - z0) / square);
    if (c1 < 0 || r1 < 0 || c0 >= static_cast<float>(columns) || r0 >= static_cast<float>(rows)) return false;
    const int ca = std::max(0, static_cast<int>(c0)), cb = std::min(columns - 1, static_cast<int>(c1));
    const int ra = std::max(0, static_cast<int>(r0)), rb = std::min(rows - 1, static_cast<int>(r1));
    for (int r = ra; r <= rb; ++r)
        for (int c = ca; c <= cb; ++c)
            if (marks[static_cast<size_t>(r * columns + c)] != 0) return true;
    return false;
}

// --- Mesh ray grids ---

namespace {
// Squares of at least this size, at most this many a side: a wheel's ray meets a leaf or two in
// one, and a ground of a few wide triangles is not filed under thousands.
constexpr int kMostRaySquaresASide = 64;
constexpr float kLeastRaySquare = 4.0f;
// A leaf is filed under every square its box comes this near, so that no rounding in the ray's
// box test can reach a leaf from a square it is not filed under.
constexpr float kRayFilingSlack = 0.01f;
// Rays over more squares than this, or more leaves than the buffer holds, take the tree walk.
constexpr int kMostRaySquares = 4;
constexpr size_t kMostRayLeaves = 256;
}  // namespace

void MeshRayGrid::Build(btBvhTriangleMeshShape& shape, const float* v, const int* i, int triangles)
{
    btOptimizedBvh* tree = shape.getOptimizedBvh();
    if (!tree || !tree->isQuantized() || triangles <= 0) return;
    // A tree of n leaves has 2n - 1 nodes; the walk goes over those and no further.
    const QuantizedNodeArray& nodes = tree->getQuantizedNodeArray();
    const int used = 2 * triangles - 1;
    if (nodes.size() < used) return;
    std::vector<Leaf> found;
    found.reserve(static_cast<size_t>(triangles));
    for (int n = 0; n < used; ++n) {
        const btQuantizedBvhNode& node = nodes[n];
        if (!node.isLeafNode()) continue;
        Leaf leaf{};
        for (int a = 0; a < 3; ++a) leaf.min[a] = node.m_quantizedAabbMin[a], leaf.max[a] = node.m_quantizedAabbMax[a];
        leaf.bounds[0] = tree->unQuantize(leaf.min);
        leaf.bounds[1] = tree->unQuantize(leaf.max);
        leaf.part = node.getPartId();
        leaf.triangle = node.getTriangleIndex();
        if (leaf.part != 0 || leaf.triangle < 0 || leaf.triangle >= triangles) return;
        found.push_back(leaf);
    }
    if (found.size() != static_cast<size_t>(triangles)) return;  // not a tree laid out as expected

    // The leaves' boxes on the plane, as the walk sees them.
    std::vector<float> boxes;
    boxes.reserve(found.size() * 4);
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const Leaf& leaf : found) {
        const btVector3& a = leaf.bounds[0];
        const btVector3& b = leaf.bounds[1];
        boxes.insert(boxes.end(), {a.x() - kRayFilingSlack, a.z() - kRayFilingSlack, b.x() + kRayFilingSlack,
                                   b.z() + kRayFilingSlack});
        lo[0] = std::min(lo[0], boxes[boxes.size() - 4]), lo[1] = std::min(lo[1], boxes[boxes.size() - 3]);
        hi[0] = std::max(hi[0], boxes[boxes.size() - 2]), hi[1] = std::max(hi[1], boxes[boxes.size() - 1]);
    }
    x0 = lo[0], z0 = lo[1];
    square = std::max(kLeastRaySquare, std::max(hi[0] - lo[0], hi[1] - lo[1]) / kMostRaySquaresASide);
    columns = static_cast<int>((hi[0] - lo[0]) / square) + 1;
    rows = static_cast<int>((hi[1] - lo[1]) / square) + 1;
    auto span = [&](size_t b, int& c0, int& c1, int& r0, int& r1) {
        c0 = std::clamp(static_cast<int>((boxes[b] - x0) / square), 0, columns - 1);
        r0 = std::clamp(static_cast<int>((boxes[b + 1] - z0) / square), 0, rows - 1);
        c1 = std::clamp(static_cast<int>((boxes[b + 2] - x0) / square), 0, columns - 1);
        r1 = std::clamp(static_cast<int>((boxes[b + 3] - z0) / square), 0, rows - 1);
    };
    std::vector<int> counts(static_cast<size_t>(columns * rows) + 1, 0);
    for (size_t b = 0; b < boxes.size(); b += 4) {
        int c0, c1, r0, r1;
        span(b, c0, c1, r0, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) ++counts[static_cast<size_t>(r * columns + c)];
    }
    firstOf.assign(counts.size(), 0);
    for (size_t k = 1; k < counts.size(); ++k) firstOf[k] = firstOf[k - 1] + counts[k - 1];
    filed.assign(static_cast<size_t>(firstOf.back()), 0);
    std::vector<int> next(firstOf.begin(), firstOf.end() - 1);
    for (size_t b = 0; b < boxes.size(); b += 4) {
        int c0, c1, r0, r1;
        span(b, c0, c1, r0, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) filed[static_cast<size_t>(next[static_cast<size_t>(r * columns + c)]++)] = static_cast<int>(b / 4);
    }
    leaves = std::move(found);
    scaling = shape.getMeshInterface()->getScaling();
    vertices = v;
    indices = i;
    bvh = tree;
}

bool MeshRayGrid::RayTest(const btCollisionObject& object, const btVector3& rayFrom, const btVector3& rayTo,
                          btCollisionWorld::RayResultCallback& result) const
{
    if (!bvh) return false;
    // As rayTestSingle takes the ray into the mesh's space.
    const btTransform& pose = object.getWorldTransform();
    const btTransform toLocal = pose.inverse();
    const btVector3 from = toLocal * rayFrom, to = toLocal * rayTo;
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    const float c0f = std::floor((lo.x() - x0) / square), c1f = std::floor((hi.x() - x0) / square);
    const float r0f = std::floor((lo.z() - z0) / square), r1f = std::floor((hi.z() - z0) / square);
    if (!(c1f >= 0 && r1f >= 0 && c0f < static_cast<float>(columns) && r0f < static_cast<float>(rows)))
        return std::isfinite(c0f + c1f + r0f + r1f);  // beside every leaf: nothing to meet
    const int c0 = std::max(0, static_cast<int>(c0f)), c1 = std::min(columns - 1, static_cast<int>(c1f));
    const int r0 = std::max(0, static_cast<int>(r0f)), r1 = std::min(rows - 1, static_cast<int>(r1f));
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMostRaySquares) return false;

    // The leaves to look at, in the tree's order.
    int gathered[kMostRayLeaves];
    const int* list = nullptr;
    size_t count = 0;
    if (c0 == c1 && r0 == r1) {
        const size_t at = static_cast<size_t>(r0 * columns + c0);
        list = filed.data() + firstOf[at];
        count = static_cast<size_t>(firstOf[at + 1] - firstOf[at]);
    } else {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const size_t at = static_cast<size_t>(r * columns + c);
                const size_t n = static_cast<size_t>(firstOf[at + 1] - firstOf[at]);
                if (count + n > kMostRayLeaves) return false;
                std::copy_n(filed.data() + firstOf[at], n, gathered + count);
                count += n;
            }
        std::sort(gathered, gathered + count);
        count = static_cast<size_t>(std::unique(gathered, gathered + count) - gathered);
        list = gathered;
    }

    // The walk's ray, as the walk works it out.
    btVector3 direction = to - from;
    direction.safeNormalize();
    const btScalar lambdaMax = direction.dot(to - from);
    for (int a = 0; a < 3; ++a) direction[a] = direction[a] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[a];
    const unsigned int sign[3] = {direction[0] < 0.0, direction[1] < 0.0, direction[2] < 0.0};
    unsigned short queryMin[3], queryMax[3];
    bvh->quantizeWithClamp(queryMin, lo, 0);
    bvh->quantizeWithClamp(queryMax, hi, 1);

    // What rayTestSingle hands Bullet's triangle test, reporting back as it does.
    struct Bridge : btTriangleRaycastCallback {
        btCollisionWorld::RayResultCallback& result;
        const btCollisionObject& object;
        const btTransform& pose;
        Bridge(const btVector3& a, const btVector3& b, btCollisionWorld::RayResultCallback& r, const btCollisionObject& o,
               const btTransform& p)
            : btTriangleRaycastCallback(a, b, r.m_flags), result(r), object(o), pose(p)
        {
        }
        btScalar reportHit(const btVector3& hitNormalLocal, btScalar hitFraction, int partId, int triangleIndex) override
        {
            btCollisionWorld::LocalShapeInfo shapeInfo;
            shapeInfo.m_shapePart = partId;
            shapeInfo.m_triangleIndex = triangleIndex;
            const btVector3 hitNormalWorld = pose.getBasis() * hitNormalLocal;
            btCollisionWorld::LocalRayResult hit(&object, &shapeInfo, hitNormalWorld, hitFraction);
            return result.addSingleResult(hit, true);
        }
    } bridge(from, to, result, object, pose);
    bridge.m_hitFraction = result.m_closestHitFraction;

    for (size_t k = 0; k < count; ++k) {
        const Leaf& leaf = leaves[static_cast<size_t>(list[k])];
        if (!testQuantizedAabbAgainstQuantizedAabb(queryMin, queryMax, leaf.min, leaf.max)) continue;
        btScalar param = 1;
        if (!btRayAabb2(from, direction, sign, leaf.bounds, param, 0.0f, lambdaMax)) continue;
        btVector3 triangle[3];
        const int* corner = indices + static_cast<ptrdiff_t>(leaf.triangle) * 3;
        for (int j = 2; j >= 0; --j) {
            const float* p = vertices + static_cast<ptrdiff_t>(corner[j]) * 3;
            triangle[j] = btVector3(p[0] * scaling.getX(), p[1] * scaling.getY(), p[2] * scaling.getZ());
        }
        bridge.processTriangle(triangle, leaf.part, leaf.triangle);
    }
    return true;
}

// --- Collider ---

Collider::~Collider()
{
    if (world) world->RemoveCollider(*this);
}

void Collider::OnEnable() { scene().System<PhysicsWorld>().AddCollider(*this); }

void Collider::OnDisable()
{
    if (world) world->RemoveCollider(*this);
}

void Collider::OnDestroy()
{
    if (world) world->RemoveCollider(*this);
    if (PhysicsWorld* w = scene().FindSystem<PhysicsWorld>()) w->ColliderDestroyed(*this);
}

RigidBody* Collider::attachedRigidbody() const
{
    return record && record->body ? record->body->rigidBody.Get() : nullptr;
}

Vector3 Collider::WorldCenter() const { return transform().TransformPoint(center); }

// --- Box ---

Bounds BoxCollider::bounds() const
{
    return RotatedBox(WorldCenter(), transform().rotation(), Vector3::Scale(size, AbsScaleOf(transform())) * 0.5f);
}

std::unique_ptr<PhysicsShape> BoxCollider::BuildShape(const Vector3& scale) const
{
    const Vector3 half = Vector3::Scale(size, scale) * 0.5f;
    if (!(half.x > 0 && half.y > 0 && half.z > 0) || !Finite(half.x) || !Finite(half.y) || !Finite(half.z)) {
        Log::Error("BoxCollider on " + object().Path() + ": size must be positive on every axis, got " +
                   Describe3(Vector3::Scale(size, scale)) + "; it takes no part in physics");
        return nullptr;
    }
    auto out = std::make_unique<PhysicsShape>();
    auto box = std::make_unique<btBoxShape>(ToBt(half));
    box->setMargin(std::min(kConvexMargin, 0.25f * std::min({half.x, half.y, half.z})));
    out->shape = std::move(box);
    return out;
}

// --- Sphere ---

Bounds SphereCollider::bounds() const
{
    const float r = radius * MaxOf(AbsScaleOf(transform()));
    const Vector3 c = WorldCenter();
    return {c - Vector3(r, r, r), c + Vector3(r, r, r)};
}

std::unique_ptr<PhysicsShape> SphereCollider::BuildShape(const Vector3& scale) const
{
    const float r = radius * MaxOf(scale);
    if (!(r > 0) || !Finite(r)) {
        Log::Error("SphereCollider on " + object().Path() + ": radius must be positive, got " + std::to_string(r) +
                   "; it takes no part in physics");
        return nullptr;
    }
    auto out = std::make_unique<PhysicsShape>();
    out->shape = std::make_unique<btSphereShape>(r);
    return out;
}

// --- Capsule ---

Bounds CapsuleCollider::bounds() const
{
    const Vector3 s = AbsScaleOf(transform());
    const float r = radius * std::max(s.x, s.z);
    const float halfSegment = std::max(0.0f, height * s.y * 0.5f - r);
    const Vector3 axis = transform().rotation() * Vector3::Up();
    const Vector3 e{std::abs(axis.x) * halfSegment + r, std::abs(axis.y) * halfSegment + r,
                    std::abs(axis.z) * halfSegment + r};
    const Vector3 c = WorldCenter();
    return {c - e, c + e};
}

std::unique_ptr<PhysicsShape> CapsuleCollider::BuildShape(const Vector3& scale) const
{
    const float r = radius * std::max(scale.x, scale.z);
    const float h = height * scale.y;
    if (!(r > 0) || !Finite(r) || !Finite(h)) {
        Log::Error("CapsuleCollider on " + object().Path() + ": radius must be positive, got " + std::to_string(r) +
                   "; it takes no part in physics");
        return nullptr;
    }
    auto out = std::make_unique<PhysicsShape>();
    out->shape = std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2 * r));
    return out;
}

// --- Mesh ---

Bounds MeshCollider::bounds() const
{
    const Transform& t = transform();
    if (vertices.empty()) {
        const Vector3 c = WorldCenter();
        return {c, c};
    }
    Bounds b{t.TransformPoint(vertices.front() + center), t.TransformPoint(vertices.front() + center)};
    for (const Vector3& v : vertices) {
        const Vector3 w = t.TransformPoint(v + center);
        b.min = {std::min(b.min.x, w.x), std::min(b.min.y, w.y), std::min(b.min.z, w.z)};
        b.max = {std::max(b.max.x, w.x), std::max(b.max.y, w.y), std::max(b.max.z, w.z)};
    }
    return b;
}

std::unique_ptr<PhysicsShape> MeshCollider::BuildShape(const Vector3& scale) const
{
    auto fail = [&](const std::string& why) -> std::unique_ptr<PhysicsShape> {
        Log::Error("MeshCollider on " + object().Path() + ": " + why + "; it takes no part in physics");
        return nullptr;
    };
    if (indices.empty() || indices.size() % 3 != 0)
        return fail("needs whole triangles (a multiple of 3 indices), got " + std::to_string(indices.size()) + " indices");
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertices.size())
            return fail("index " + std::to_string(i) + " is " + std::to_string(indices[i]) + ", outside the " +
                        std::to_string(vertices.size()) + " vertices");
    std::vector<float> scaled;
    scaled.reserve(vertices.size() * 3);
    for (const Vector3& v : vertices) {
        // The object's scale is baked in; its rotation and position are the Bullet object's pose.
        const Vector3 s = Vector3::Scale(v + center, scale);
        if (!Finite(s.x) || !Finite(s.y) || !Finite(s.z)) return fail("a vertex is not a finite number");
        scaled.insert(scaled.end(), {s.x, s.y, s.z});
    }
    return MeshShape(std::move(scaled), indices);
}

// --- RigidBody ---

RigidBody::~RigidBody()
{
    if (world) world->RemoveBody(*this);
}

void RigidBody::OnEnable() { scene().System<PhysicsWorld>().AddBody(*this); }

void RigidBody::OnDisable()
{
    if (world) world->RemoveBody(*this);
}

void RigidBody::OnDestroy()
{
    if (world) world->RemoveBody(*this);
}

btRigidBody* RigidBody::bulletBody() const { return record ? record->body.get() : nullptr; }

void RigidBody::SetKinematic(bool value)
{
    isKinematic = value;
    if (world && record) world->ApplyBodySettings(*record, false);
}

// A dozing kinematic body has not had Bullet work its velocity out: it is worked out here as Bullet
// would have at the last step.
Vector3 RigidBody::velocity() const
{
    if (!record) return Vector3::Zero();
    if (!record->dozing) return FromBt(record->body->getLinearVelocity());
    btVector3 linear, angular;
    btTransformUtil::calculateVelocity(record->dozeFrom, record->dozeAt, record->dozeStep, linear, angular);
    return FromBt(linear);
}

void RigidBody::SetVelocity(const Vector3& value)
{
    if (!record || record->kinematic) return;
    record->body->setLinearVelocity(ToBt(value));
    record->body->activate(true);
}

Vector3 RigidBody::angularVelocity() const
{
    if (!record) return Vector3::Zero();
    if (!record->dozing) return FromBt(record->body->getAngularVelocity());
    btVector3 linear, angular;
    btTransformUtil::calculateVelocity(record->dozeFrom, record->dozeAt, record->dozeStep, linear, angular);
    return FromBt(angular);
}

void RigidBody::SetAngularVelocity(const Vector3& value)
{
    if (!record || record->kinematic) return;
    record->body->setAngularVelocity(ToBt(value));
    record->body->activate(true);
}

void RigidBody::AddForce(const Vector3& force)
{
    if (!record || record->kinematic) return;
    record->body->applyCentralForce(ToBt(force));
    record->body->activate(true);
}

void RigidBody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint)
{
    if (!record || record->kinematic) return;
    btRigidBody& body = *record->body;
    body.applyForce(ToBt(force), ToBt(worldPoint) - body.getCenterOfMassPosition());
    body.activate(true);
}

Vector3 RigidBody::worldCenterOfMass() const
{
    if (record) return FromBt(record->body->getCenterOfMassPosition());
    return transform().position() + transform().rotation() * centerOfMass;
}

}  // namespace engine
