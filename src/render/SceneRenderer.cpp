#include "render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstddef>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/Meshes.h"
#include "render/Textures.h"

namespace render {

// --- Shaders ---

namespace {

constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;  // to the shadow map's texture space
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vLightSpace;
flat out float vUnlit;
void main()
{
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // model is translation * rotation * scale, so its normal matrix is rotation / scale: the
    // columns' squared lengths give the scale without a matrix inverse per vertex.
    mat3 m = mat3(model);
    vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = m * (aNormal / max(scale2, vec3(1e-12)));
    vWorld = world.xyz;
    vUv = aUv * iParams.xy;
    vColor = iColor;
    vUnlit = iParams.z;
    // The sun's projection is orthographic: no divide by w.
    vLightSpace = (uLightViewProjection * world).xyz;
    gl_Position = uViewProjection * world;
}
)";

// Built in eight variants, with or without SUN_SHADOWS, LAMPS and TEXTURED: the software rasteriser
// runs both sides of a branch, so a shadow lookup switched off by a uniform would still cost its
// sixteen texel reads, and a frame with no lamp in view should not carry their code. Most of the
// town is plain colour and needs no texture read at all.
constexpr const char* kLitFragment = R"(
#define MAX_LIGHTS 32
#define LIGHT_GRID_CELLS 128
#define SHADOW_MAP_SIZE 1024
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vLightSpace;
flat in float vUnlit;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec3 uSunDirection;  // towards the sun
uniform vec3 uSunColor;      // times its intensity
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFogRange;      // start, end
uniform vec3 uCameraPosition;
uniform float uShadowStrength;  // 0: no shadows
uniform vec4 uLightPosition[MAX_LIGHTS];  // xyz; w: 1 / range^2
uniform vec4 uLightColor[MAX_LIGHTS];     // rgb times intensity; w: cosine of a spot's soft inner edge
uniform vec4 uLightSpot[MAX_LIGHTS];      // xyz: direction a spot shines; w: cosine of its outer edge
uniform highp usampler2D uLightGrid;      // a cell's lights: four indices into the arrays, 255 none
uniform vec3 uLightGridPlace;             // xy: world x, z of cell (0, 0)'s corner; z: cells a metre
layout(location = 0) out vec4 fragColor;

float SunVisibility(float facing)
{
#ifndef SUN_SHADOWS
    return 1.0;
#else
    vec3 p = vLightSpace;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Surfaces turned away from the sun need a larger bias to stay free of acne.
    float ref = p.z - mix(0.0025, 0.0006, facing);
    vec3 at = vec3(p.xy, ref);
    // Two linear-filtered compares a texel off opposite corners, each blending its own 2x2 depth
    // tests, so an edge fades over about three texels instead of stepping texel by texel. Neighbouring
    // pixels take the other diagonal: together they soften edges of every direction as four taps
    // would, at half the texel reads.
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec2 o = vec2(1.0 / float(SHADOW_MAP_SIZE)) * (((pixel.x + pixel.y) & 1) == 0 ? vec2(1.0, 1.0) : vec2(1.0, -1.0));
    float lit = 0.5 * (texture(uShadowMap, vec3(at.xy + o, ref)) + texture(uShadowMap, vec3(at.xy - o, ref)));
    return mix(1.0, lit, uShadowStrength);
#endif
}

// The lamps of this point's grid cell. A loop, not branches: the rasteriser leaves a loop as soon as
// no pixel of its block needs another turn, so ground no lamp reaches pays almost nothing.
vec3 LampLight(vec3 n)
{
    vec3 sum = vec3(0.0);
#ifdef LAMPS
    ivec2 cell = ivec2(floor((vWorld.xz - uLightGridPlace.xy) * uLightGridPlace.z));
    bool inGrid = cell.x >= 0 && cell.y >= 0 && cell.x < LIGHT_GRID_CELLS && cell.y < LIGHT_GRID_CELLS;
    uvec4 list = texelFetch(uLightGrid, clamp(cell, ivec2(0), ivec2(LIGHT_GRID_CELLS - 1)), 0);
    int count = !inGrid || list.x == 255u ? 0 : list.y == 255u ? 1 : list.z == 255u ? 2 : list.w == 255u ? 3 : 4;
    for (int i = 0; i < count; ++i) {
        int k = int(i == 0 ? list.x : i == 1 ? list.y : i == 2 ? list.z : list.w);
        vec3 toLight = uLightPosition[k].xyz - vWorld;
        float d2 = dot(toLight, toLight);
        // Smooth to nothing at the range, no inverse square: a lamp's intensity is its brightness
        // on what it lights, as the sun's is.
        float fall = clamp(1.0 - d2 * uLightPosition[k].w, 0.0, 1.0);
        vec3 l = toLight * inversesqrt(max(d2, 1e-4));
        float cone = smoothstep(uLightSpot[k].w, uLightColor[k].w, -dot(l, uLightSpot[k].xyz));
        sum += uLightColor[k].rgb * (fall * fall * cone * max(dot(n, l), 0.0));
    }
#endif
    return sum;
}

void main()
{
#ifdef TEXTURED
    vec4 base = vColor * texture(uTexture, vUv);
#else
    vec4 base = vColor;
#endif
    if (vUnlit > 0.5) {
        fragColor = base;
        return;
    }
    vec3 n = normalize(vNormal);
    float facing = max(dot(n, uSunDirection), 0.0);
    float sun = facing > 0.0 ? facing * SunVisibility(facing) : 0.0;
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    vec3 lit = base.rgb * (ambient + uSunColor * sun + LampLight(n));
    float d = distance(vWorld, uCameraPosition);
    float fog = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    fragColor = vec4(mix(lit, uFogColor, fog), base.a);
}
)";

constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uLightViewProjection;
void main()
{
    gl_Position = uLightViewProjection * mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
}
)";

constexpr const char* kShadowFragment = R"(
void main() {}
)";

constexpr GLuint kInstanceAttrib = 3;  // model 3..6, colour 7, params 8
constexpr GLuint kInstanceAttribCount = 6;
constexpr GLint kLightGridUnit = 3;

enum LitVariant { kSunShadows = 1, kLamps = 2, kTextured = 4, kLitVariants = 8 };

const std::string& LitFragment(int variant)
{
    static const std::array<std::string, kLitVariants> sources = [] {
        std::array<std::string, kLitVariants> out;
        for (int v = 0; v < kLitVariants; ++v)
            out[static_cast<size_t>(v)] = std::string(v & kSunShadows ? "#define SUN_SHADOWS 1\n" : "") +
                                          (v & kLamps ? "#define LAMPS 1\n" : "") +
                                          (v & kTextured ? "#define TEXTURED 1\n" : "") + kLitFragment;
        return out;
    }();
    return sources[static_cast<size_t>(variant)];
}

glm::vec3 Rgb(const engine::Color& c) { return {c.r, c.g, c.b}; }

}  // namespace

std::vector<ShaderSource> SceneRenderer::Shaders()
{
    // The lit variants first, in variant order.
    static const std::array<std::string, kLitVariants> names = [] {
        std::array<std::string, kLitVariants> out;
        for (int v = 0; v < kLitVariants; ++v)
            out[static_cast<size_t>(v)] = std::string("lit") + (v & kTextured ? " textured" : " plain") +
                                          (v & kLamps ? " with lamps" : "") +
                                          (v & kSunShadows ? " with sun shadows" : "");
        return out;
    }();
    std::vector<ShaderSource> out;
    for (int v = 0; v < kLitVariants; ++v) out.push_back({names[static_cast<size_t>(v)], kLitVertex, LitFragment(v)});
    out.push_back({"shadow", kShadowVertex, kShadowFragment});
    out.push_back(WorldText::Shader());
    return out;
}

// --- Set-up ---

