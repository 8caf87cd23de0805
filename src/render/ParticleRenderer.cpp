/*
 * Turns a gathered scene's emitters into one instanced draw of camera-facing quads. Init must
 * succeed first, with a GL context current: it builds the program and a vertex array that joins a
 * fixed quad with a buffer of per-particle data. Draw then refills that buffer from the CPU-side
 * list, derives the camera's axes from the gathered view and issues the call.
 */
#include "render/ParticleRenderer.h"

#include <glm/gtc/type_ptr.hpp>

#include "platform/Particles.h"
#include "platform/Scene.h"

namespace render {

namespace {

// The quad is spanned along the camera's own axes, so it faces the viewer without a per-particle
// rotation: at size 2 the corner (0.5, 0.5) lands one unit right and one unit up of the centre.
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aCorner;       // -0.5 .. 0.5
layout(location = 1) in vec4 aCenterSize;   // world centre, size across
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
void main()
{
    vec3 p = aCenterSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aCenterSize.w;
    gl_Position = uViewProjection * vec4(p, 1.0);
    vUv = aCorner * 2.0;
    vColor = aColor;
}
)";

// r is the squared distance from the centre, so no root is needed: halfway out r is 0.25 and the
// glow is 0.75 * 0.75 = 0.5625, and it reaches 0 at the rim without an edge.
constexpr const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main()
{
    // A soft round blob: the quad's corners stay dark.
    float r = dot(vUv, vUv);
    if (r > 1.0) discard;
    float fall = (1.0 - r) * (1.0 - r);
    fragColor = vec4(vColor.rgb, vColor.a * fall);
}
)";

// Must agree with the two instance attributes set up in Init and with the order of values Draw
// stages.
constexpr int kFloatsPerParticle = 8;

}  // namespace

ShaderSource ParticleRenderer::Shader() { return {"particles", kVertex, kFragment}; }

bool ParticleRenderer::Init(bool es, std::string& error)
{
    program = BuildProgram(Shader(), es, error);
    if (!program) return false;
    uViewProjection = glGetUniformLocation(program, "uViewProjection");
    uRight = glGetUniformLocation(program, "uRight");
    uUp = glGetUniformLocation(program, "uUp");

    static const float kCorners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &cornerVbo);
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    // Gets no storage here; capacity starts at 0, so the first Draw with particles allocates it.
    // The attribute pointers below name the buffer, not its storage, and survive each
    // reallocation.
    glGenBuffers(1, &instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const GLsizei stride = kFloatsPerParticle * sizeof(float);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

ParticleRenderer::~ParticleRenderer()
{
    if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
    if (cornerVbo) glDeleteBuffers(1, &cornerVbo);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (program) glDeleteProgram(program);
}

int ParticleRenderer::Draw(const SceneGather& gather)
{
    if (!program || !gather.camera) return 0;
    staged.clear();
    // The gather's walk found the emitters: asking the scene again would test every component of
    // it, a cost that grows with the town, not with the fire.
    for (const engine::ParticleEmitter* e : gather.emitters) {
        e->CollectParticles(scratch);
        for (const engine::Particle& p : scratch) {
            const engine::Color c = e->ColorOf(p);
            staged.insert(staged.end(), {p.position.x, p.position.y, p.position.z, e->SizeOf(p), c.r, c.g, c.b, c.a});
        }
    }
    const int count = static_cast<int>(staged.size() / kFloatsPerParticle);
    if (count == 0) return 0;

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Counted in floats: 100 particles stage 800, so the buffer grows to 1600 and holds up to 200
    // before the next reallocation.
    if (staged.size() > capacity) {
        capacity = staged.size() * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(float)), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(staged.size() * sizeof(float)), staged.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The camera's axes in world space are the rows of the view's rotation.
    const glm::mat4& v = gather.view;
    const glm::vec3 right(v[0][0], v[1][0], v[2][0]), up(v[0][1], v[1][1], v[2][1]);
    const glm::mat4 viewProjection = gather.projection * gather.view;

    glUseProgram(program);
    glUniformMatrix4fv(uViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(uRight, 1, glm::value_ptr(right));
    glUniform3fv(uUp, 1, glm::value_ptr(up));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Blended quads must not hide one another; the mask goes back on below, as a depth clear obeys
    // it too.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Adding is independent of order, so the particles need no sorting by distance.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBindVertexArray(vao);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, count);
    glBindVertexArray(0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glUseProgram(0);
    return count;
}

}  // namespace render
