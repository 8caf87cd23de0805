#pragma once
// The GL half of drawing a scene: what SceneGather collected goes to the GPU as one instanced draw
// per batch, first into the sun's shadow map, then lit, shadowed and fogged into the bound
// framebuffer. Meshes and textures are made on first use and kept.
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "render/GlUtil.h"
#include "render/SceneGather.h"
#include "render/WorldText.h"

namespace render {

struct DrawStats {
    int drawCalls = 0;
    int instances = 0;
    int textLines = 0;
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
    static constexpr float kShadowRadius = 70.0f;  // metres around the point the camera looks at

private:
    struct Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    Mesh& MeshFor(int id);
    GLuint TextureFor(int id);
    void UploadInstances(const SceneGather& gather, const glm::mat4& viewProjection, const glm::mat4& light, bool shadows);
    void BindInstances(size_t firstInstance);
    void DrawBatches(const SceneGather& gather, bool shadowPass, bool transparent, DrawStats& stats);
    glm::mat4 LightMatrix(const SceneGather& gather, const glm::vec3& sunDirection) const;

    GLuint litProgram = 0, shadowProgram = 0;
    GLint uViewProjection = -1, uLightViewProjection = -1, uSunDirection = -1, uSunColor = -1, uAmbient = -1,
          uFogColor = -1, uFogRange = -1, uCameraPosition = -1, uShadowStrength = -1,
          uTexture = -1, uShadowMap = -1, uShadowLightViewProjection = -1;
    GLuint shadowFbo = 0, shadowTexture = 0;
    GLuint whiteTexture = 0;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;
    struct Range {
        size_t first = 0, count = 0;
    };
    struct PassRanges {
        Range main, shadow;  // each batch's instances that survive culling, per pass
    };
    std::vector<PassRanges> ranges;
    std::vector<Instance> staged;
    std::vector<Mesh> meshes;
    std::vector<GLuint> textures;
    WorldText worldText;
};

}  // namespace render
