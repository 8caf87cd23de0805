#include "render/Meshes.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace render {

using engine::kPi;

namespace {

struct Detail {
    int segments;  // around cylinders, cones, spheres and capsules
    int rings;     // pole to pole on a sphere; half of it per capsule cap
};
// The coarsest is for things a few pixels across: a far figure's limbs, a far pole. A hexagon and a
// cap of one ring then cover the same pixels as a circle.
constexpr Detail kDetails[kMeshDetails] = {{24, 12}, {12, 6}, {8, 4}, {6, 2}};

struct Builder {
    explicit Builder(int detail = 0)
        : segments(kDetails[std::clamp(detail, 0, kMeshDetails - 1)].segments),
          rings(kDetails[std::clamp(detail, 0, kMeshDetails - 1)].rings)
    {
    }
    MeshData mesh;
    int segments;
    int rings;

    std::uint16_t Add(glm::vec3 p, glm::vec3 n, glm::vec2 uv)
    {
        assert(mesh.vertices.size() < 65535 && "primitive meshes use 16-bit indices");
        n = glm::normalize(n);
        mesh.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
        return static_cast<std::uint16_t>(mesh.vertices.size() - 1);
    }

    // Adds the triangle wound so that its face normal agrees with its vertices' normals.
    void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c)
    {
        auto pos = [&](std::uint16_t i) {
            const Vertex& v = mesh.vertices[i];
            return glm::vec3(v.px, v.py, v.pz);
        };
        auto nrm = [&](std::uint16_t i) {
            const Vertex& v = mesh.vertices[i];
            return glm::vec3(v.nx, v.ny, v.nz);
        };
        const glm::vec3 face = glm::cross(pos(b) - pos(a), pos(c) - pos(a));
        if (glm::dot(face, face) < 1e-14f) return;  // degenerate (a pole), nothing to draw
        const bool flip = glm::dot(face, nrm(a) + nrm(b) + nrm(c)) < 0;
        mesh.indices.push_back(a);
        mesh.indices.push_back(flip ? c : b);
        mesh.indices.push_back(flip ? b : c);
    }

    void Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
};

// A flat face: centre c, normal n, texture axes uAxis/vAxis (half extents 0.5 each).
void Face(Builder& b, glm::vec3 c, glm::vec3 n, glm::vec3 uAxis, glm::vec3 vAxis)
{
    const std::uint16_t i0 = b.Add(c - 0.5f * uAxis - 0.5f * vAxis, n, {0, 0});
    const std::uint16_t i1 = b.Add(c + 0.5f * uAxis - 0.5f * vAxis, n, {1, 0});
    const std::uint16_t i2 = b.Add(c + 0.5f * uAxis + 0.5f * vAxis, n, {1, 1});
    const std::uint16_t i3 = b.Add(c - 0.5f * uAxis + 0.5f * vAxis, n, {0, 1});
    b.Quad(i0, i1, i2, i3);
}

MeshData Box()
{
    Builder b;
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    Face(b, 0.5f * y, y, x, z);
    Face(b, -0.5f * y, -y, x, z);
    // Sides: u runs left to right as the face is seen from outside, v up.
    Face(b, 0.5f * z, z, -x, y);
    Face(b, -0.5f * z, -z, x, y);
    Face(b, 0.5f * x, x, z, y);
    Face(b, -0.5f * x, -x, -z, y);
    return std::move(b.mesh);
}

