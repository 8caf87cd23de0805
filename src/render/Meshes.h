#pragma once
// The primitive meshes, made in code on the CPU (no GL here, so tests can check them headless).
// Every mesh fills the unit cube [-0.5, 0.5]^3; MeshRenderer::size scales it (see Rendering.h).
//
// Winding: the world is left-handed, so a face seen from its front winds clockwise on screen. We keep
// the simple invariant that (v1 - v0) x (v2 - v0), computed with the usual formula, points along the
// outward normal; the renderer culls with glFrontFace(GL_CW) to match.
#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/Rendering.h"

namespace render {

struct Vertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;  // triangles
};

// Round primitives come in kMeshDetails levels of detail, 0 the finest; boxes and planes have one.
constexpr int kMeshDetails = 4;

// aspect only shapes capsules: height over width of the drawn capsule (see CapsuleAspect).
MeshData MakeMesh(engine::Primitive primitive, float capsuleAspect = 2.0f, int detail = 0);

// A capsule's mesh depends on its proportions (its caps must stay round), so capsules of different
// shapes use different meshes. The aspect is quantised to keep their number small.
float CapsuleAspect(const engine::Vector3& drawnSize);
constexpr float kCapsuleAspectStep = 0.125f;
constexpr float kCapsuleAspectMax = 8.0f;

}  // namespace render