SceneRenderer::~SceneRenderer()
{
    for (Mesh& m : meshes) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
    }
    for (GLuint t : textures)
        if (t) glDeleteTextures(1, &t);
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
    if (shadowTexture) glDeleteTextures(1, &shadowTexture);
    if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
    if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
    if (gridTexture) glDeleteTextures(1, &gridTexture);
    for (const LitProgram& p : lit)
        if (p.id) glDeleteProgram(p.id);
    if (shadowProgram) glDeleteProgram(shadowProgram);
}

bool SceneRenderer::Init(bool es, std::string& error)
{
    const auto sources = Shaders();
    for (int v = 0; v < kLitVariants; ++v) {
        LitProgram& p = lit[v];
        p.id = BuildProgram(sources[static_cast<size_t>(v)], es, error);
        if (!p.id) return false;
        p.viewProjection = glGetUniformLocation(p.id, "uViewProjection");
        p.lightViewProjection = glGetUniformLocation(p.id, "uLightViewProjection");
        p.sunDirection = glGetUniformLocation(p.id, "uSunDirection");
        p.sunColor = glGetUniformLocation(p.id, "uSunColor");
        p.ambient = glGetUniformLocation(p.id, "uAmbient");
        p.fogColor = glGetUniformLocation(p.id, "uFogColor");
        p.fogRange = glGetUniformLocation(p.id, "uFogRange");
        p.cameraPosition = glGetUniformLocation(p.id, "uCameraPosition");
        p.shadowStrength = glGetUniformLocation(p.id, "uShadowStrength");
        p.texture = glGetUniformLocation(p.id, "uTexture");
        p.shadowMap = glGetUniformLocation(p.id, "uShadowMap");
        p.lightPosition = glGetUniformLocation(p.id, "uLightPosition");
        p.lightColor = glGetUniformLocation(p.id, "uLightColor");
        p.lightSpot = glGetUniformLocation(p.id, "uLightSpot");
        p.lightGrid = glGetUniformLocation(p.id, "uLightGrid");
        p.lightGridPlace = glGetUniformLocation(p.id, "uLightGridPlace");
    }
    shadowProgram = BuildProgram(sources[kLitVariants], es, error);
    if (!shadowProgram) return false;
    if (!worldText.Init(es, error)) return false;
    uShadowLightViewProjection = glGetUniformLocation(shadowProgram, "uLightViewProjection");

    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    // Float depth: the software rasteriser's shadow compares read it as it is, with no unpacking.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map framebuffer is incomplete (status " + std::to_string(status) + ")";
        return false;
    }

    glGenBuffers(1, &instanceVbo);
    glGenTextures(1, &gridTexture);
    glBindTexture(GL_TEXTURE_2D, gridTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8UI, kLightGridCells, kLightGridCells, 0, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    const std::string glErrors = TakeGlErrors();
    if (!glErrors.empty()) {
        error = "setting up the scene renderer raised " + glErrors;
        return false;
    }
    return true;
}

SceneRenderer::Mesh& SceneRenderer::MeshFor(int id)
{
    if (static_cast<size_t>(id) >= meshes.size()) meshes.resize(static_cast<size_t>(id) + 1);
    Mesh& m = meshes[static_cast<size_t>(id)];
    if (m.vao) return m;
    const MeshData data = MakeMesh(MeshPrimitive(id), MeshCapsuleAspect(id), MeshDetail(id));
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)), data.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    m.vertexCount = static_cast<GLsizei>(data.vertices.size());
    for (GLuint a = kInstanceAttrib; a < kInstanceAttrib + kInstanceAttribCount; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    return m;
}

GLuint SceneRenderer::TextureFor(int id)
{
    if (id <= 0) return whiteTexture;
    if (static_cast<size_t>(id) >= textures.size()) textures.resize(static_cast<size_t>(id) + 1, 0);
    GLuint& t = textures[static_cast<size_t>(id)];
    if (t) return t;
    const auto data = MakeTexture(TextureNames()[static_cast<size_t>(id - 1)]);
    if (!data) return whiteTexture;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, data->width, data->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data->rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
}

