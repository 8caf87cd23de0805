// Levels of detail of the round meshes, and the scene walk's choice between them; no GL needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "render/Meshes.h"
#include "render/PreviewScene.h"
#include "render/SceneGather.h"
#include "support/EngineFixture.h"

using engine::Primitive;

// Levels are compared in order, from 0 to the coarsest, and each must have strictly fewer
// triangles than the one before. Two equal levels would fail too, since the coarser one would save
// nothing.
TEST(MeshDetail, CoarserLevelsHaveFewerTrianglesAndStillFillTheUnitCube)
{
    for (Primitive p : {Primitive::Cylinder, Primitive::Sphere, Primitive::Capsule, Primitive::Cone}) {
        // The largest size_t lets level 0 pass the first comparison whatever its triangle count.
        size_t previous = SIZE_MAX;
        for (int detail = 0; detail < render::kMeshDetails; ++detail) {
            const render::MeshData m = render::MakeMesh(p, 3.0f, detail);
            const size_t triangles = m.indices.size() / 3;
            EXPECT_LT(triangles, previous) << "primitive " << static_cast<int>(p) << " detail " << detail;
            previous = triangles;
            // The bounds start inside out, so the first vertex replaces both of them.
            glm::vec3 lo(1e9f), hi(-1e9f);
            for (const render::Vertex& v : m.vertices) {
                lo = glm::min(lo, glm::vec3(v.px, v.py, v.pz));
                hi = glm::max(hi, glm::vec3(v.px, v.py, v.pz));
            }
            EXPECT_NEAR(hi.y, 0.5f, 1e-4f);
            EXPECT_NEAR(lo.y, -0.5f, 1e-4f);
            EXPECT_NEAR(hi.x, 0.5f, 1e-4f) << "every level keeps a vertex on the widest point";
            // The -x side is only bounded, not pinned: a ring with an odd number of sides has no
            // vertex opposite the one at +x. Five sides would reach 0.5 on one side but only 0.5 *
            // cos(36°), about 0.405, on the other.
            EXPECT_GE(lo.x, -0.5f - 1e-4f);
        }
    }
}

// Every solid primitive at every level is closed and wound outwards: each edge is walked once each
// way, and every face looks away from the centre (they are all convex around it). A missing or
// flipped triangle shows as a hole or a face culled from the front.
TEST(MeshDetail, EverySolidIsClosedAndFacesOutwards)
{
    for (Primitive p : {Primitive::Box, Primitive::Cylinder, Primitive::Sphere, Primitive::Capsule, Primitive::Cone})
        for (float aspect : {1.0f, 3.0f})
            for (int detail = 0; detail < render::kMeshDetails; ++detail) {
                const render::MeshData m = render::MakeMesh(p, aspect, detail);
                // Vertices are repeated where normals differ: edges are matched by position.
                auto key = [&](std::uint16_t i) {
                    const render::Vertex& v = m.vertices[i];
                    // Rounding to 1/10000 of a unit makes corners that differ only by float error
                    // compare equal, so 0.5 and 0.500001 both become 5000.
                    return std::make_tuple(std::lround(v.px * 1e4f), std::lround(v.py * 1e4f), std::lround(v.pz * 1e4f));
                };
                // Counts directed edges: A to B and B to A are separate entries, which is what
                // lets the check below tell winding as well as holes.
                std::map<std::pair<std::tuple<long, long, long>, std::tuple<long, long, long>>, int> edges;
                int inwards = 0;
                for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
                    const std::uint16_t k[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
                    // The modulo closes the triangle, giving the edges 0-1, 1-2 and 2-0 in index
                    // order.
                    for (int e = 0; e < 3; ++e) ++edges[{key(k[e]), key(k[(e + 1) % 3])}];
                    auto at = [&](std::uint16_t i) { return glm::vec3(m.vertices[i].px, m.vertices[i].py, m.vertices[i].pz); };
                    const glm::vec3 face = glm::cross(at(k[1]) - at(k[0]), at(k[2]) - at(k[0]));
                    // The sum of the corners is three times the face's centre; only the sign
                    // matters, so it is not divided. On the +x side, corners (0.5, -0.5, -0.5),
                    // (0.5, 0.5, -0.5), (0.5, 0.5, 0.5) give the normal (1, 0, 0) and a dot
                    // product of 1.5, so the face looks outwards. A triangle with no area gives 0
                    // and is counted as inwards.
                    if (glm::dot(face, at(k[0]) + at(k[1]) + at(k[2])) <= 0) ++inwards;
                }
                int open = 0;
                for (const auto& [edge, count] : edges) {
                    const auto back = edges.find({edge.second, edge.first});
                    // A missing triangle leaves its three neighbours' edges without a way back. A
                    // flipped one walks those edges in the neighbours' direction, so their count
                    // becomes 2. Either way three edges are reported open.
                    if (count != 1 || back == edges.end() || back->second != 1) ++open;
                }
                EXPECT_EQ(open, 0) << "primitive " << static_cast<int>(p) << " aspect " << aspect << " detail " << detail;
                EXPECT_EQ(inwards, 0) << "primitive " << static_cast<int>(p) << " aspect " << aspect << " detail " << detail;
            }
}