MeshData Plane()
{
    Builder b;
    Face(b, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    return std::move(b.mesh);
}

// A disc at height y facing ny (+1 up, -1 down): a fan from one rim vertex, with no centre, so an
// n-sided disc is n - 2 triangles and n vertices (the software rasteriser pays per triangle).
void Disc(Builder& b, float y, float ny)
{
    std::vector<std::uint16_t> rim(static_cast<size_t>(b.segments));
    for (int i = 0; i < b.segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / b.segments;
        const float cx = std::cos(a) * 0.5f, cz = std::sin(a) * 0.5f;
        rim[static_cast<size_t>(i)] = b.Add({cx, y, cz}, {0, ny, 0}, {cx + 0.5f, cz + 0.5f});
    }
    for (size_t i = 1; i + 1 < rim.size(); ++i) b.Triangle(rim[0], rim[i], rim[i + 1]);
}

MeshData Cylinder(int detail)
{
    Builder b(detail);
    std::uint16_t prevBottom = 0, prevTop = 0;
    for (int i = 0; i <= b.segments; ++i) {
        const float t = static_cast<float>(i) / b.segments;
        const float a = 2 * kPi * t;
        const glm::vec3 n(std::cos(a), 0, std::sin(a));
        const std::uint16_t bottom = b.Add({n.x * 0.5f, -0.5f, n.z * 0.5f}, n, {t, 0});
        const std::uint16_t top = b.Add({n.x * 0.5f, 0.5f, n.z * 0.5f}, n, {t, 1});
        if (i > 0) b.Quad(prevBottom, bottom, top, prevTop);
        prevBottom = bottom;
        prevTop = top;
    }
    Disc(b, 0.5f, 1);
    Disc(b, -0.5f, -1);
    return std::move(b.mesh);
}

MeshData Cone(int detail)
{
    Builder b(detail);
    // Slant normal of a cone of radius 0.5 and height 1: (cos a, r/h, sin a).
    for (int i = 0; i < b.segments; ++i) {
        const float t0 = static_cast<float>(i) / b.segments, t1 = static_cast<float>(i + 1) / b.segments;
        const float a0 = 2 * kPi * t0, a1 = 2 * kPi * t1, am = 0.5f * (a0 + a1);
        const std::uint16_t v0 =
            b.Add({std::cos(a0) * 0.5f, -0.5f, std::sin(a0) * 0.5f}, {std::cos(a0), 0.5f, std::sin(a0)}, {t0, 0});
        const std::uint16_t v1 =
            b.Add({std::cos(a1) * 0.5f, -0.5f, std::sin(a1) * 0.5f}, {std::cos(a1), 0.5f, std::sin(a1)}, {t1, 0});
        const std::uint16_t tip = b.Add({0, 0.5f, 0}, {std::cos(am), 0.5f, std::sin(am)}, {0.5f * (t0 + t1), 1});
        b.Triangle(v0, v1, tip);
    }
    Disc(b, -0.5f, -1);
    return std::move(b.mesh);
}

// An ellipsoid band from latitude lat0 to lat1 (radians, -pi/2 south pole .. pi/2 north pole) with
// horizontal radius 0.5, vertical radius ry, centred at height yc. vOf maps a height to v. A pole is
// one vertex: the software rasteriser shades every vertex of every instance, so none is made twice.
// `below`, when given, is a ring under the first one: with `share` it is the first ring itself, else
// the band is joined to it by a row of quads (a capsule's straight side). Returns the last ring.
std::vector<std::uint16_t> Band(Builder& b, float yc, float ry, float lat0, float lat1, int rings, float (*vOf)(float),
                                const std::vector<std::uint16_t>* below = nullptr, bool share = false)
{
    std::vector<std::uint16_t> previous(b.segments + 1), current(b.segments + 1);
    if (below) previous = *below;
    for (int r = 0; r <= rings; ++r) {
        const float lat = lat0 + (lat1 - lat0) * static_cast<float>(r) / static_cast<float>(rings);
        const float cl = std::cos(lat), sl = std::sin(lat);
        if (r == 0 && below && share) {
            current = *below;
        } else if (std::abs(cl) < 1e-6f) {
            const glm::vec3 p(0, yc + ry * sl, 0);
            std::fill(current.begin(), current.end(), b.Add(p, {0, sl, 0}, {0.5f, vOf(p.y)}));
        } else {
            for (int i = 0; i <= b.segments; ++i) {
                const float t = static_cast<float>(i) / b.segments;
                const float a = 2 * kPi * t;
                const glm::vec3 p(0.5f * cl * std::cos(a), yc + ry * sl, 0.5f * cl * std::sin(a));
                // Gradient of the ellipsoid: the true normal in mesh space.
                glm::vec3 n(cl * std::cos(a) / 0.5f, sl / ry, cl * std::sin(a) / 0.5f);
                current[static_cast<size_t>(i)] = b.Add(p, n, {t, vOf(p.y)});
            }
        }
        if (r > 0 || (below && !share))
            for (int i = 0; i < b.segments; ++i) {
                const auto s = static_cast<size_t>(i);
                b.Quad(previous[s], previous[s + 1], current[s + 1], current[s]);
            }
        std::swap(previous, current);
    }
    return previous;
}

float VFromHeight(float y) { return y + 0.5f; }

MeshData Sphere(int detail)
{
    Builder b(detail);
    Band(b, 0, 0.5f, -kPi / 2, kPi / 2, b.rings, VFromHeight);
    return std::move(b.mesh);
}

MeshData Capsule(float aspect, int detail)
{
    Builder b(detail);
    // Caps stay round after scaling by (w, aspect * w, w): their height in mesh units is 0.5 / aspect.
    const float ry = 0.5f / std::max(aspect, 1.0f);
    const float half = 0.5f - ry;  // half length of the straight part
    const std::vector<std::uint16_t> equator = Band(b, -half, ry, -kPi / 2, 0, b.rings / 2, VFromHeight);
    // The straight side runs from one cap's equator to the other's (one ring when it has no length).
    Band(b, half, ry, 0, kPi / 2, b.rings / 2, VFromHeight, &equator, half <= 1e-4f);
    return std::move(b.mesh);
}

}  // namespace

float CapsuleAspect(const engine::Vector3& drawnSize)
{
    const float width = std::max(std::abs(drawnSize.x), std::abs(drawnSize.z));
    if (width <= 1e-6f) return 1.0f;
    const float aspect = std::clamp(std::abs(drawnSize.y) / width, 1.0f, kCapsuleAspectMax);
    return std::round(aspect / kCapsuleAspectStep) * kCapsuleAspectStep;
}

MeshData MakeMesh(engine::Primitive primitive, float capsuleAspect, int detail)
{
    using engine::Primitive;
    switch (primitive) {
    case Primitive::Box: return Box();
    case Primitive::Cylinder: return Cylinder(detail);
    case Primitive::Sphere: return Sphere(detail);
    case Primitive::Capsule: return Capsule(capsuleAspect, detail);
    case Primitive::Plane: return Plane();
    case Primitive::Cone: return Cone(detail);
    }
    return Box();
}

}  // namespace render