// --- Per frame ---

namespace {

// The six planes of a view-projection's clip volume (x, y, z: normal pointing inside; w: offset).
std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& m)
{
    const glm::mat4 t = glm::transpose(m);
    std::array<glm::vec4, 6> planes{t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
    return planes;
}

// How far below the ground's level (y = 0) a shadow may still fall, and the longest shadow followed
// (a low sun's shadows beyond that are lost in the fog).
constexpr float kGroundSlack = 2.0f;
constexpr float kMaxShadowLength = 150.0f;

bool SphereInside(const std::array<glm::vec4, 6>& planes, const glm::vec3& c, float r)
{
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
}

// Every mesh fills the unit cube: half its scaled diagonal bounds it.
float BoundingRadius(const glm::mat4& model)
{
    return 0.5f * std::sqrt(glm::dot(glm::vec3(model[0]), glm::vec3(model[0])) +
                            glm::dot(glm::vec3(model[1]), glm::vec3(model[1])) +
                            glm::dot(glm::vec3(model[2]), glm::vec3(model[2])));
}

// The mesh a batch casts its shadow with. A shadow-map texel is a pixel of the view about 85 m
// off, where round things already use the second level; filtered over three texels, a finer
// outline does not show, and the finest sphere has four times the triangles of the next.
int ShadowMeshId(int meshId)
{
    const engine::Primitive primitive = MeshPrimitive(meshId);
    if (primitive == engine::Primitive::Box || primitive == engine::Primitive::Plane) return meshId;
    return MeshId(primitive, MeshCapsuleAspect(meshId), std::max(MeshDetail(meshId), 1));
}

}  // namespace

void SceneRenderer::SelectLights(const SceneGather& gather, const std::array<glm::vec4, 6>& view)
{
    // Brightest and nearest first: when more lamps are in view than the shader takes, the far dim
    // ones go, and their pools of light are the ones the fog hides anyway.
    const glm::vec3 eye = gather.cameraPlacement.position;
    auto score = [&eye](const LightInstance& l) {
        const float d = glm::distance(l.position, eye) / l.range;
        return std::max({l.color.r, l.color.g, l.color.b}) / (1 + d * d);
    };
    inView.clear();
    for (const LightInstance& l : gather.lights())
        if (SphereInside(view, l.position, l.range)) inView.push_back(&l);
    if (inView.size() > static_cast<size_t>(kMaxLights)) {
        std::partial_sort(inView.begin(), inView.begin() + kMaxLights, inView.end(),
                          [&score](const LightInstance* a, const LightInstance* b) { return score(*a) > score(*b); });
        inView.resize(kMaxLights);
    } else {
        std::stable_sort(inView.begin(), inView.end(),
                         [&score](const LightInstance* a, const LightInstance* b) { return score(*a) > score(*b); });
    }
    lightPosition.clear();
    lightColor.clear();
    lightSpot.clear();
    for (const LightInstance* l : inView) {
        lightPosition.emplace_back(l->position, 1.0f / (l->range * l->range));
        lightColor.emplace_back(l->color, l->cosInner);
        lightSpot.emplace_back(l->direction, l->cosOuter);
    }
}