// Packs primitive, aspect and detail into an id and reads them back, over the whole grid of
// combinations, so that a batch's mesh id alone is enough to tell what it draws.
TEST(MeshDetail, AMeshIdKeepsItsPrimitiveAspectAndDetail)
{
    for (int detail = 0; detail < render::kMeshDetails; ++detail)
        for (Primitive p : {Primitive::Box, Primitive::Cylinder, Primitive::Sphere, Primitive::Capsule, Primitive::Plane,
                            Primitive::Cone})
            for (float aspect : {1.0f, 2.5f, 8.0f}) {
                const int id = render::MeshId(p, aspect, detail);
                EXPECT_LT(id, 256) << "the batch key holds a mesh id in 8 bits";
                EXPECT_EQ(render::MeshPrimitive(id), p);
                EXPECT_EQ(render::MeshDetail(id), detail);
                // Only a capsule is asked for its aspect back. The value must return unrounded, so
                // these three aspects have to be ones the id can hold exactly.
                if (p == Primitive::Capsule) EXPECT_FLOAT_EQ(render::MeshCapsuleAspect(id), aspect);
            }
}

// Shared set-up for the tests that look at the scene walk's choice. They boot a scene, run a
// frame, gather, and then read each instance's level from its batch's mesh id.
class MeshDetailGather : public EngineFixture {
protected:
    static void PutCamera(engine::Scene& s)
    {
        // No transform is set, so the tests place their shapes straight along +Z and treat z as
        // the distance from the camera.
        engine::SceneObject& cam = s.CreateObject("Main Camera");
        cam.tag = "MainCamera";
        cam.AddComponent<engine::Camera>();
    }
    // Walked twice: the second walk knows where the camera stands and what fog it sees.
    void GatherTwice(render::SceneGather& g)
    {
        g.Gather(engine->ActiveScene(), 16.0f / 9);
        g.Gather(engine->ActiveScene(), 16.0f / 9);
    }
};

// Equal 0.5 m shapes at growing distances, so distance alone decides the level. The box stands as
// far off as the farthest ball and must still stay at level 0.
TEST_F(MeshDetailGather, NearRoundThingsAreFineFarOnesCoarseAndBoxesAlwaysWhole)
{
    Boot({[](engine::Scene& s) {
        auto put = [&](const char* name, Primitive p, engine::Vector3 at) {
            engine::SceneObject& o = s.CreateObject(name);
            o.transform.localPosition = at;
            preview::Mesh(o, p, {0.5f, 0.5f, 0.5f}, engine::Color::White());
        };
        put("NearBall", Primitive::Sphere, {0, 0, 4});
        put("MidBall", Primitive::Sphere, {0, 0, 20});
        put("FarBall", Primitive::Sphere, {0, 0, 200});
        put("FarBox", Primitive::Box, {2, 0, 200});
        PutCamera(s);
    }});
    Frames(1);
    render::SceneGather g;
    GatherTwice(g);
    std::map<float, std::pair<Primitive, int>> byDistance;
    for (const render::Batch& b : g.batches())
        for (const render::Instance& inst : b.instances)
            byDistance[inst.model[3].z + inst.model[3].x] = {render::MeshPrimitive(b.mesh), render::MeshDetail(b.mesh)};
    // Checked before the lookups because operator[] would quietly add a missing key with detail 0.
    ASSERT_EQ(byDistance.size(), 4u);
    EXPECT_EQ(byDistance[4].second, 0);
    EXPECT_EQ(byDistance[20].second, 1);
    EXPECT_EQ(byDistance[200].second, render::kMeshDetails - 1);
    EXPECT_EQ(byDistance[202].first, Primitive::Box);
    EXPECT_EQ(byDistance[202].second, 0);
}

