#pragma once
// Draws the live particles of every active emitter of a scene as camera-facing quads with additive
// blending, after the opaque and transparent meshes: depth tested against them, writing no depth,
// so flames glow in front of what they stand before and hide behind walls.
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "platform/Particles.h"
#include "render/GlUtil.h"
#include "render/SceneGather.h"

namespace engine {
class Scene;
}

namespace render {

class ParticleRenderer {
public:
    ParticleRenderer() = default;
    ~ParticleRenderer();  // the GL context must still be current
    ParticleRenderer(const ParticleRenderer&) = delete;
    ParticleRenderer& operator=(const ParticleRenderer&) = delete;

    bool Init(bool es, std::string& error);
    // Draws into the bound framebuffer with the gathered camera; returns the particles drawn.
    int Draw(const SceneGather& gather);

    static ShaderSource Shader();

private:
    GLuint program = 0, vao = 0, cornerVbo = 0, instanceVbo = 0;
    GLint uViewProjection = -1, uRight = -1, uUp = -1;
    size_t capacity = 0;
    std::vector<float> staged;  // per particle: x y z size r g b a
    std::vector<engine::Particle> scratch;
};

}  // namespace render