void SceneRenderer::BuildLightGrid()
{
    // Square cells over the reach of every lamp in view, so no lit ground falls outside the grid.
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const LightInstance* l : inView) {
        const glm::vec2 at(l->position.x, l->position.z);
        lo = glm::min(lo, at - l->range);
        hi = glm::max(hi, at + l->range);
    }
    const float side = std::max({hi.x - lo.x, hi.y - lo.y, 1.0f});
    const float perMetre = static_cast<float>(kLightGridCells) / side;
    gridPlace = {lo.x, lo.y, perMetre};
    gridCells.assign(static_cast<size_t>(kLightGridCells * kLightGridCells * kLightsPerCell), 255);
    const float cellSize = 1.0f / perMetre;
    const float cellReach = cellSize * 0.70711f;  // centre to corner
    for (size_t k = 0; k < inView.size(); ++k) {
        const LightInstance& l = *inView[k];
        const glm::vec2 at(l.position.x, l.position.z);
        // A spot lights the ground only within its cone's outline seen from above: a wedge about its
        // heading, of half-angle asin(sin(cone) / sin(tilt from the vertical)), unless the cone takes
        // in the vertical itself. Cells outside it keep their slots for the lamps that do reach them
        // (a headlight's circle is mostly behind and beside it) and pixels there loop less.
        const float cone = std::acos(std::clamp(l.cosOuter, -1.0f, 1.0f));
        const float tilt = std::acos(std::min(std::abs(l.direction.y), 1.0f));
        const bool wedge = l.cosOuter >= -1.0f && tilt > cone + 1e-3f;
        const float wedgeHalf = wedge ? std::asin(std::min(std::sin(cone) / std::sin(tilt), 1.0f)) + 1e-3f : 0.0f;
        const glm::vec2 heading = wedge ? glm::normalize(glm::vec2(l.direction.x, l.direction.z)) : glm::vec2(0);
        const auto first = glm::clamp(glm::ivec2(glm::floor((at - l.range - lo) * perMetre)), 0, kLightGridCells - 1);
        const auto last = glm::clamp(glm::ivec2(glm::floor((at + l.range - lo) * perMetre)), 0, kLightGridCells - 1);
        for (int y = first.y; y <= last.y; ++y)
            for (int x = first.x; x <= last.x; ++x) {
                // Whether the light's circle touches the cell: nearest point of the cell to its centre.
                const glm::vec2 cellLo = lo + glm::vec2(x, y) * cellSize;
                const glm::vec2 nearest = glm::clamp(at, cellLo, cellLo + cellSize);
                if (glm::dot(nearest - at, nearest - at) > l.range * l.range) continue;
                if (wedge) {
                    // The cell's circle seen from the lamp spans its centre's bearing +- asin(reach / distance).
                    const glm::vec2 toCell = cellLo + 0.5f * cellSize - at;
                    const float distance = glm::length(toCell);
                    if (distance > cellReach) {
                        const float bearing = std::acos(std::clamp(glm::dot(toCell, heading) / distance, -1.0f, 1.0f));
                        if (bearing - std::asin(cellReach / distance) > wedgeHalf) continue;
                    }
                }
                // Lights come in score order, so a full cell keeps the ones that matter most.
                std::uint8_t* list = &gridCells[static_cast<size_t>((y * kLightGridCells + x) * kLightsPerCell)];
                for (int s = 0; s < kLightsPerCell; ++s)
                    if (list[s] == 255) {
                        list[s] = static_cast<std::uint8_t>(k);
                        break;
                    }
            }
    }
}