TEST_F(MeshDetailGather, APoleIsAsRoundAsItIsWideHoweverTall)
{
    // Side by side 20 m off: a thin tall pole takes the level of a thin short one, not of a ball its height.
    Boot({[](engine::Scene& s) {
        auto put = [&](const char* name, Primitive p, engine::Vector3 size, float x) {
            engine::SceneObject& o = s.CreateObject(name);
            // The common z keeps the distance the same for all four; x only sets them apart and
            // serves as the key when the results are read.
            o.transform.localPosition = {x, 0, 20};
            preview::Mesh(o, p, size, engine::Color::White());
        };
        put("TallPole", Primitive::Cylinder, {0.2f, 6, 0.2f}, 0);
        put("ShortPole", Primitive::Cylinder, {0.2f, 0.2f, 0.2f}, 1);
        // Its height is 8 times its width, so the capsule's aspect is in play as well as its
        // level.
        put("TallCapsule", Primitive::Capsule, {0.2f, 1.6f, 0.2f}, 2);
        put("TallBall", Primitive::Sphere, {0.2f, 6, 0.2f}, 3);
        PutCamera(s);
    }});
    Frames(1);
    render::SceneGather g;
    GatherTwice(g);
    std::map<int, int> detailAt;
    for (const render::Batch& b : g.batches())
        for (const render::Instance& inst : b.instances) detailAt[static_cast<int>(std::lround(inst.model[3].x))] = render::MeshDetail(b.mesh);
    ASSERT_EQ(detailAt.size(), 4u);
    EXPECT_EQ(detailAt[0], detailAt[1]) << "a pole's height gave it sides it is too thin to show";
    EXPECT_EQ(detailAt[2], detailAt[1]);
    // The poles must not be at the finest level, or the ball below could not be finer still and
    // equal levels would prove nothing.
    EXPECT_GT(detailAt[0], 0);
    EXPECT_LT(detailAt[3], detailAt[0]) << "a ball is round every way, so its height counts";
}

TEST_F(MeshDetailGather, FogCoarsensALitShapeByOneLevelAtMostAndLeavesUnlitOnesAlone)
{
    // Balls 60 m off, at the second level in clear air; the fog ends before them.
    auto detailsIn = [this](bool fog) {
        Boot({[fog](engine::Scene& s) {
            auto& env = s.CreateObject("Sky").AddComponent<engine::Environment>();
            // With the balls at 60 m, fog from 10 to 40 m covers them completely, while fog from
            // 500 m does not reach them. Both runs have an Environment, so the fog distances are
            // the only difference.
            env.fogStart = fog ? 10.0f : 500.0f;
            env.fogEnd = fog ? 40.0f : 900.0f;
            engine::SceneObject& lit = s.CreateObject("Lit");
            lit.transform.localPosition = {0, 0, 60};
            preview::Mesh(lit, Primitive::Sphere, {2, 2, 2}, engine::Color::White());
            engine::SceneObject& unlit = s.CreateObject("Unlit");
            // The x of 4 gives this ball its own key in the result; the lit one is at 0.
            unlit.transform.localPosition = {4, 0, 60};
            preview::Mesh(unlit, Primitive::Sphere, {2, 2, 2}, engine::Color::White()).unlit = true;
            PutCamera(s);
        }});
        Frames(1);
        render::SceneGather g;
        GatherTwice(g);
        std::map<int, int> detailAt;
        for (const render::Batch& b : g.batches())
            for (const render::Instance& inst : b.instances) detailAt[static_cast<int>(std::lround(inst.model[3].x))] = render::MeshDetail(b.mesh);
        // Plain numbers are returned, so the result stays valid after the gather is gone and the
        // second boot.
        return detailAt;
    };
    auto clear = detailsIn(false), fogged = detailsIn(true);
    ASSERT_EQ(clear.size(), 2u);
    ASSERT_EQ(fogged.size(), 2u);
    // Pins the starting level, so the fogged ball is expected at exactly level 2.
    EXPECT_EQ(clear[0], 1);
    EXPECT_EQ(fogged[0], clear[0] + 1) << "fully fogged, a shape may go one level coarser and no more";
    EXPECT_EQ(fogged[4], clear[4]) << "unlit things are not fogged";
}
