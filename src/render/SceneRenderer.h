#pragma once
// The GL half of drawing a scene: what SceneGather collected goes to the GPU as one instanced draw
// per batch, first into the sun's shadow map, then lit, shadowed and fogged into the bound
// framebuffer. Meshes and textures are made on first use and kept.
//
// Lamps (Light components) light per pixel on top of the sun: each frame picks up to kMaxLights in
// view, nearest and brightest first, and lays them on a grid over the ground they reach (the town
// is flat): each cell lists up to kLightsPerCell of them, and a pixel loops over its cell's list
// only, so the cost follows the lamps that reach it, not the lamps in view.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "render/GlUtil.h"
#include "render/SceneGather.h"
#include "render/WorldText.h"

namespace render {

// What a frame handed to GL: the software rasteriser's vertex work follows the vertices, its setup
// the triangles, and both run on the thread that draws.
struct DrawStats {
    int drawCalls = 0;
    int instances = 0;  // drawn lit, shadow pass not counted
    int textLines = 0;
    long long triangles = 0, vertices = 0;              // lit passes
    long long shadowTriangles = 0, shadowVertices = 0;  // into the shadow map
    int shadowDrawCalls = 0;
    long long uploadBytes = 0;  // buffer and texture data sent this frame
};

class SceneRenderer {
public:
    SceneRenderer() = default;
    ~SceneRenderer();  // the GL context must still be current
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool Init(bool es, std::string& error);
    // Clears to the sky colour and draws; the target framebuffer is bound by the caller.
    void Draw(const SceneGather& gather, int width, int height, DrawStats& stats);

    // Every program we build, for the check that they also compile as GLSL ES 3.00.
    static std::vector<ShaderSource> Shaders();

    static constexpr int kShadowMapSize = 1024;
    static constexpr int kMaxLights = 32;          // in view per frame (the shader's uniform arrays)
    static constexpr int kLightsPerCell = 4;
    static constexpr int kLightGridCells = 128;  // a side
    static constexpr float kShadowRadius = 70.0f;  // metres around the point the camera looks at
    // Below this size on screen (a bounding sphere's diameter, in pixels) a thing is not drawn: a
    // software rasteriser pays the full vertex work of a mesh that then covers a pixel or none, and
    // such tiny things only twinkle as the camera moves.
    static constexpr float kMinPixels = 1.5f;

private:
    struct LitProgram {
        GLuint id = 0;
        GLint viewProjection = -1, lightViewProjection = -1, sunDirection = -1, sunColor = -1, ambient = -1,
              fogColor = -1, fogRange = -1, cameraPosition = -1, shadowStrength = -1, texture = -1, shadowMap = -1,
              lightPosition = -1, lightColor = -1, lightSpot = -1, lightGrid = -1, lightGridPlace = -1;
    };
    struct Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        GLsizei vertexCount = 0;
    };
    Mesh& MeshFor(int id);
    GLuint TextureFor(int id);
    // sunRays: the direction sunlight travels (unit); pixelsPerUnit: pixels a unit of size covers one
    // unit in front of the camera.
    void UploadInstances(const SceneGather& gather, const glm::mat4& viewProjection, const glm::mat4& light,
                         const glm::vec3& sunRays, bool shadows, float pixelsPerUnit);
    void BindInstances(size_t firstInstance);
    // programs: the lit pair (plain, textured) for the main passes; null for the shadow pass.
    void DrawBatches(const SceneGather& gather, const LitProgram* const* programs, bool transparent, DrawStats& stats);
    glm::mat4 LightMatrix(const SceneGather& gather, const glm::vec3& sunDirection) const;
    void SelectLights(const SceneGather& gather, const std::array<glm::vec4, 6>& view);
    void BuildLightGrid();

    LitProgram lit[8];  // by variant: 1 the sun's shadows, 2 lamps, 4 textured
    GLuint shadowProgram = 0;
    GLint uShadowLightViewProjection = -1;
    // The frame's lamps in view, as the shader's arrays take them.
    std::vector<const LightInstance*> inView;
    std::vector<glm::vec4> lightPosition, lightColor, lightSpot;
    std::vector<std::uint8_t> gridCells;  // kLightsPerCell light indices a cell, 255: none
    glm::vec3 gridPlace{0};               // x, y: world x, z of the grid's corner; z: cells a metre
    GLuint gridTexture = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    GLuint whiteTexture = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    struct Range {
        size_t first = 0, count = 0;
    };
    struct PassRanges {
        Range main, shadow;  // each batch's instances that survive culling, per pass
        float firstDepth = 0;  // of the first instance drawn, negated for see-through batches
    };
    std::vector<PassRanges> ranges;
    std::vector<std::uint32_t> drawOrder;  // batch indices, by the depth of their first instance
    std::vector<Instance> staged;
    std::vector<std::pair<float, std::uint32_t>> byDepth;  // a batch's instances in view: depth, index
    std::vector<float> radii;  // a batch's bounding radii; negative: too small to draw
    std::vector<Mesh> meshes;
    std::vector<GLuint> textures;
    WorldText worldText;
};

}  // namespace render