void SceneRenderer::UploadInstances(const SceneGather& gather, const glm::mat4& viewProjection, const glm::mat4& light,
                                    const glm::vec3& sunRays, bool shadows, float pixelsPerUnit)
{
    // Cull per pass on the CPU: software rasterisers pay for every vertex sent, and most of the
    // town is behind the camera or outside the sun's shadow box at any time.
    const auto& batches = gather.batches();
    const auto view = FrustumPlanes(viewProjection);
    const auto sun = FrustumPlanes(light);
    // The clip w of a point is its depth in front of the camera; a thing's size in pixels is its
    // size over that depth times pixelsPerUnit.
    const glm::vec4 depthRow(viewProjection[0][3], viewProjection[1][3], viewProjection[2][3], viewProjection[3][3]);
    const float minDiameter = kMinPixels / std::max(pixelsPerUnit, 1e-6f);
    auto tooSmall = [&](const glm::vec3& c, float r) {
        const float depth = glm::dot(glm::vec3(depthRow), c) + depthRow.w;
        return 2 * r < minDiameter * depth;
    };
    // A caster in the sun's box still casts for nothing when its shadow cannot reach the view: its
    // bounding sphere swept along the sun's rays down to the ground must touch the view's volume.
    // Half the box lies behind or beside the camera.
    const float sinking = std::max(-sunRays.y, 0.1f);
    auto shadowReachesView = [&](const glm::vec3& c, float r) {
        const float length = std::min((c.y + r + kGroundSlack) / sinking, kMaxShadowLength);
        const glm::vec3 end = c + sunRays * std::max(length, 0.0f);
        for (const glm::vec4& p : view)
            if (std::max(glm::dot(glm::vec3(p), c), glm::dot(glm::vec3(p), end)) + p.w < -r) return false;
        return true;
    };
    SelectLights(gather, view);
    if (!inView.empty()) BuildLightGrid();
    ranges.resize(batches.size());
    staged.clear();
    for (size_t i = 0; i < batches.size(); ++i) {
        const Batch& b = batches[i];
        PassRanges& r = ranges[i];
        r.main = {staged.size(), 0};
        byDepth.clear();
        radii.resize(b.instances.size());
        for (size_t k = 0; k < b.instances.size(); ++k) {
            const Instance& inst = b.instances[k];
            const glm::vec3 c(inst.model[3]);
            const float radius = BoundingRadius(inst.model);
            // Too small to see in one pass is too small in the other: the shadow pass skips it by the sign.
            radii[k] = tooSmall(c, radius) ? -1.0f : radius;
            if (radii[k] < 0 || !SphereInside(view, c, radius)) continue;
            byDepth.push_back({glm::dot(glm::vec3(depthRow), c), static_cast<std::uint32_t>(k)});
        }
        // Opaque things nearest first, so the rasteriser's depth test turns away the hidden pixels
        // of what follows before they are shaded; see-through ones farthest first, so each blends
        // over what lies behind it.
        // Ties keep the walk's order, so a frame's picture does not depend on the sort.
        if (b.transparent)
            std::sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& c) {
                return a.first != c.first ? a.first > c.first : a.second < c.second;
            });
        else
            std::sort(byDepth.begin(), byDepth.end());
        for (const auto& [depth, k] : byDepth) staged.push_back(b.instances[k]);
        r.main.count = staged.size() - r.main.first;
        r.firstDepth = byDepth.empty() ? 0.0f : b.transparent ? -byDepth.front().first : byDepth.front().first;
        r.shadow = {staged.size(), 0};
        // A shadow is about as wide as what casts it: a caster too small to see casts one too small to see.
        if (shadows && b.castShadows && !b.transparent)
            for (size_t k = 0; k < b.instances.size(); ++k) {
                const Instance& inst = b.instances[k];
                const glm::vec3 c(inst.model[3]);
                const float radius = radii[k];
                if (radius >= 0 && SphereInside(sun, c, radius) && shadowReachesView(c, radius)) staged.push_back(inst);
            }
        r.shadow.count = staged.size() - r.shadow.first;
    }
    // Batches too go nearest first (see-through ones farthest first): the bus in front of the camera
    // is spread over many batches, and whatever batch holds the wall behind it should come after.
    drawOrder.resize(batches.size());
    for (size_t i = 0; i < batches.size(); ++i) drawOrder[i] = static_cast<std::uint32_t>(i);
    std::sort(drawOrder.begin(), drawOrder.end(), [this](std::uint32_t a, std::uint32_t b) {
        return ranges[a].firstDepth != ranges[b].firstDepth ? ranges[a].firstDepth < ranges[b].firstDepth : a < b;
    });
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    if (staged.size() > instanceCapacity) instanceCapacity = std::max(staged.size(), instanceCapacity * 2);
    // Orphan last frame's storage so the driver need not wait for draws still reading it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
    if (!staged.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(staged.size() * sizeof(Instance)), staged.data());
}

void SceneRenderer::BindInstances(size_t firstInstance)
{
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t base = firstInstance * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(kInstanceAttrib + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(base + offsetof(Instance, model) + c * sizeof(glm::vec4)));
    glVertexAttribPointer(kInstanceAttrib + 4, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(kInstanceAttrib + 5, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, params)));
}

void SceneRenderer::DrawBatches(const SceneGather& gather, const LitProgram* const* programs, bool transparent,
                                DrawStats& stats)
{
    const auto& batches = gather.batches();
    const bool shadowPass = programs == nullptr;
    GLuint bound = 0;
    // Planes (the ground) go last: the roads and pavements drawn over them are then already in the
    // depth buffer, and the ground's hidden pixels are never shaded.
    for (int planesPass = 0; planesPass < 2; ++planesPass)
    for (const std::uint32_t i : drawOrder) {
        const Batch& b = batches[i];
        if ((MeshPrimitive(b.mesh) == engine::Primitive::Plane) != (planesPass == 1)) continue;
        const Range& range = shadowPass ? ranges[i].shadow : ranges[i].main;
        if (range.count == 0 || b.transparent != transparent) continue;
        if (shadowPass && !b.castShadows) continue;
        Mesh& mesh = MeshFor(shadowPass ? ShadowMeshId(b.mesh) : b.mesh);
        glBindVertexArray(mesh.vao);
        BindInstances(range.first);
        if (!shadowPass) {
            const GLuint program = programs[b.texture != 0 ? 1 : 0]->id;
            if (program != bound) glUseProgram(bound = program);
            if (b.texture != 0) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture));
            }
        }
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(range.count));
        ++stats.drawCalls;
        const auto count = static_cast<long long>(range.count);
        if (shadowPass) {
            ++stats.shadowDrawCalls;
            stats.shadowTriangles += count * (mesh.indexCount / 3);
            stats.shadowVertices += count * mesh.vertexCount;
        } else {
            stats.instances += static_cast<int>(range.count);
            stats.triangles += count * (mesh.indexCount / 3);
            stats.vertices += count * mesh.vertexCount;
        }
    }
    glBindVertexArray(0);
}

glm::mat4 SceneRenderer::LightMatrix(const SceneGather& gather, const glm::vec3& sunDirection) const
{
    // Fit the shadow box around the part of the town in front of the camera, and move it in whole
    // shadow-map texels so shadow edges do not crawl as the camera moves.
    const glm::vec3 camPos = gather.cameraPlacement.position;
    const glm::vec3 camFwd = gather.cameraPlacement.rotation * glm::vec3(0, 0, 1);
    const glm::vec3 focus = camPos + camFwd * (kShadowRadius * 0.6f);
    const glm::vec3 up = std::abs(sunDirection.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 lightRotation = glm::lookAtLH(glm::vec3(0), sunDirection, up);
    glm::vec3 c = glm::vec3(lightRotation * glm::vec4(focus, 1));
    const float texel = 2 * kShadowRadius / kShadowMapSize;
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    constexpr float kDepth = 250.0f;
    const glm::mat4 ortho = glm::orthoLH_NO(c.x - kShadowRadius, c.x + kShadowRadius, c.y - kShadowRadius,
                                            c.y + kShadowRadius, c.z - kDepth, c.z + kDepth);
    return ortho * lightRotation;
}

void SceneRenderer::Draw(const SceneGather& gather, int width, int height, DrawStats& stats)
{
    static const engine::Environment kDefaultEnvironment;
    const engine::Environment& env = gather.environment ? *gather.environment : kDefaultEnvironment;
    const engine::Color sky = gather.environment || !gather.camera ? env.sky : gather.camera->background;

    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glClearColor(sky.r, sky.g, sky.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!gather.camera || gather.instanceCount() == 0) return;

    glm::vec3 sunDirection = -env.sunDirection.glm();
    sunDirection = glm::length(sunDirection) > 1e-6f ? glm::normalize(sunDirection) : glm::vec3(0, 1, 0);
    const glm::mat4 light = LightMatrix(gather, -sunDirection);
    // At night the sun is the moon: its shadows would barely show, and dropping them pays for the lamps.
    const bool shadows = env.shadows && !engine::IsNight(env);
    UploadInstances(gather, gather.projection * gather.view, light, -sunDirection, shadows,
                    0.5f * static_cast<float>(height) * gather.projection[1][1]);
    stats.uploadBytes += static_cast<long long>(staged.size() * sizeof(Instance));

    GLint previousFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    if (shadows) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, kShadowMapSize, kShadowMapSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Both faces cast: planes and open shapes have no back to catch the sun.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(shadowProgram);
        glUniformMatrix4fv(uShadowLightViewProjection, 1, GL_FALSE, glm::value_ptr(light));
        DrawBatches(gather, nullptr, false, stats);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
        glViewport(0, 0, width, height);
    }

    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // left-handed world: front faces wind clockwise on screen (see Meshes.h)
    const int variant = (shadows ? kSunShadows : 0) | (inView.empty() ? 0 : kLamps);
    const LitProgram* pair[2] = {&lit[variant], &lit[variant | kTextured]};
    const glm::mat4 viewProjection = gather.projection * gather.view;
    // The sun's clip space to the shadow map's texture space (* 0.5 + 0.5), once here rather than per pixel.
    const glm::mat4 shadowMapSpace =
        glm::translate(glm::mat4(1), glm::vec3(0.5f)) * glm::scale(glm::mat4(1), glm::vec3(0.5f)) * light;
    const glm::vec3 sunColor = Rgb(env.sunColor) * env.sunIntensity;
    const glm::vec3 ambient = Rgb(env.ambient);
    const glm::vec3 fog = Rgb(env.fogColor);
    for (const LitProgram* lp : pair) {
        const LitProgram& p = *lp;
        glUseProgram(p.id);
        glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniformMatrix4fv(p.lightViewProjection, 1, GL_FALSE, glm::value_ptr(shadowMapSpace));
        glUniform3fv(p.sunDirection, 1, glm::value_ptr(sunDirection));
        glUniform3fv(p.sunColor, 1, glm::value_ptr(sunColor));
        glUniform3fv(p.ambient, 1, glm::value_ptr(ambient));
        glUniform3fv(p.fogColor, 1, glm::value_ptr(fog));
        glUniform2f(p.fogRange, env.fogStart, env.fogEnd);
        glUniform3fv(p.cameraPosition, 1, glm::value_ptr(gather.cameraPlacement.position));
        glUniform1f(p.shadowStrength, shadows ? 1.0f : 0.0f);
        glUniform1i(p.texture, 0);
        glUniform1i(p.shadowMap, 1);
        if (!inView.empty()) {
            const auto n = static_cast<GLsizei>(inView.size());
            glUniform4fv(p.lightPosition, n, glm::value_ptr(lightPosition[0]));
            glUniform4fv(p.lightColor, n, glm::value_ptr(lightColor[0]));
            glUniform4fv(p.lightSpot, n, glm::value_ptr(lightSpot[0]));
            glUniform3fv(p.lightGridPlace, 1, glm::value_ptr(gridPlace));
            glUniform1i(p.lightGrid, kLightGridUnit);
        }
    }
    if (!inView.empty()) {
        glActiveTexture(GL_TEXTURE0 + kLightGridUnit);
        glBindTexture(GL_TEXTURE_2D, gridTexture);
        stats.uploadBytes += static_cast<long long>(gridCells.size());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kLightGridCells, kLightGridCells, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE,
                        gridCells.data());
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);

    DrawBatches(gather, pair, false, stats);
    if ((stats.textLines = worldText.Draw(gather, viewProjection, height)) > 0) {
        ++stats.drawCalls;
        stats.uploadBytes += static_cast<long long>(worldText.vertices().size() * sizeof(WorldTextVertex));
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawBatches(gather, pair, true, stats);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0 + kLightGridUnit);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
}

}  // namespace render
